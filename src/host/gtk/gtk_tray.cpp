/*
 * Shows the tray icon through the indicator library, which takes its picture as a file path rather
 * than as bytes. Creating the tray therefore writes the PNG to a private temporary folder first,
 * then builds the menu from the stored spec and hands both to a new indicator. The menu items
 * point into that stored spec, so it has to be in place before the menu is built and stay until
 * the menu is destroyed. Showing and hiding afterwards only switches the indicator's status.
 */
#include "host/gtk/gtk_tray.h"

#include <fcntl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <sys/stat.h>
#include <unistd.h>
// Xlib's macro would hide our Status type.
#undef Status

#include <cerrno>
#include <cstring>

#include "base/format.h"
#include "host/gtk/gtk_tray_menu.h"
#include "platform/linux/xdg_folders.h"

namespace tarn::host::gtk {

namespace {

constexpr const char* kIndicatorId = "tarn-screenshot";
constexpr const char* kIconFolder = "tarn-screenshot-icons";
constexpr const char* kIconFile = "tray-icon.png";

// Replaces the file's content and leaves it readable by its owner alone. The access is narrowed
// before the first byte is written; if that fails, nothing is written but the descriptor is still
// closed.
Status write_private_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // O_NOFOLLOW: a planted link must not redirect the write.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(
            fmt::format("cannot write tray icon {}: {}", path.string(), std::strerror(errno)));
    }
    // An older file may have been created with wider access.
    Status result;
    if (::fchmod(fd, 0600) != 0) {
        result = fail(
            fmt::format("cannot restrict tray icon {}: {}", path.string(), std::strerror(errno)));
    }
    size_t written = 0;
    while (result && written < bytes.size()) {
        // A write may take only part: if 4096 of 10000 bytes went out, the next round offers the
        // remaining 5904.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            result = fail(
                fmt::format("cannot write tray icon {}: {}", path.string(), std::strerror(errno)));
            break;
        }
        written += static_cast<size_t>(n);
    }
    // Closing can report a late write error, but an earlier failure is kept as the first cause.
    if (::close(fd) != 0 && result) {
        result =
            fail(fmt::format("cannot write tray icon {}: {}", path.string(), std::strerror(errno)));
    }
    return result;
}

}  // namespace

// Destroying the menu frees its items' data, which points into spec_; members go only after this
// body, so spec_ is still there.
GtkTray::~GtkTray() {
    if (indicator_) g_object_unref(indicator_);
    if (menu_) {
        gtk_widget_destroy(menu_);
        g_object_unref(menu_);
    }
}

// Works once per object. A failure up to and including the icon file leaves the members untouched,
// so create() can be called again.
Status GtkTray::create(TraySpec spec) {
    if (indicator_) return fail("the tray icon exists already");
    if (spec.icon_png.empty()) return fail("the tray icon has no picture");

    auto folder = platform::linux_desktop::private_temp_subfolder(kIconFolder);
    if (!folder) return std::move(folder).take_error();
    const std::filesystem::path icon_path = *folder / kIconFile;
    if (auto written = write_private_file(icon_path, spec.icon_png); !written) return written;

    spec_ = std::move(spec);
    icon_path_ = icon_path;

    // Held by us as well, so it outlives the indicator during teardown.
    const GtkTrayMenu built = build_gtk_tray_menu(spec_);
    menu_ = built.menu;
    GtkWidget* activate_target = built.activate_item;

    indicator_ = app_indicator_new(kIndicatorId, icon_path_.c_str(),
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!indicator_) return fail("cannot create the tray icon");
    app_indicator_set_icon_full(indicator_, icon_path_.c_str(), spec_.tooltip.c_str());
    // Tray hosts show the title as the icon's tooltip.
    app_indicator_set_title(indicator_, spec_.tooltip.c_str());
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    // The secondary target is what a middle click on the icon triggers; without a matching entry
    // there is none.
    if (activate_target) app_indicator_set_secondary_activate_target(indicator_, activate_target);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return {};
}

// False without a display or on one that is not X11, such as Wayland. For screen 0 the selection
// asked for is _NET_SYSTEM_TRAY_S0.
bool GtkTray::classic_tray_present() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    GdkScreen* screen = gdk_display_get_default_screen(display);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    // The tray manager owns this selection for as long as it runs (the system tray protocol).
    const std::string name =
        fmt::format("_NET_SYSTEM_TRAY_S{}", gdk_x11_screen_get_screen_number(screen));
    // False here means the atom is created if missing, so the owner query always gets a valid one.
    const Atom selection = XInternAtom(xdisplay, name.c_str(), False);
    return XGetSelectionOwner(xdisplay, selection) != None;
}

void GtkTray::set_shown(bool shown) {
    if (!indicator_) return;
    app_indicator_set_status(indicator_,
                             shown ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

}  // namespace tarn::host::gtk
