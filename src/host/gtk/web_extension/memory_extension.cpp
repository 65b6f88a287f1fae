// Loaded into the web process: on the host's word, the allocator gives the pages it holds free
// back to the system. Each ended overlay page and each capture leave tens of megabytes freed in
// the allocator's heaps, which it would otherwise keep for as long as the process runs.

#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "host/gtk/memory_message.h"

namespace {

gboolean on_message(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
    if (std::strcmp(webkit_user_message_get_name(message), tarn::host::gtk::kGiveMemoryBack) != 0)
        return FALSE;
    malloc_trim(0);
    return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "user-message-received", G_CALLBACK(on_message), nullptr);
}
