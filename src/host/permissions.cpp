/*
 * Decides whether a page may run a command, starting from a compiled-in table of service and
 * command names. default_access_list turns that table into a map keyed by the joined name, with
 * the same window grant for each listed command. admit then looks a call up in the map and asks
 * the grants found there whether the calling window fits. A service command absent from the map is
 * refused, so a new one stays closed to pages until the table lists it.
 */
#include "host/permissions.h"

#include <algorithm>
#include <initializer_list>

#include "base/format.h"

namespace tarn::host {
namespace {

struct ServiceGrants {
    std::string_view service;
    std::initializer_list<std::string_view> commands;
};

// Everything not listed here (window.hide, window.set_size, fs.truncate, every shell command, …)
// is refused.
const std::initializer_list<ServiceGrants> kGranted = {
    {"app",
     {"bundle_type", "identifier", "name", "version", "framework_version",
      "supports_multiple_windows", "register_listener", "remove_listener"}},
    {"autostart", {"enable", "disable", "is_enabled"}},
    {"clipboard", {"write_image", "write_text"}},
    {"dialog", {"ask", "message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs",
     {"exists", "mkdir", "open", "read_dir", "read_file", "remove", "rename", "stat", "write",
      "write_file", "write_file_pieces"}},
    {"global_shortcut",
     {"is_registered", "register", "register_all", "unregister", "unregister_all"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"new",
      "create_default",
      "get",
      "append",
      "prepend",
      "insert",
      "remove",
      "remove_at",
      "items",
      "popup",
      "text",
      "set_text",
      "is_checked",
      "set_checked",
      "is_enabled",
      "set_enabled",
      "set_accelerator",
      "set_icon",
      "set_as_app_menu",
      "set_as_window_menu",
      "set_as_help_menu",
      "set_as_windows_menu_for_nsapp"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"process", {"restart"}},
    {"resources", {"close"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"inner_position",
      "outer_position",
      "inner_size",
      "outer_size",
      "current_monitor",
      "available_monitors",
      "monitor_from_point",
      "primary_monitor",
      "cursor_position",
      "scale_factor",
      "theme",
      "title",
      "activity_name",
      "scene_identifier",
      "get_all_windows",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "close",
      "minimize",
      "unminimize",
      "show",
      "set_focus",
      "toggle_maximize",
      "start_dragging",
      "internal_toggle_maximize"}},
};

// admit gives this one text for a foreign origin, a missing grant and a window that no grant
// covers, so the message alone does not tell which check refused the call.
Error not_allowed(std::string_view command) {
    return fail(fmt::format("Command {} not allowed by ACL", command));
}

}  // namespace

// Strips the label from the front: "overlay-12" leaves "-12", then "12", and passes. "overlay2"
// fails because what follows the prefix is not a dash, and "overlay-1a" fails on the letter.
bool is_overlay_label(std::string_view label) {
    constexpr std::string_view kOverlay = "overlay";
    if (!label.starts_with(kOverlay)) return false;
    label.remove_prefix(kOverlay.size());
    if (label.empty()) return true;
    if (label.front() != '-') return false;
    label.remove_prefix(1);
    // all_of is true for an empty range, so without the emptiness test a bare "overlay-" would
    // pass.
    return !label.empty() &&
           std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The flag and the list are alternatives, and one match is enough. With the flag off and no
// labels, a grant admits no window.
bool CommandGrant::admits(std::string_view window_label) const {
    if (overlay_windows && is_overlay_label(window_label)) return true;
    return std::find(labels.begin(), labels.end(), window_label) != labels.end();
}

AccessList default_access_list() {
    const CommandGrant app_windows{{"main"}, /*overlay_windows=*/true};
    AccessList access;
    for (const auto& [service, commands] : kGranted) {
        for (std::string_view command : commands) {
            // Service "fs" and command "open" become the key "fs.open", the form in which admit
            // receives the name.
            access.granted[fmt::format("{}.{}", service, command)].push_back(app_windows);
        }
    }
    return access;
}

Status admit(const AccessList& access, std::string_view command, std::string_view window_label,
             bool from_own_origin) {
    // No page of another origin is granted anything, application commands included.
    if (!from_own_origin) return not_allowed(command);
    // The window label is not looked at for these names. A service command registered without a
    // dot would therefore skip the grants and be open to every window of our own origin.
    if (command.find('.') == std::string_view::npos) return {};
    const auto it = access.granted.find(command);
    if (it == access.granted.end()) return not_allowed(command);
    // Grants add up: the first one that fits the window admits the call, and none can take away
    // what another gives.
    for (const CommandGrant& grant : it->second) {
        if (grant.admits(window_label)) return {};
    }
    return not_allowed(command);
}

}  // namespace tarn::host
