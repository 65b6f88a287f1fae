// Chooses the implementations that run on this machine and wires them together.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_commands.h"
#include "app/app_config.h"
#include "app/capture_commands.h"
#include "app/command_line_info.h"
#include "app/command_router.h"
#include "app/launch_args.h"
#include "app/launch_at_login.h"
#include "app/main_page_events.h"
#include "app/main_window.h"
#include "app/quit_coordinator.h"
#include "app/region_to_app.h"
#include "app/second_instance.h"
#include "app/settings_file.h"
#include "app/setup_app.h"
#include "app/tray_icon.h"
#include "app/tray_menu.h"
#include "app/web_process_gone.h"
#include "base/format.h"
#include "capture/capture_payload.h"
#include "capture/temp_capture.h"
#include "diagnostics/diagnostics_commands.h"
#include "diagnostics/diagnostics_state.h"
#include "diagnostics/panic_hook.h"
#include "element_detection/accessibility_client.h"
#include "element_detection/detect_elements.h"
#include "element_detection/elements_at_point.h"
#include "element_detection/native_selector.h"
#include "element_detection/native_selector_runner.h"
#include "element_detection/window_at_point.h"
#include "element_detection/window_candidate.h"
#include "host/asset_protocol.h"
#include "host/call_dispatcher.h"
#include "host/file_scope.h"
#include "host/gtk/gtk_clipboard.h"
#include "host/gtk/gtk_dialogs.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/status_notifier_tray.h"
#include "host/page_protocol.h"
#include "host/permissions.h"
#include "host/service_registry.h"
#include "host/services/app_service.h"
#include "host/services/dialog_service.h"
#include "host/services/event_service.h"
#include "host/services/file_services.h"
#include "host/services/image_service.h"
#include "host/services/resource_table.h"
#include "host/services/window_service.h"
#include "host/task_runtime.h"
#include "host/updater/soup_http_client.h"
#include "host/updater/staged_package.h"
#include "host/updater/updater.h"
#include "host/updater/updater_service.h"
#include "host/x11/x11_global_shortcuts.h"
#include "overlay/hover_detection.h"
#include "overlay/overlay_pictures.h"
#include "overlay/overlay_region_pixels.h"
#include "overlay/overlay_screenshot.h"
#include "overlay/region_selection_starter.h"
#include "overlay/selection_session.h"
#include "overlay/session_end.h"
#include "platform/linux/freed_memory.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/spawned_helper.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/xdg_folders.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_escape_watch.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_selector_window.h"
#include "platform/x11/x11_window_lookup.h"
#include "platform/x11/x11_window_pixels.h"
#include "platform/x11/x11_window_system.h"
#include "scrolling/scroll_debug.h"
#include "scrolling/scrolling_capture_runner.h"
#include "shortcuts/hotkey_handlers.h"
#include "shortcuts/registration.h"
#include "shortcuts/shortcut_pause.h"
#include "shortcuts/watchdog_thread.h"

namespace {

using namespace tarn;
namespace linux_desktop = platform::linux_desktop;

constexpr int kStartupFailure = 101;
constexpr size_t kContextStackBytes = size_t{8} << 20;
// How long after a session ends a region start that waited for it begins.
constexpr std::chrono::milliseconds kWaitingStartDelay{300};

std::string working_directory() {
    std::error_code error;
    auto path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

// What the pages and their permissions need, built before the event loop starts.
struct AppContext {
    std::unique_ptr<host::PageProtocol> pages;
    host::AccessList access;
    host::KnownFolders folders;
};

host::KnownFolders known_folders() {
    const auto user = linux_desktop::user_folders();
    host::KnownFolders folders;
    folders.home = user.home;
    folders.downloads = user.downloads;
    folders.pictures = user.pictures;
    folders.desktop = user.desktop;
    folders.app_local_data = user.data_home / std::string(app::kIdentifier);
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

// The context is built on a short-lived thread with a large stack, as the embedded tables are
// decoded there; the main thread waits for it.
Result<AppContext> build_context_on_thread() {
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

int run_app(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // Read before an update can replace the file, so a restart starts the new program.
    const auto program_file = host::updater::running_program();

    std::unique_ptr<linux_desktop::SingleInstance> instance;
    auto socket = linux_desktop::default_socket_path();
    // Started by the launcher, which became the instance already.
    if (socket) instance = linux_desktop::SingleInstance::take_handed_down(*socket);
    if (socket && !instance) {
        auto acquired =
            linux_desktop::SingleInstance::acquire(*socket, {args, working_directory()});
        if (!acquired) {
            std::fprintf(stderr, "[startup] single instance unavailable: %s\n",
                         acquired.error().c_str());
        } else if (acquired->outcome == linux_desktop::Acquired::Outcome::handed_over) {
            return 0;  // The running instance took the command line.
        } else if (acquired->outcome == linux_desktop::Acquired::Outcome::handover_failed) {
            std::fprintf(stderr, "[startup] %s\n", acquired->failure.c_str());
            return kStartupFailure;
        } else {
            instance = std::move(acquired->instance);
        }
    } else if (!socket) {
        std::fprintf(stderr, "[startup] single instance unavailable: %s\n", socket.error().c_str());
    }

    auto built = build_context_on_thread();
    if (!built) {
        std::fprintf(stderr, "%s\n", built.error().c_str());
        return kStartupFailure;
    }
    AppContext context = std::move(built).value();

    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "Failed to build the application: no display\n");
        return kStartupFailure;
    }
    // The tray icon goes up first, while the rest is built behind it; a choice made in its menu
    // meanwhile waits for the setup step. Lives until the process ends.
    app::TrayHandlers tray_handlers;
    host::gtk::StatusNotifierTray tray(app::write_stderr_line);
    const Status tray_created = [&]() -> Status {
        auto png = app::tray_icon_png();
        if (!png) return std::move(png).take_error();
        return tray.create(tray_handlers.spec(std::move(*png)));
    }();

    host::gtk::HostOptions options;
    options.page_scheme = std::string(app::kSchemes.pages);
    options.asset_scheme = std::string(app::kSchemes.assets);
    options.channel_scheme = std::string(app::kSchemes.channel);
    // The pages' local storage (the saved colours among it) beside the library, for this user
    // alone; without such a folder nothing of it outlives the run.
    const auto web_data = context.folders.app_local_data / "webview";
    if (auto made = linux_desktop::ensure_private_folder(web_data); made) {
        options.data_directory = web_data.string();
    } else {
        std::fprintf(stderr, "[startup] the pages' data will not be kept: %s\n",
                     made.error().c_str());
    }
    host::gtk::GtkHost gtk_host(options);
    if (auto icon = gtk_host.set_default_window_icon(app::tray_icon_pixels()); !icon) {
        std::fprintf(stderr, "%s\n", icon.error().c_str());
    }
    // Captures wait here for the main page until it listens.
    app::MainPageEvents main_page_events(gtk_host, app::kMainPageCaptureEvents);
    // The main page starts loading first: its web process and page come up while the rest is
    // built. Nothing it asks is handled before the main loop runs, when every handler is set.
    gtk_host.set_page_handler([&](const std::string& uri) { return context.pages->serve(uri); });
    // A page loaded anew holds no pause of the global shortcuts; set once they exist.
    std::function<void()> end_shortcut_pause;
    gtk_host.set_load_start_handler(
        [&main_page_events, &end_shortcut_pause](const std::string& label) {
            if (label != app::kMainWindow.label) return;
            main_page_events.page_loading();
            if (end_shortcut_pause) end_shortcut_pause();
        });
    if (auto created = gtk_host.create(main_window_spec()); !created) {
        std::fprintf(stderr, "Failed to build the application: %s\n", created.error().c_str());
        return kStartupFailure;
    }
    // Every way of quitting lets the main page write out its library first.
    app::QuitCoordinator quit_coordinator(
        {main_page_events, gtk_host, [&gtk_host] { gtk_host.quit(); }, app::write_stderr_line});
    // A logout or `kill` ends the program the way Quit does.
    for (const int signal_number : {SIGTERM, SIGINT}) {
        g_unix_signal_add(
            signal_number,
            [](gpointer coordinator) -> gboolean {
                static_cast<app::QuitCoordinator*>(coordinator)->request_quit();
                return G_SOURCE_CONTINUE;
            },
            &quit_coordinator);
    }
    // Served from here on, so a launch during a slow start gets its answer; what it asks for
    // waits in the main loop, which runs once the window and the setup step are ready.
    if (instance) {
        instance->listen([&gtk_host, &main_page_events](linux_desktop::SecondLaunch launch) {
            gtk_host.run_on_main([&, launch = std::move(launch)] {
                app::on_second_instance(main_page_events, gtk_host, launch.args);
            });
        });
    }
    // On every way out, listening stops before the host and the gate it posts to go.
    struct StopListening {
        std::unique_ptr<linux_desktop::SingleInstance>& instance;
        ~StopListening() { instance.reset(); }
    } stop_listening{instance};

    host::FileScope file_scope = host::default_file_scope(context.folders);
    host::services::FsService fs(context.folders, file_scope);
    host::services::PathService path(context.folders);
    bool restart_requested = false;

    host::gtk::GtkClipboardService clipboard(gtk_host);
    host::services::ResourceTable resources;

    host::ServiceRegistry services;
    host::services::register_image_services(services, resources, clipboard);
    host::gtk::GtkDialogs dialogs(
        gtk_host, [&gtk_host](const std::string& label) { return gtk_host.native_window(label); });
    host::services::register_dialog_service(services, dialogs, file_scope);
    gtk_host.set_script_dialogs(&dialogs);
    // What an overlay page hands to the main page (its capture, its cancel) waits for it as well.
    host::services::register_event_service(services, main_page_events);
    host::services::register_window_service(services, gtk_host);
    host::services::register_file_services(services, fs, path);
    host::services::register_app_services(
        services,
        {std::string(app::kProductName), std::string(app::kVersion), std::string(app::kIdentifier)},
        [&] {
            restart_requested = true;
            gtk_host.quit();
        });

    base::SystemClock clock;
    base::ThreadSleeper sleeper;
    platform::x11::X11Screen screen;
    platform::x11::X11WindowSystem window_system;
    const capture::CaptureContext capture_context{screen, window_system, clock};
    // What the server shows of the main window, asked over a connection of its own.
    const app::MainWindowOnScreen main_window_on_screen = [&gtk_host] {
        const auto window = gtk_host.x11_window(std::string(app::kMainWindowLabel));
        if (!window) return false;
        auto connection = platform::x11::Connection::open("");
        return connection && platform::x11::x11_shown_on_screen(connection->display(), *window);
    };
    app::CaptureCommands capture_commands(
        {capture_context,
         gtk_host,
         clipboard,
         sleeper,
         clock,
         {context.folders.temp_captures, context.folders.app_local_data / "library"},
         main_window_on_screen,
         [&] {
             // The settings' folder, the capture folder the editor encodes through, and any
             // folder the user answered in the save dialog.
             std::vector<std::filesystem::path> folders = file_scope.allowed_file_folders();
             folders.emplace_back(app::configured_save_path());
             folders.push_back(context.folders.temp_captures);
             return folders;
         },
         [] { return app::load_auto_save_settings(); }});

    auto program = linux_desktop::running_program_path();
    if (!program) std::fprintf(stderr, "[startup] %s\n", program.error().c_str());
    linux_desktop::XdgAutostart autostart(linux_desktop::user_folders().config_home,
                                          {std::string(app::kIdentifier),
                                           std::string(app::kLoginItemName),
                                           program ? *program : std::filesystem::path(argv[0]),
                                           {std::string(app::kStartupArgument)}});
    app::AppCommands app_commands({gtk_host, dialogs, autostart,
                                   [&quit_coordinator] { quit_coordinator.request_quit(); }, args});

    // Counted from here on: the run record, every recorded event and any fatal error.
    auto diagnostics = diagnostics::init_diagnostics(
        {context.folders.app_local_data / "diagnostics", std::string(app::kVersion)});
    diagnostics::install_panic_hook(diagnostics);
    diagnostics::DiagnosticsCommands diagnostics_commands(diagnostics);

    const app::UpdaterConfig update_config = app::updater_config();
    host::updater::SoupHttpClient update_http(
        fmt::format("{}/{}", app::kProductName, app::kVersion));
    host::updater::UpdaterSettings update_settings;
    update_settings.endpoint = update_config.endpoint;
    update_settings.public_key = update_config.public_key;
    update_settings.current_version = std::string(app::kVersion);
    if (program_file) update_settings.program = *program_file;
    host::updater::Updater updater(update_settings, update_http);

    // The body of "start_region_selection", set once the selection routes exist below.
    std::function<app::Reply()> start_region_selection;
    // A capture's buffers go back to the system a second after it, not to the pools for good.
    linux_desktop::FreedMemoryRelease freed_memory(std::chrono::seconds(1));
    host::ThreadPoolRuntime runtime(4);
    host::x11::X11GlobalShortcuts global_shortcuts(gtk_host);
    // A full captures folder, say: the key would otherwise seem to do nothing.
    const auto tell_region_failure = [&gtk_host, &dialogs](const std::string& text) {
        gtk_host.run_on_main([&dialogs, text] {
            host::MessageDialogOptions options;
            options.message = text;
            options.title = "Region capture";
            options.kind = host::MessageKind::error;
            options.parent = "main";
            dialogs.message(options, [] {});
        });
    };
    shortcuts::HotkeyHandlers hotkey_handlers(
        {runtime, main_page_events, gtk_host,
         [&capture_commands, &freed_memory](const app::CaptureScreenArgs& a) {
             freed_memory.soon();
             return capture_commands.capture_screen(a);
         },
         [&start_region_selection]() -> app::Reply {
             if (!start_region_selection) return fail(shortcuts::kRegionSelectionUnavailable);
             return start_region_selection();
         },
         shortcuts::write_stderr_line, std::make_shared<base::SystemClock>(), tell_region_failure});
    shortcuts::RegistrationLock shortcut_lock;
    shortcuts::FailureRecord shortcut_failures;
    const shortcuts::RegistrationContext shortcut_context{
        global_shortcuts,
        [] { return app::load_capture_hotkeys(); },
        hotkey_handlers.mode_handlers(),
        shortcut_lock,
        {},
        &shortcut_failures};
    // While the settings page records a combination, the global shortcuts let it through.
    shortcuts::ShortcutPause shortcut_pause({global_shortcuts, gtk_host});
    end_shortcut_pause = [&shortcut_pause] { (void)shortcut_pause.resume(); };
    std::function<Result<std::string>()> refresh_shortcuts = [&shortcut_context] {
        return shortcuts::refresh_global_shortcuts(shortcut_context);
    };
    host::updater::register_updater_service(services, updater, runtime, gtk_host, resources,
                                            [&](const std::filesystem::path&) {
                                                gtk_host.run_on_main([&] {
                                                    restart_requested = true;
                                                    gtk_host.quit();
                                                });
                                            });
    app::CommandBodies bodies;
    bodies.record_diagnostic_event = [&](diagnostics::EventKind kind) {
        return diagnostics_commands.record_diagnostic_event(kind);
    };
    bodies.get_support_diagnostics = [&] { return diagnostics_commands.get_support_diagnostics(); };
    bodies.register_global_shortcuts = [&shortcut_context] {
        return shortcuts::register_global_shortcuts(shortcut_context);
    };
    bodies.get_global_shortcut_failures = [&shortcut_failures] {
        return shortcuts::get_global_shortcut_failures(shortcut_failures);
    };
    bodies.set_global_shortcuts_paused = [&shortcut_pause](bool paused) -> app::Reply {
        auto done = paused ? shortcut_pause.pause() : shortcut_pause.resume();
        if (!done) return std::move(done).take_error();
        return std::string("null");
    };
    capture_commands.add_to(bodies);
    scrolling::StderrScrollLog scroll_log(
        [] { return capture::private_temp_folder("tarn-scroll-debug"); });
    // Runs on the task runtime, one at a time; Escape and the tray menu cancel it.
    scrolling::ScrollingCaptureRunner scrolling_runner(platform::x11::X11EscapeWatch::start);
    bodies.scrolling_capture = [&](const app::ScrollingCaptureArgs& a) -> app::Reply {
        platform::x11::X11WindowLookup windows;
        std::optional<platform::ScreenPoint> click;
        if (a.click_x && a.click_y) click = platform::ScreenPoint{*a.click_x, *a.click_y};
        auto payload = scrolling_runner.run(
            {a.x, a.y, a.width, a.height, a.window_id, click},
            {platform::x11::X11Input::open, screen, sleeper, scroll_log, &windows});
        if (!payload) return std::move(payload).take_error();
        return scrolling::scrolling_capture_json(*payload).dump();
    };
    platform::x11::X11WindowLookup window_lookup;
    // Our own windows are never what the user points at.
    const uint32_t own_process_id = static_cast<uint32_t>(getpid());
    const element_detection::WindowAtPointDeps window_at_point_deps{
        window_lookup, capture_context, element_detection::stderr_snap_debug(),
        app::write_stderr_line, own_process_id};
    const auto window_at_point = app::with_point_log([&](const app::ScreenPoint& p) -> app::Reply {
        auto window = element_detection::get_window_at_point(window_at_point_deps, p.x, p.y);
        if (!window) return std::move(window).take_error();
        return window->dump();
    });
    bodies.get_window_at_point = window_at_point;
    bodies.get_scroll_window_at_point = window_at_point;

    overlay::SelectionState selection_state;
    // The accessibility searches run in a helper beside this program.
    const std::filesystem::path helper_program =
        (program ? program->parent_path() : std::filesystem::path(argv[0]).parent_path()) /
        "tarn-accessibility-helper";
    linux_desktop::SpawnedHelper accessibility_helper(helper_program);
    element_detection::AccessibilityClient accessibility(accessibility_helper);
    const auto detect_with_timeout = [&](std::chrono::milliseconds timeout) {
        return [&, timeout](int32_t x, int32_t y) {
            const auto debug = element_detection::stderr_snap_debug();
            const element_detection::ElementDetectionDeps detection{
                window_lookup, window_lookup,
                [&, timeout, debug](const element_detection::AccessibleTarget& target) {
                    return accessibility.elements_at_point(target, timeout, debug.on());
                },
                own_process_id, debug};
            return element_detection::detect_elements_at_point(detection, x, y);
        };
    };
    const element_detection::ElementsAtPointDeps click_elements_deps{
        selection_state.hover_detection_paused,
        detect_with_timeout(element_detection::kClickAccessibilityTimeout)};
    const element_detection::ElementsAtPointDeps hover_elements_deps{
        selection_state.hover_detection_paused,
        detect_with_timeout(element_detection::kHoverAccessibilityTimeout)};
    bodies.get_elements_at_point = [&](const app::ScreenPoint& p, bool hover) -> app::Reply {
        if (hover) selection_state.pages_ask_on_hover = true;
        auto elements = element_detection::get_elements_at_point(
            hover ? hover_elements_deps : click_elements_deps, p.x, p.y);
        if (!elements) return std::move(elements).take_error();
        return elements->dump();
    };
    // Started by a region session once its overlays are ready.
    overlay::HoverDetectionThread hover_detection(
        {selection_state, gtk_host, gtk_host, [&] { return screen.cursor_position(); },
         [&](int32_t x, int32_t y) {
             return element_detection::get_elements_at_point(hover_elements_deps, x, y);
         },
         sleeper, app::write_stderr_line});
    // Events for the main page (a cancel among them) wait for its listeners; the rest go at once.
    const overlay::SessionDeps session_deps{
        selection_state,
        gtk_host,
        gtk_host,
        main_page_events,
        screen,
        sleeper,
        app::write_stderr_line,
        [&] { app::prepare_main_window_for_capture(gtk_host, sleeper, main_window_on_screen); },
        [&] { app::show_main_window(gtk_host); },
        [] { return capture::private_temp_folder(capture::kTempCapturesFolderName); }};
    const auto end_session = [&] {
        Status ended = overlay::end_selector_session(selection_state, gtk_host, gtk_host,
                                                     app::write_stderr_line);
        // A region key pressed while this session handed its picture over. Started a moment
        // later: the other overlay pages of the ended session close it too, and one that could
        // not name its session would end the new one instead.
        if (overlay::take_waiting_start(selection_state, std::chrono::steady_clock::now())) {
            gtk_host.run_on_main_after(kWaitingStartDelay, [&] {
                app::write_stderr_line("[selector/start] starting the region start that waited");
                runtime.spawn([&] {
                    if (auto started = start_region_selection(); !started) {
                        app::write_stderr_line(
                            fmt::format("[selector/start] the region start that waited failed: {}",
                                        started.error()));
                    }
                });
            });
        }
        return ended;
    };
    const auto null_or_error = [](Status status) -> app::Reply {
        if (!status) return std::move(status).take_error();
        return std::string("null");
    };
    const auto json_or_error = [](Result<base::Json> json) -> app::Reply {
        if (!json) return std::move(json).take_error();
        return json->dump();
    };
    // The native selector: never finds the program's own windows under its pointer.
    element_detection::DetectedCandidates selector_candidates(
        window_lookup, detect_with_timeout(element_detection::kClickAccessibilityTimeout),
        own_process_id, element_detection::stderr_snap_debug());
    element_detection::NativeSelectorRunner native_selector(
        {[&](const std::atomic<bool>& stop) {
             return element_detection::run_native_selector(
                 {screen,
                  [](const platform::SelectorWindowSpec& spec) {
                      return platform::x11::open_x11_selector_window(spec);
                  },
                  selector_candidates, clock, app::write_stderr_line},
                 stop);
         },
         gtk_host, main_page_events,
         [](std::span<const uint8_t> png) {
             return capture::write_temp_capture("native-selector", png);
         },
         clock, app::write_stderr_line, tell_region_failure});
    const overlay::RegionSelectionRoutes region_routes{
        native_selector, [&] { return overlay::start_region_selection(session_deps); },
        overlay::native_selector_switch_from_environment, app::write_stderr_line};
    start_region_selection = [&] {
        return null_or_error(overlay::start_region_selection(region_routes));
    };
    bodies.start_region_selection = start_region_selection;
    const app::RegionToAppDeps region_to_app_deps{
        [&] { return overlay::claim_session_publish(selection_state); },
        [&] { return overlay::read_frozen_monitor_pictures(selection_state, gtk_host); },
        end_session,
        [&](capture::RawCapture picture, bool copy_to_cb) {
            return capture_commands.region_png_of(std::move(picture), copy_to_cb);
        },
        [&](const app::RegionArgs& a) { return capture_commands.capture_region_png(a); },
        // Held for the main page like every other capture, so one taken while it loads is kept.
        main_page_events, gtk_host, sleeper, app::write_stderr_line};
    bodies.capture_region_to_app = [&](const app::RegionArgs& a) {
        return app::capture_region_to_app(region_to_app_deps, a);
    };
    bodies.start_scrolling_selection = [&] {
        return null_or_error(overlay::start_scrolling_selection(session_deps));
    };
    bodies.open_region_overlay = [&](bool window_click_mode) {
        return null_or_error(overlay::open_region_overlay(session_deps, window_click_mode));
    };
    bodies.get_overlay_mode = [&]() -> app::Reply {
        auto mode = overlay::get_overlay_mode(selection_state);
        if (!mode) return std::move(mode).take_error();
        return base::Json(*mode).dump();
    };
    bodies.get_overlay_screenshot = [&](const app::CallingWindow& window) {
        return json_or_error(overlay::get_overlay_screenshot(selection_state, window.label));
    };
    bodies.get_overlay_region_pixels = [&](const app::OverlayPixelsArgs& a) {
        return json_or_error(overlay::get_overlay_region_pixels(
            selection_state, gtk_host, a.window.label, {a.x, a.y, a.width, a.height}));
    };
    bodies.get_overlay_window_info = [&](const app::CallingWindow& window) {
        return json_or_error(overlay::get_overlay_window_info(selection_state, window.label));
    };
    bodies.overlay_window_ready = [&](const app::CallingWindow& window) {
        // Hover detection belongs to region sessions, which come with element detection.
        return null_or_error(overlay::overlay_window_ready(
            selection_state, window.label, gtk_host,
            [] { return app::element_detection_enabled(); }, hover_detection,
            app::write_stderr_line));
    };
    bodies.close_overlay_windows = [&](std::optional<uint64_t> session) {
        return null_or_error(overlay::close_selector_session(selection_state, session, end_session,
                                                             app::write_stderr_line));
    };
    bodies.set_overlay_hover_detection_paused = [&](bool paused) -> app::Reply {
        overlay::set_overlay_hover_detection_paused(selection_state, gtk_host, paused,
                                                    app::write_stderr_line);
        return std::string("null");
    };
    std::atomic<bool> overlays_prepared{false};
    bodies.main_page_listening = [&](const app::CallingWindow& window) -> app::Reply {
        if (window.label != app::kMainWindow.label) {
            return fail("Only the main window's page takes captures");
        }
        auto listening = main_page_events.page_listening();
        // Once the main page is up, not before: their pages would compete with its first load,
        // and the tray and hotkeys would wait for them. A selection before then makes its own.
        if (!overlays_prepared.exchange(true)) {
            // Ready and hidden before the first selection, which then only places and shows them.
            gtk_host.run_on_main([&] { overlay::prepare_overlay_windows(session_deps); });
        }
        return null_or_error(std::move(listening));
    };
    bodies.main_page_ready_to_quit = [&](const app::CallingWindow& window) {
        return null_or_error(quit_coordinator.page_ready_to_quit(window.label));
    };
    app_commands.add_to(bodies);
    app::CommandRouter router(std::move(bodies), runtime);

    host::CallDispatcher dispatcher(context.access, services, [&](host::PageCall& call) {
        freed_memory.soon();
        app::Invocation invocation;
        invocation.command = call.command;
        invocation.args = std::move(call.args);
        invocation.window_label = call.window_label;
        invocation.resolve = call.reply;
        return router.dispatch_command(std::move(invocation));
    });

    host::AssetProtocol assets(
        {context.folders.temp_captures, context.folders.app_local_data / "library"});
    gtk_host.set_asset_handler([&](const std::string& uri) { return assets.serve(uri); });
    gtk_host.set_call_handler([&](host::PageCall call) { dispatcher.dispatch(std::move(call)); });
    gtk_host.set_unmanaged_escape_handler([&](const std::string& label) {
        return overlay::cancel_before_page_ready(session_deps, label);
    });
    gtk_host.set_close_request_handler([&gtk_host](const std::string& label) {
        return app::on_close_requested(gtk_host, label,
                                       [] { return app::minimize_to_tray_enabled(); });
    });
    const app::WebProcessGoneDeps web_process_gone_deps{
        main_page_events, quit_coordinator,
        [diagnostics](diagnostics::EventKind kind) { diagnostics->record_diagnostic(kind); },
        [&] {
            // After the host has renewed the views, outside the signal that told of the loss.
            gtk_host.run_on_main([&] {
                if (!overlay::overlays_active(selection_state)) return;
                if (auto ended = end_session(); !ended) {
                    app::write_stderr_line(fmt::format(
                        "[overlay/cleanup] failed to end the session: {}", ended.error()));
                }
                app::show_main_window(gtk_host);
            });
        },
        app::write_stderr_line};
    gtk_host.set_web_process_gone_handler([&](const std::string& reason) {
        app::on_web_process_gone(web_process_gone_deps, reason);
    });

    // Frozen pictures of the screen that an earlier run could not delete, gone before a session
    // can make new ones.
    if (!context.folders.temp_captures.empty()) {
        overlay::remove_leftover_overlay_bmps(context.folders.temp_captures);
        // The library keeps its own copies; the folder is in memory and fills up otherwise.
        if (const size_t removed =
                capture::remove_leftover_temp_captures(context.folders.temp_captures)) {
            std::fprintf(stderr, "[startup] removed %zu leftover capture files\n", removed);
        }
    }

    // Pending quick captures finish before what they use goes.
    app::TrayDeps tray_deps{
        .windows = gtk_host,
        .events = main_page_events,
        .tasks = runtime,
        .refresh_global_shortcuts = refresh_shortcuts,
        .capture_screen =
            [&capture_commands, &freed_memory](const app::CaptureScreenArgs& a) {
                freed_memory.soon();
                return capture_commands.capture_screen(a);
            },
        .quit = [&quit_coordinator] { quit_coordinator.request_quit(); },
        .cancel_scrolling_capture = [&scrolling_runner] { return scrolling_runner.cancel(); },
    };

    app::SetupSteps setup;
    // The icon is up already: its handlers get the program now.
    setup.create_tray = [&]() -> Status {
        if (!tray_created) return tray_created;
        tray_handlers.attach(tray_deps);
        return {};
    };
    setup.apply_launch_at_login = [&autostart] {
        return app::apply_launch_at_login(autostart, app::launch_at_startup_enabled());
    };
    setup.minimize_to_tray_enabled = [] { return app::minimize_to_tray_enabled(); };
    // Declared after everything it uses, so it stops first.
    std::unique_ptr<shortcuts::WatchdogThread> shortcut_watchdog;
    setup.start_hotkey_watchdog = [&]() -> Status {
        auto started = shortcuts::WatchdogThread::start(
            shortcut_context,
            [diagnostics](diagnostics::EventKind kind) { diagnostics->record_diagnostic(kind); });
        if (!started) return std::move(started).take_error();
        shortcut_watchdog = std::move(*started);
        return {};
    };
    if (auto ready = app::setup_app(setup, gtk_host, args); !ready) {
        diagnostics->record_panic();
        std::fprintf(stderr, "Failed to setup app: %s\n", ready.error().c_str());
        return kStartupFailure;
    }

    gtk_host.run_on_main([diagnostics] { diagnostics->mark_native_ready(); });
    gtk_host.run();
    end_shortcut_pause = nullptr;
    // Its thread posts to the host: it stops before the host goes. A launch from now on becomes
    // the running instance itself, which a restart needs anyway.
    instance.reset();
    // Tasks also use objects declared after the runtime; they end before any of them goes.
    // Their waits for the stopped loop are given up, so none is left blocked.
    scrolling_runner.finish();
    hover_detection.stop();
    runtime.finish();
    native_selector.finish();
    diagnostics->mark_clean_exit();

    if (restart_requested) {
        execv(program_file ? program_file->c_str() : "/proc/self/exe", argv);
        std::fprintf(stderr, "Failed to restart: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Log lines reach a journal or a pipe as they happen, not when a buffer fills or at exit.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    switch (app::info_request({argv, argv + argc})) {
        case app::InfoRequest::help:
            std::fputs(app::usage_text("tarn-screenshot").c_str(), stdout);
            return 0;
        case app::InfoRequest::version:
            std::puts(app::version_text().c_str());
            return 0;
        case app::InfoRequest::none:
            break;
    }
    return run_app(argc, argv);
}
