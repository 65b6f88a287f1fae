/*
 * Maps a command name from a page to a typed call of one of the CommandBodies. dispatch_command
 * looks the name up in kRoutes, then runs the route at once or as a task on the runtime, depending
 * on the route's async flag. The route's handler decodes the arguments with an ArgReader, stops at
 * the first bad one, and passes the rest to its body through call. The reply goes back through the
 * invocation's resolver, and an unknown name is reported to the caller by a false return instead.
 * The bodies are shared by direct calls and spawned tasks.
 */
#include "app/command_router.h"

#include <array>
#include <memory>

#include "app/app_config.h"
#include "app/command_args.h"
#include "base/format.h"

namespace tarn::app {
namespace {

// Propagates the first failing argument out of a command handler.
#define TARN_TRY_ARG(var, expr)                                     \
    auto var##_result = (expr);                                     \
    if (!var##_result) return std::move(var##_result).take_error(); \
    auto var = std::move(var##_result).value()

using Handler = Reply (*)(const CommandBodies&, const ArgReader&, const Invocation&);

// One row of the command table. An async route runs as a runtime task, so its body must not count
// on being on the main loop. A null handler is reserved for select_save_folder: run_route takes
// any such row for that command, so a second one would open the folder picker.
struct Route {
    std::string_view name;
    bool async;
    Handler handler;
};

// Runs a body, or answers with an error when the build left it empty. Handlers decode their
// arguments before they get here, so a bad argument is reported ahead of a missing body. The name
// serves the error text alone and has to be kept equal to the route's name by hand.
template <class Fn, class... Args>
Reply call(std::string_view name, const Fn& body, Args&&... args) {
    if (!body) return fail(fmt::format("Command {} is not available in this build yet", name));
    return body(std::forward<Args>(args)...);
}

// The mode is passed on as plain text without a check against the known modes. The two flags may
// be left out and are then false.
Reply capture_screen(const CommandBodies& b, const ArgReader& r, const Invocation&) {
    TARN_TRY_ARG(mode, r.text("mode"));
    TARN_TRY_ARG(copy, r.optional_bool("copyToCb"));
    TARN_TRY_ARG(restore, r.optional_bool("restoreWindow"));
    return call("capture_screen", b.capture_screen, CaptureScreenArgs{mode, copy, restore});
}

// Shared by the two region captures, so both take the same keys. Decoding stops at the first
// failure: with both x and width missing, the page hears about x. The position is signed, while
// the size is not; a size of zero is not turned away here.
Result<RegionArgs> region_args(const ArgReader& r) {
    TARN_TRY_ARG(x, r.i32("x"));
    TARN_TRY_ARG(y, r.i32("y"));
    TARN_TRY_ARG(width, r.u32("width"));
    TARN_TRY_ARG(height, r.u32("height"));
    TARN_TRY_ARG(copy, r.optional_bool("copyToCb"));
    return RegionArgs{x, y, width, height, copy};
}

// The keys are parameters because not every command calls its point x and y: the drag tracking
// sends startX and startY.
Result<ScreenPoint> point_args(const ArgReader& r, std::string_view x_key, std::string_view y_key) {
    TARN_TRY_ARG(x, r.i32(x_key));
    TARN_TRY_ARG(y, r.i32(y_key));
    return ScreenPoint{x, y};
}

// Both picture sources are optional and nothing here asks for exactly one, so the body has to deal
// with a call that gives both or neither. The directory, stem, format and quality are required.
Reply auto_save_image(const CommandBodies& b, const ArgReader& r, const Invocation&) {
    TARN_TRY_ARG(source_path, r.optional_text("sourcePath"));
    TARN_TRY_ARG(bytes, r.optional_bytes("bytes"));
    TARN_TRY_ARG(dir, r.text("dir"));
    TARN_TRY_ARG(file_stem, r.text("fileStem"));
    TARN_TRY_ARG(format, r.text("format"));
    TARN_TRY_ARG(quality, r.u8("quality"));
    return call("auto_save_image", b.auto_save_image,
                AutoSaveImageArgs{std::move(source_path), std::move(bytes), std::move(dir),
                                  std::move(file_stem), std::move(format), quality});
}

// The window, the click and the title are optional, and the two click coordinates are decoded
// independently. The body can therefore receive a click_x without a click_y and has to check each
// one.
Reply scrolling_capture(const CommandBodies& b, const ArgReader& r, const Invocation&) {
    TARN_TRY_ARG(x, r.i32("x"));
    TARN_TRY_ARG(y, r.i32("y"));
    TARN_TRY_ARG(width, r.u32("width"));
    TARN_TRY_ARG(height, r.u32("height"));
    TARN_TRY_ARG(window_id, r.optional_u32("windowId"));
    TARN_TRY_ARG(click_x, r.optional_i32("clickX"));
    TARN_TRY_ARG(click_y, r.optional_i32("clickY"));
    TARN_TRY_ARG(title, r.optional_text("title"));
    return call(
        "scrolling_capture", b.scrolling_capture,
        ScrollingCaptureArgs{x, y, width, height, window_id, click_x, click_y, std::move(title)});
}

// The command set, in the order pages and documentation list it.
const std::array<Route, 44> kRoutes = {{
    {"quit_app", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("quit_app", b.quit_app);
     }},
    // The window picker's list and previews: each asks the X server over a connection of its
    // own, and a preview takes a tenth of a second, which on the main loop held the picker's
    // own first frame back.
    {"get_windows", true,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("get_windows", b.get_windows);
     }},
    {"get_app_info", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("get_app_info", b.get_app_info);
     }},
    {"get_monitors", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("get_monitors", b.get_monitors);
     }},
    {"get_settings", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("get_settings", b.get_settings);
     }},
    {"save_settings", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         // The settings travel as raw JSON. Their structure is not checked at this point, so that
         // is up to the body.
         TARN_TRY_ARG(settings, r.any("settings"));
         return call("save_settings", b.save_settings, settings);
     }},
    {"capture_screen", false, capture_screen},
    {"capture_region", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(region, region_args(r));
         return call("capture_region", b.capture_region, region);
     }},
    {"capture_window", true,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(id, r.u32("windowId"));
         // Left out, this is false, and the call counts as a real capture rather than a picker
         // preview.
         TARN_TRY_ARG(preview, r.optional_bool("preview"));
         return call("capture_window", b.capture_window, id, preview);
     }},
    {"capture_monitor", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(id, r.u64("monitorId"));
         return call("capture_monitor", b.capture_monitor, id);
     }},
    {"auto_save_image", false, auto_save_image},
    {"get_overlay_mode", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("get_overlay_mode", b.get_overlay_mode);
     }},
    // Scrolls another window for seconds: never on the main loop.
    {"scrolling_capture", true, scrolling_capture},
    {"select_save_folder", false, nullptr},
    {"open_region_overlay", true,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(click_mode, r.optional_bool("windowClickMode"));
         return call("open_region_overlay", b.open_region_overlay, click_mode);
     }},
    {"get_window_at_point", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(point, point_args(r, "x", "y"));
         return call("get_window_at_point", b.get_window_at_point, point);
     }},
    {"overlay_window_ready", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation& inv) {
         return call("overlay_window_ready", b.overlay_window_ready,
                     CallingWindow{inv.window_label});
     }},
    {"overlay_picture_drawn", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation& inv) -> Reply {
         // The session is required here, unlike in close_overlay_windows, so a page that leaves it
         // out gets an error instead of a guess at the open one.
         TARN_TRY_ARG(session, r.u64("sessionId"));
         return call("overlay_picture_drawn", b.overlay_picture_drawn,
                     CallingWindow{inv.window_label}, session);
     }},
    {"capture_region_to_app", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(region, region_args(r));
         return call("capture_region_to_app", b.capture_region_to_app, region);
     }},
    {"close_overlay_windows", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         // A missing or null id arrives as an empty optional, which the body can tell apart from a
         // session numbered 0.
         TARN_TRY_ARG(session, r.optional_u64("sessionId"));
         TARN_TRY_ARG(run_follows, r.optional_bool("scrollingRunFollows"));
         return call("close_overlay_windows", b.close_overlay_windows, session, run_follows);
     }},
    // Waits on other applications' accessibility answers: never on the main loop.
    {"get_elements_at_point", true,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(point, point_args(r, "x", "y"));
         // Left out, this is false, which the body takes as a question asked for a click.
         TARN_TRY_ARG(hover, r.optional_bool("hover"));
         return call("get_elements_at_point", b.get_elements_at_point, point, hover);
     }},
    {"get_overlay_screenshot", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation& inv) {
         return call("get_overlay_screenshot", b.get_overlay_screenshot,
                     CallingWindow{inv.window_label});
     }},
    {"get_overlay_region_pixels", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation& inv) -> Reply {
         TARN_TRY_ARG(x, r.i32("x"));
         TARN_TRY_ARG(y, r.i32("y"));
         TARN_TRY_ARG(width, r.u32("width"));
         TARN_TRY_ARG(height, r.u32("height"));
         return call("get_overlay_region_pixels", b.get_overlay_region_pixels,
                     OverlayPixelsArgs{CallingWindow{inv.window_label}, x, y, width, height});
     }},
    {"start_region_selection", true,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("start_region_selection", b.start_region_selection);
     }},
    {"record_diagnostic_event", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(kind, r.event_kind("event"));
         return call("record_diagnostic_event", b.record_diagnostic_event, kind);
     }},
    {"get_support_diagnostics", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("get_support_diagnostics", b.get_support_diagnostics);
     }},
    {"get_overlay_window_info", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation& inv) {
         return call("get_overlay_window_info", b.get_overlay_window_info,
                     CallingWindow{inv.window_label});
     }},
    {"write_image_to_clipboard", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(data, r.bytes("data"));
         return call("write_image_to_clipboard", b.write_image_to_clipboard, data);
     }},
    {"keep_handed_capture", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         // The width and height are in CSS pixels and are not compared with the PNG's own size,
         // which may differ from them on a scaled display.
         TARN_TRY_ARG(data, r.bytes("data"));
         TARN_TRY_ARG(width, r.u32("width"));
         TARN_TRY_ARG(height, r.u32("height"));
         TARN_TRY_ARG(annotations, r.any("annotations"));
         return call("keep_handed_capture", b.keep_handed_capture,
                     HandedCaptureArgs{std::move(data), width, height, std::move(annotations)});
     }},
    // Encoding a large picture takes a while: never on the main loop.
    {"encode_export_image", true,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(bytes, r.bytes("bytes"));
         TARN_TRY_ARG(format, r.text("format"));
         // Required, so the default of 100 in EncodeExportArgs does not come into play for calls
         // from a page.
         TARN_TRY_ARG(quality, r.u8("quality"));
         return call("encode_export_image", b.encode_export_image,
                     EncodeExportArgs{std::move(bytes), std::move(format), quality});
     }},
    {"start_scrolling_selection", true,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("start_scrolling_selection", b.start_scrolling_selection);
     }},
    {"register_global_shortcuts", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("register_global_shortcuts", b.register_global_shortcuts);
     }},
    {"take_initial_capture_mode", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("take_initial_capture_mode", b.take_initial_capture_mode);
     }},
    {"get_scroll_window_at_point", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(point, point_args(r, "x", "y"));
         return call("get_scroll_window_at_point", b.get_scroll_window_at_point, point);
     }},
    {"main_page_listening", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation& inv) {
         return call("main_page_listening", b.main_page_listening, CallingWindow{inv.window_label});
     }},
    {"main_page_ready_to_quit", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation& inv) {
         return call("main_page_ready_to_quit", b.main_page_ready_to_quit,
                     CallingWindow{inv.window_label});
     }},
    {"close_main_window_to_background", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("close_main_window_to_background", b.close_main_window_to_background);
     }},
    {"get_tray_status", false,
     [](const CommandBodies& b, const ArgReader&,
        const Invocation&) { return call("get_tray_status", b.get_tray_status); }},
    {"start_macos_region_drag_tracking", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(start, point_args(r, "startX", "startY"));
         return call("start_macos_region_drag_tracking", b.start_macos_region_drag_tracking, start);
     }},
    {"set_aside_damaged_settings", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation& inv) -> Reply {
         // The check uses the label from the invocation and comes before call, so a request from
         // another window ends here without reaching the body.
         if (inv.window_label != kMainWindow.label) {
             return fail("Only the main window's page keeps the settings");
         }
         return call("set_aside_damaged_settings", b.set_aside_damaged_settings);
     }},
    {"set_global_shortcuts_paused", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation& inv) -> Reply {
         // Decoded before the window check, so a call from another window with a bad argument
         // hears about the argument first. The flag is required: a default of false would turn a
         // malformed call into a resume.
         TARN_TRY_ARG(paused, r.boolean("paused"));
         if (inv.window_label != kMainWindow.label) {
             return fail("Only the main window's page records shortcuts");
         }
         return call("set_global_shortcuts_paused", b.set_global_shortcuts_paused, paused);
     }},
    {"get_global_shortcut_failures", false,
     [](const CommandBodies& b, const ArgReader&, const Invocation&) {
         return call("get_global_shortcut_failures", b.get_global_shortcut_failures);
     }},
    {"set_overlay_copy_handing_over", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         TARN_TRY_ARG(session, r.optional_u64("sessionId"));
         // Required, because false has a meaning of its own here, that the handing over failed. A
         // forgotten key must not be read as that.
         TARN_TRY_ARG(handing_over, r.boolean("handingOver"));
         return call("set_overlay_copy_handing_over", b.set_overlay_copy_handing_over, session,
                     handing_over);
     }},
    {"set_overlay_hover_detection_paused", false,
     [](const CommandBodies& b, const ArgReader& r, const Invocation&) -> Reply {
         // Required for the same reason as the shortcut pause: a missing key would otherwise
         // switch hover detection back on.
         TARN_TRY_ARG(paused, r.boolean("paused"));
         return call("set_overlay_hover_detection_paused", b.set_overlay_hover_detection_paused,
                     paused);
     }},
}};

#undef TARN_TRY_ARG

// Searches the table in order, so the first of two equal names would win. The pointer leads into
// the constant table and stays valid for the whole run, even inside a task. The table's size is
// written out by hand: one too large would compile and leave a last row with an empty name and a
// null handler.
const Route* find_route(std::string_view name) {
    for (const auto& route : kRoutes) {
        if (route.name == name) return &route;
    }
    return nullptr;
}

// Runs on the caller's thread for a direct route and inside the spawned task for an async one, so
// the resolver has to work from both places.
void run_route(const Route& route, const CommandBodies& bodies, const Invocation& invocation) {
    // The one body that answers through its resolver instead of returning.
    if (route.handler == nullptr) {
        if (!bodies.select_save_folder) {
            // An empty function makes call produce the same "not available" error that the other
            // commands give.
            invocation.resolve(call("select_save_folder", std::function<Reply()>()));
            return;
        }
        // The body receives its own copy of the resolver and may keep it after this invocation is
        // gone, until the user closes the folder picker.
        bodies.select_save_folder(invocation.resolve);
        return;
    }
    // The reader holds a reference to the invocation's arguments, so it must not outlive them.
    // Handlers use it only during the call below.
    const ArgReader reader(invocation.command, invocation.args, invocation.bytes_payload);
    invocation.resolve(route.handler(bodies, reader, invocation));
}

}  // namespace

std::string command_not_found(std::string_view name) {
    return fmt::format("Command {} not found", name);
}

// The runtime is kept by reference and has to outlive the router.
CommandRouter::CommandRouter(CommandBodies bodies, host::TaskRuntime& runtime)
    : bodies_(std::move(bodies)), runtime_(runtime) {}

bool CommandRouter::is_command(std::string_view name) {
    return find_route(name) != nullptr;
}

// The views point at the string literals of the table, so they stay valid after the router is
// gone.
std::vector<std::string_view> CommandRouter::command_names() {
    std::vector<std::string_view> names;
    for (const auto& route : kRoutes) names.push_back(route.name);
    return names;
}

// True means that the command exists, not that it succeeded; argument and body errors travel
// through the resolver. On false the resolver has not been called, so the caller still owes the
// page an answer.
bool CommandRouter::dispatch_command(Invocation invocation) {
    const Route* route = find_route(invocation.command);
    if (route == nullptr) return false;
    if (!route->async) {
        // The resolver has been called by the time this returns, except for select_save_folder,
        // which may answer later.
        run_route(*route, bodies_, invocation);
        return true;
    }
    // The selection starts and the scrolling capture wait on other windows; running them here
    // would hold the main loop.
    auto owned = std::make_shared<Invocation>(std::move(invocation));
    // The shared pointer keeps the invocation alive until the task is done and lets the lambda be
    // copied. The task also holds this, so the router must outlive every task it spawned. bodies_
    // is read without a lock, so it has to stay unchanged after construction, and state that async
    // bodies share with main loop code needs its own protection.
    runtime_.spawn([route, this, owned] { run_route(*route, bodies_, *owned); });
    return true;
}

}  // namespace tarn::app
