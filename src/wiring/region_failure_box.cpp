/*
 * Returns a function that shows a failure text as an error box with "main" as its parent. The text
 * is copied into the main-thread task, as the caller's string may be gone when it runs.
 */
#include "wiring/region_failure_box.h"

namespace tarn::wiring {

TellRegionFailure region_failure_box(host::gtk::GtkHost& host, host::gtk::GtkDialogs& dialogs) {
    return [&host, &dialogs](const std::string& text) {
        host.run_on_main([&dialogs, text] {
            host::MessageDialogOptions options;
            options.message = text;
            options.title = "Region capture";
            options.kind = host::MessageKind::error;
            options.parent = "main";
            dialogs.message(options, [] {});
        });
    };
}

}  // namespace tarn::wiring
