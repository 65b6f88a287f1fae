// Loaded into the web process: a frame inside one of our pages gets no way to the host. The host
// knows the origin of a view's top-level page only, not which frame posted a message, so a frame
// of any other origin (or of none) must not reach the message handler at all.

#include <webkit2/webkit-web-extension.h>

namespace {

constexpr const char* kRemoveHandlers = R"JS(
(function () {
  const namespace = window.webkit;
  for (let at = namespace; at; at = Object.getPrototypeOf(at)) {
    if (Object.getOwnPropertyDescriptor(at, 'messageHandlers')) delete at.messageHandlers;
  }
  return namespace ? typeof namespace.messageHandlers : 'none';
})()
)JS";

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame,
                              gpointer) {
    if (webkit_frame_is_main_frame(frame)) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    // The namespace itself cannot be removed; the getter of its message handlers can, in the
    // frame's own copy of the prototype, before any of the frame's scripts runs.
    JSCValue* result = jsc_context_evaluate(context, kRemoveHandlers, -1);
    g_object_unref(result);
    g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
