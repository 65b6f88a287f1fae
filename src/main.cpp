// Chooses the implementations that run on this machine and wires them together.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/command_router.h"
#include "app/launch_args.h"
#include "host/gtk/gtk_host.h"
#include "host/page_protocol.h"
#include "host/task_runtime.h"
#include "platform/linux/single_instance.h"

namespace {

using namespace tarn;

std::string working_directory() {
    std::error_code error;
    auto path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

std::string web_data_directory() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (data_home && *data_home == '/') {
        base = data_home;
    } else if (const char* home = std::getenv("HOME")) {
        base = std::filesystem::path(home) / ".local/share";
    } else {
        return {};
    }
    return (base / std::string(app::kIdentifier) / "webview").string();
}

host::SchemeResponse to_scheme_response(host::PageResponse page) {
    return host::SchemeResponse{page.status, std::move(page.content_type),
                                std::move(page.headers), std::move(page.body)};
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);

    namespace linux_desktop = platform::linux_desktop;
    std::unique_ptr<linux_desktop::SingleInstance> instance;
    if (auto socket = linux_desktop::default_socket_path()) {
        auto acquired = linux_desktop::SingleInstance::acquire(*socket, {args, working_directory()});
        if (!acquired) {
            std::fprintf(stderr, "[startup] single instance unavailable: %s\n",
                         acquired.error().c_str());
        } else if (!*acquired) {
            return 0;  // The running instance took the command line.
        } else {
            instance = std::move(acquired).value();
        }
    } else {
        std::fprintf(stderr, "[startup] single instance unavailable: %s\n", socket.error().c_str());
    }

    gtk_init(&argc, &argv);

    host::PageProtocol pages(host::embedded_assets(), host::embedded_script_digests(),
                             app::page_origin(), app::content_security_policy());

    host::gtk::HostOptions options;
    options.page_scheme = std::string(app::kSchemes.pages);
    options.asset_scheme = std::string(app::kSchemes.assets);
    options.channel_scheme = std::string(app::kSchemes.channel);
    options.data_directory = web_data_directory();
    host::gtk::GtkHost gtk_host(options);

    host::ThreadPoolRuntime runtime(4);
    app::CommandBodies bodies;
    bodies.quit_app = [&] {
        gtk_host.quit();
        return app::reply_null();
    };
    app::CommandRouter router(std::move(bodies), runtime);

    gtk_host.set_page_handler([&](const std::string& uri) -> Result<host::SchemeResponse> {
        auto page = pages.serve(uri);
        if (!page) return std::move(page).take_error();
        return to_scheme_response(std::move(page).value());
    });
    gtk_host.set_call_handler([&](host::PageCall call) {
        app::Invocation invocation;
        invocation.command = call.command;
        invocation.args = std::move(call.args);
        invocation.window_label = call.window_label;
        invocation.resolve = call.reply;
        if (!call.from_own_origin || !router.dispatch_command(std::move(invocation))) {
            call.reply(fail(app::command_not_found(call.command)));
        }
    });

    const auto& entry = app::kMainWindow;
    host::WindowSpec main_window;
    main_window.label = std::string(entry.label);
    main_window.page = std::string(entry.page);
    main_window.title = std::string(entry.title);
    main_window.width = entry.width;
    main_window.height = entry.height;
    main_window.visible = entry.visible;
    if (auto created = gtk_host.create(main_window); !created) {
        std::fprintf(stderr, "Failed to create the main window: %s\n", created.error().c_str());
        return 101;
    }

    if (instance) {
        instance->listen([&](linux_desktop::SecondLaunch launch) {
            gtk_host.run_on_main([&gtk_host, launch = std::move(launch)] {
                if (auto mode = app::capture_mode_from_args(launch.args)) {
                    if (auto sent = gtk_host.emit("shortcut-triggered", *mode); !sent) {
                        std::fprintf(stderr, "Failed to dispatch capture command: %s\n",
                                     sent.error().c_str());
                    }
                    return;
                }
                (void)gtk_host.show("main");
                (void)gtk_host.unminimize("main");
                (void)gtk_host.set_focus("main");
            });
        });
    }

    gtk_host.run();
    return 0;
}
