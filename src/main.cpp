// Chooses the implementations that run on this machine and lays out their wiring, in order.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line_info.h"
#include "app/main_window.h"
#include "base/large_blocks.h"
#include "host/gtk/clipboard_hand_over.h"
#include "host/gtk/web_engine.h"
#include "host/task_runtime.h"
#include "host/updater/staged_package.h"
#include "overlay/selection_session.h"
#include "platform/linux/freed_memory.h"
#include "wiring/app_commands_wiring.h"
#include "wiring/app_context.h"
#include "wiring/capture_wiring.h"
#include "wiring/command_wiring.h"
#include "wiring/diagnostics_wiring.h"
#include "wiring/element_detection_wiring.h"
#include "wiring/host_wiring.h"
#include "wiring/quit_signals.h"
#include "wiring/region_failure_box.h"
#include "wiring/scrolling_wiring.h"
#include "wiring/selection_wiring.h"
#include "wiring/services_wiring.h"
#include "wiring/shortcuts_wiring.h"
#include "wiring/single_instance_wiring.h"
#include "wiring/startup_wiring.h"
#include "wiring/tray_first.h"
#include "wiring/updater_wiring.h"
#include "wiring/web_process_wiring.h"

namespace {

using namespace tarn;

constexpr int kStartupFailure = 101;
// A clipboard manager that has not taken the last capture by then is given up at quit.
constexpr std::chrono::milliseconds kClipboardHandOverBound{3000};

int startup_failure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return kStartupFailure;
}

// Lifetimes: each unit below uses only the units above it, and is destroyed before them, in the
// reverse of this order. Two hooks point downwards and are set once their target exists: the
// shortcuts' region start and the host's main-page load. After the main loop ends, the threads
// that post to the host or use later units stop first, in the order at the end.
int run_app(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // Read before an update can replace the file, so a restart starts the new program.
    const auto program_file = host::updater::running_program();
    auto claim = wiring::claim_single_instance(args, kStartupFailure);
    if (claim.exit_code) return *claim.exit_code;
    auto built = wiring::build_app_context();
    if (!built) return startup_failure(built.error());
    const wiring::AppContext context = std::move(built).value();
    if (!gtk_init_check(&argc, &argv))
        return startup_failure("Failed to build the application: no display");

    wiring::TrayFirst tray;
    // Loaded once the icon is up: binding the web engine took most of the time before it.
    if (auto loaded = host::gtk::load_web_engine(); !loaded)
        return startup_failure("Failed to build the application: " + loaded.error());
    wiring::HostWiring host(context);
    wiring::route_quit_signals(host.quit);
    host.tray_shown = [&tray] { return tray.shown(); };
    wiring::SecondLaunches launches(std::move(claim.instance), host);
    wiring::ServicesWiring services(context, host);
    wiring::CaptureWiring capture(context, host, services);
    const auto program = wiring::program_path(argv[0]);
    wiring::AppCommandsWiring app_commands(host, services, program, args);
    wiring::DiagnosticsWiring diagnostics(context);
    wiring::UpdaterWiring updater(program_file);

    platform::linux_desktop::FreedMemoryRelease freed_memory(std::chrono::seconds(1));
    host::ThreadPoolRuntime runtime(4);
    const auto tell_region_failure = wiring::region_failure_box(host.host, services.dialogs);
    wiring::ShortcutsWiring shortcuts(host, capture, runtime, freed_memory, tell_region_failure);
    host.on_main_page_load = [&shortcuts] { shortcuts.end_pause(); };
    // The keys are grabbed while the main window and its page are built, which takes the longest.
    if (auto started = shortcuts.start_watchdog(diagnostics.recorder()); !started) {
        diagnostics.state->record_panic();
        return startup_failure("Failed to setup app: " + started.error());
    }
    if (auto opened = host.open_main_window(); !opened) {
        return startup_failure("Failed to build the application: " + opened.error());
    }
    updater.register_service(services, runtime, host);
    wiring::ScrollingWiring scrolling(capture);
    overlay::SelectionState selection_state;
    wiring::ElementDetectionWiring detection(capture, selection_state, program);
    wiring::SelectionWiring selection(selection_state, host, capture, detection, runtime,
                                      tell_region_failure);
    shortcuts.region_start = [&selection] { return selection.start_region_selection(); };
    host.capture_gate.open_session = [&selection_state, &scrolling, &selection] {
        const auto session = overlay::selector_session_active(selection_state);
        return app::open_session_from(
            {(session && *session) || overlay::overlays_active(selection_state),
             scrolling.pick.pending(), scrolling.runner.running(),
             selection.native_selector.running()});
    };

    app::CommandBodies bodies;
    diagnostics.add_to(bodies);
    shortcuts.add_to(bodies);
    capture.commands.add_to(bodies);
    scrolling.add_to(bodies);
    detection.add_to(bodies);
    selection.add_to(bodies);
    scrolling.follow_picks(bodies);
    host.add_to(bodies);
    app_commands.commands.add_to(bodies);
    wiring::CommandWiring commands(std::move(bodies), runtime, context, services, host,
                                   freed_memory);
    wiring::WebProcessWiring web_process(
        host, diagnostics, selection, services.dialogs, runtime,
        [&capture, &freed_memory](const app::CaptureScreenArgs& a) {
            return capture.capture_screen(a, freed_memory);
        },
        [&capture, &host] {
            if (!capture.commands.main_window_put_away()) return;
            host.host.run_on_main([&host] { app::show_main_window(host.host); });
        });

    wiring::sweep_leftover_captures(context.folders.temp_captures,
                                    context.folders.app_local_data / "library" / "images");
    wiring::StartupWiring startup(tray, host, runtime, shortcuts, capture, freed_memory, scrolling,
                                  app_commands, diagnostics);
    if (auto ready = startup.run_setup(host.host, args); !ready) {
        diagnostics.state->record_panic();
        return startup_failure("Failed to setup app: " + ready.error());
    }

    host.host.run_on_main([&diagnostics] { diagnostics.state->mark_native_ready(); });
    host.host.run();
    host::gtk::hand_over_clipboard(kClipboardHandOverBound);

    host.on_main_page_load = nullptr;
    shortcuts.stop_watchdog();
    launches.stop();
    // A download under way would hold its worker, and so the quit, for as long as it lasts.
    updater.http.stop_all();
    // Tasks also use units built after the runtime; they end before any of them goes. Their
    // waits for the stopped loop are given up, so none is left blocked.
    scrolling.runner.finish();
    selection.hover_detection.stop();
    runtime.finish();
    services.file_work.finish();
    selection.native_selector.finish();
    diagnostics.state->mark_clean_exit();

    if (services.restart_requested) {
        wiring::hold_quit_signals();
        execv(program_file ? program_file->c_str() : "/proc/self/exe", argv);
        std::fprintf(stderr, "Failed to restart: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A SIGTERM before the quit road stands waits for it, where it would end the program at once.
    wiring::hold_quit_signals();
    base::give_large_blocks_back();
    // Log lines reach a journal or a pipe as they happen, not when a buffer fills or at exit.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::vector<std::string> args(argv, argv + argc);
    switch (app::info_request(args)) {
        case app::InfoRequest::help:
            std::fputs(app::usage_text("tarn-screenshot").c_str(), stdout);
            return 0;
        case app::InfoRequest::version:
            std::puts(app::version_text().c_str());
            return 0;
        case app::InfoRequest::none:
            break;
    }
    if (auto error = app::command_line_error(args, "tarn-screenshot")) {
        std::fputs(error->c_str(), stderr);
        return app::kUsageError;
    }
    return run_app(argc, argv);
}
