// Each function of the web engine the program calls is a trampoline (web_engine_trampolines.S)
// that jumps through a pointer of this file; the pointers are bound here once the libraries are
// loaded.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "base/format.h"
#include "host/gtk/web_engine.h"
#include "host/gtk/web_engine_functions.h"

extern "C" {

// Where every pointer leads until it is bound: a call made too early says so, rather than
// jumping nowhere.
[[noreturn]] __attribute__((visibility("hidden"))) void tarn_web_engine_not_loaded() {
    std::fputs("A web engine function was called before the web engine was loaded\n", stderr);
    std::abort();
}

#define TARN_WEB_ENGINE_POINTER(name)                                    \
    __attribute__((visibility("hidden"))) void* tarn_web_engine_##name = \
        reinterpret_cast<void*>(&tarn_web_engine_not_loaded);
TARN_WEB_ENGINE_FUNCTIONS(TARN_WEB_ENGINE_POINTER)
#undef TARN_WEB_ENGINE_POINTER
}

namespace tarn::host::gtk {

namespace {

// The libraries the headers of webkit2gtk-4.1 and libsoup-3.0 belong to.
constexpr const char* kWebKit = "libwebkit2gtk-4.1.so.0";
constexpr const char* kJavaScriptCore = "libjavascriptcoregtk-4.1.so.0";
constexpr const char* kSoup = "libsoup-3.0.so.0";

struct Binding {
    const char* name;
    void** pointer;
};

Status bind(const char* library, std::initializer_list<Binding> functions) {
    // Global, as a library linked at start would be: what the engine loads later finds it.
    void* handle = dlopen(library, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) return fail(fmt::format("the web engine could not be loaded: {}", dlerror()));
    for (const auto& [name, pointer] : functions) {
        void* function = dlsym(handle, name);
        if (!function) return fail(fmt::format("the web engine's {} has no {}", library, name));
        *pointer = function;
    }
    return {};
}

#define TARN_WEB_ENGINE_BINDING(name) Binding{#name, &tarn_web_engine_##name},

}  // namespace

Status load_web_engine() {
    // WebKit first: it brings the other two in as its own.
    if (auto bound = bind(kWebKit, {TARN_WEBKIT_FUNCTIONS(TARN_WEB_ENGINE_BINDING)}); !bound)
        return bound;
    if (auto bound = bind(kJavaScriptCore, {TARN_JSC_FUNCTIONS(TARN_WEB_ENGINE_BINDING)}); !bound)
        return bound;
    return bind(kSoup, {TARN_SOUP_FUNCTIONS(TARN_WEB_ENGINE_BINDING)});
}

}  // namespace tarn::host::gtk
