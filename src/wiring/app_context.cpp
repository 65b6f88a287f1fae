/*
 * Builds what the pages need (assets, access list and folders) on a helper thread, and turns the
 * configured main window into a spec. The caller blocks until that thread ends, so the context is
 * complete when it is returned.
 */
#include "wiring/app_context.h"

#include <pthread.h>

#include <optional>
#include <string>

#include "app/app_config.h"
#include "platform/linux/xdg_folders.h"

namespace tarn::wiring {
namespace {

namespace linux_desktop = platform::linux_desktop;

// 8 << 20 is 8,388,608 bytes, the 8 MiB named in the thread error.
constexpr size_t kContextStackBytes = size_t{8} << 20;

host::KnownFolders known_folders() {
    const auto user = linux_desktop::user_folders();
    host::KnownFolders folders;
    folders.home = user.home;
    folders.downloads = user.downloads;
    folders.pictures = user.pictures;
    folders.desktop = user.desktop;
    folders.app_local_data = user.data_home / std::string(app::kIdentifier);
    // Without a private temp folder temp_captures stays an empty path, and building goes on.
    if (auto captures = linux_desktop::private_temp_subfolder("tarn-screenshot-captures")) {
        folders.temp_captures = *captures;
    }
    return folders;
}

AppContext build_context() {
    AppContext context;
    context.pages = std::make_unique<host::PageProtocol>(
        host::embedded_assets(), host::embedded_script_digests(), app::page_origin(),
        app::content_security_policy());
    context.access = host::default_access_list();
    context.folders = known_folders();
    return context;
}

}  // namespace

Result<AppContext> build_app_context() {
    // Lies on this function's stack and is handed over by pointer, as a lambda turned into a C
    // function pointer can capture nothing. The join below keeps it alive for as long as the
    // thread runs and makes the thread's write visible here.
    struct Job {
        std::optional<AppContext> context;
    } job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kContextStackBytes);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            static_cast<Job*>(data)->context = build_context();
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    // No thread exists after a failed create, so this must return before the join.
    if (started != 0) return fail("unable to create thread with 8MiB stack");
    pthread_join(thread, nullptr);
    if (!job.context) return fail("the generated application context failed during creation");
    return std::move(*job.context);
}

host::WindowSpec main_window_spec() {
    const auto& entry = app::kMainWindow;
    host::WindowSpec spec;
    spec.label = std::string(entry.label);
    spec.page = std::string(entry.page);
    spec.title = std::string(entry.title);
    spec.width = entry.width;
    spec.height = entry.height;
    spec.visible = entry.visible;
    spec.resizable = entry.resizable;
    spec.decorations = entry.decorations;
    return spec;
}

}  // namespace tarn::wiring
