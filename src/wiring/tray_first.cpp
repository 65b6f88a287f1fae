/*
 * The constructor puts up the tray icon and keeps any error in created_, which attach returns in
 * place of connecting the handlers.
 */
#include "wiring/tray_first.h"

#include "app/tray_icon.h"

namespace tarn::wiring {

TrayFirst::TrayFirst() : tray_(app::write_stderr_line) {
    created_ = [this]() -> Status {
        auto png = app::tray_icon_png();
        if (!png) return std::move(png).take_error();
        return tray_.create(handlers_.spec(std::move(*png)));
    }();
}

Status TrayFirst::attach(const app::TrayDeps& deps) {
    if (!created_) return created_;
    handlers_.attach(deps);
    return {};
}

}  // namespace tarn::wiring
