#include "app/app_commands.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "app/app_config.h"
#include "app/launch_args.h"
#include "app/launch_at_login.h"
#include "app/main_window.h"
#include "base/atomic_file.h"
#include "base/build_arch.h"
#include "base/format.h"
#include "base/utf8.h"

namespace tarn::app {
namespace {

bool launch_wish(const base::Json& settings) {
    if (!settings.is_object()) return true;
    auto it = settings.find("launchAtStartup");
    if (it == settings.end() || !it->is_boolean()) return true;
    return it->get<bool>();
}

}  // namespace

Reply AppCommands::quit_app() {
    if (deps_.quit) deps_.quit();
    return reply_null();
}

Reply AppCommands::get_app_info() {
    base::Json info = {{"appImage", false},
                       {"arch", base::build_arch()},
                       {"name", "Tarn Screenshot"},
                       {"platform", "linux"},
                       {"version", kVersion}};
    return reply_json(info);
}

Reply AppCommands::get_settings() {
    auto path = deps_.settings_file();
    if (!path) return std::move(path).take_error();
    auto document = read_settings_document(*path);
    if (!document) return std::move(document).take_error();
    return reply_json(*document);
}

Reply AppCommands::save_settings(const base::Json& settings) {
    auto path = deps_.settings_file();
    if (!path) return std::move(path).take_error();
    if (!path->has_parent_path()) return fail("Failed to resolve settings directory");
    std::error_code error;
    std::filesystem::create_directories(path->parent_path(), error);
    if (error) return fail(fmt::format("Failed to create config directory: {}", error.message()));

    const bool wanted = launch_wish(settings);
    std::string text;
    try {
        // Json objects keep their keys in ascending byte order, so the file does too.
        text = settings.dump(2);
    } catch (const base::Json::exception& e) {
        return fail(fmt::format("Failed to serialize settings: {}", e.what()));
    }
    // Replaced atomically: the back end's readers and a crash never see half a file.
    if (auto written = base::write_file_atomically(*path, text); !written) {
        return fail(fmt::format("Failed to write settings: {}", written.error()));
    }
    // The file stays written when this fails; the page learns of it from the error.
    if (auto applied = apply_launch_at_login(deps_.login_items, wanted); !applied) {
        return std::move(applied).take_error();
    }
    return reply_null();
}

Reply AppCommands::set_aside_damaged_settings() {
    auto path = deps_.settings_file();
    if (!path) return std::move(path).take_error();
    std::error_code error;
    if (std::filesystem::symlink_status(*path, error).type() ==
        std::filesystem::file_type::not_found) {
        return reply_null();
    }
    // A file the page can read holds the user's settings: only a damaged one is moved.
    if (get_settings()) return fail("The settings file can be read, so it was not set aside");

    const std::time_t now = std::chrono::system_clock::to_time_t(deps_.now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string suffix = attempt == 1 ? "" : fmt::format("-{}", attempt);
        const auto kept = path->parent_path() /
                          fmt::format("{}.damaged-{}{}.json", path->stem().string(), stamp, suffix);
        // Never over another file: an earlier damaged copy is as much the user's as this one.
        if (renameat2(AT_FDCWD, path->c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
            return reply_json(base::Json(kept.string()));
        }
        if (errno != EEXIST) {
            return fail(fmt::format("Failed to set the damaged settings file aside: {}",
                                    std::strerror(errno)));
        }
    }
    return fail("Failed to set the damaged settings file aside: every dated name is taken");
}

void AppCommands::select_save_folder(std::function<void(Reply)> resolve) {
    // Opened from the settings of the main window, to which it is modal.
    deps_.dialogs.pick_folder(
        host::FolderDialogOptions{"Choose a Folder", std::string(kMainWindow.label)},
        [resolve = std::move(resolve)](Result<std::optional<std::string>> picked) {
            if (!picked) return resolve(std::move(picked).take_error());
            if (!*picked) return resolve(fail("No folder selected"));
            const std::string& folder = **picked;
            // A name the page could only get with replacement characters would name
            // another folder; refuse it rather than save somewhere else.
            if (!base::is_valid_utf8(folder)) {
                return resolve(fail("Invalid folder path: the folder's name is not valid UTF-8"));
            }
            if (!std::filesystem::path(folder).is_absolute()) {
                return resolve(
                    fail(fmt::format("Invalid folder path: {} is not an absolute path", folder)));
            }
            resolve(reply_json(base::Json(folder)));
        });
}

Reply AppCommands::take_initial_capture_mode() {
    if (initial_capture_mode_taken_.exchange(true)) return reply_null();
    auto mode = capture_mode_from_args(deps_.args);
    if (!mode) return reply_null();
    return reply_json(base::Json(*mode));
}

Reply AppCommands::close_main_window_to_background() {
    put_main_window_away(deps_.windows, deps_.tray_shown);
    return reply_null();
}

Reply AppCommands::get_tray_status() {
    const bool shown = !deps_.tray_shown || deps_.tray_shown();
    return reply_json(base::Json{{"shown", shown}});
}

Reply AppCommands::start_macos_region_drag_tracking(const ScreenPoint&) {
    // Only the argument check applies on this platform; the router has done it.
    return reply_null();
}

void AppCommands::add_to(CommandBodies& bodies) {
    bodies.quit_app = [this] { return quit_app(); };
    bodies.get_app_info = [this] { return get_app_info(); };
    bodies.get_settings = [this] { return get_settings(); };
    bodies.save_settings = [this](const base::Json& s) { return save_settings(s); };
    bodies.set_aside_damaged_settings = [this] { return set_aside_damaged_settings(); };
    bodies.select_save_folder = [this](std::function<void(Reply)> resolve) {
        select_save_folder(std::move(resolve));
    };
    bodies.take_initial_capture_mode = [this] { return take_initial_capture_mode(); };
    bodies.close_main_window_to_background = [this] { return close_main_window_to_background(); };
    bodies.get_tray_status = [this] { return get_tray_status(); };
    bodies.start_macos_region_drag_tracking = [this](const ScreenPoint& p) {
        return start_macos_region_drag_tracking(p);
    };
}

std::function<Reply(const ScreenPoint&)> with_point_log(
    std::function<Reply(const ScreenPoint&)> lookup) {
    return [lookup = std::move(lookup)](const ScreenPoint& point) -> Reply {
        // Both commands write the same text.
        std::fprintf(stderr, "get_window_at_point called with x=%d, y=%d\n", point.x, point.y);
        return lookup(point);
    };
}

}  // namespace tarn::app
