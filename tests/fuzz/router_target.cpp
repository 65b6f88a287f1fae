// The command router's argument decoding, for every command, with arguments a page could send.
#include "app/command_router.h"
#include "base/json.h"
#include "fuzz_target.h"

namespace tarn::fuzz {
namespace {

using app::CommandRouter;
using app::Invocation;
using app::Reply;

constexpr std::string_view kCommands[] = {"quit_app",
                                          "get_windows",
                                          "get_app_info",
                                          "get_monitors",
                                          "get_settings",
                                          "save_settings",
                                          "capture_screen",
                                          "capture_region",
                                          "capture_window",
                                          "capture_monitor",
                                          "auto_save_image",
                                          "get_overlay_mode",
                                          "scrolling_capture",
                                          "select_save_folder",
                                          "open_region_overlay",
                                          "get_window_at_point",
                                          "overlay_window_ready",
                                          "capture_region_to_app",
                                          "close_overlay_windows",
                                          "get_elements_at_point",
                                          "get_overlay_screenshot",
                                          "start_region_selection",
                                          "record_diagnostic_event",
                                          "get_support_diagnostics",
                                          "get_overlay_window_info",
                                          "write_image_to_clipboard",
                                          "start_scrolling_selection",
                                          "register_global_shortcuts",
                                          "take_initial_capture_mode",
                                          "get_scroll_window_at_point",
                                          "close_main_window_to_background",
                                          "start_macos_region_drag_tracking",
                                          "set_overlay_hover_detection_paused",
                                          "no_such_command"};

// Runs selection starts at once, so every answer is in before the case ends.
class InlineRuntime final : public host::TaskRuntime {
  public:
    void spawn(std::function<void()> task) override { task(); }
};

// The input is "<command index byte><flags byte><argument JSON>".
void run(const std::string& input) {
    if (input.size() < 2) return;
    const std::string_view command =
        kCommands[static_cast<uint8_t>(input[0]) % std::size(kCommands)];
    auto args = base::parse_json(std::string_view(input).substr(2));
    if (!args) {
        require(args.error().starts_with("Invalid JSON: "), "parse error has its usual form");
        return;
    }
    InlineRuntime runtime;
    CommandRouter router({}, runtime);
    int answers = 0;
    Invocation invocation{std::string(command), std::move(args).value(), (input[1] & 1) != 0,
                          "main", [&](Reply reply) {
                              ++answers;
                              require(reply.ok() || !reply.error().empty(), "errors have a text");
                          }};
    const bool known = router.dispatch_command(std::move(invocation));
    require(known == CommandRouter::is_command(command), "dispatch agrees with is_command");
    require(answers == (known ? 1 : 0), "a known command is answered exactly once");
}

std::vector<std::string> seeds() {
    const char* args[] = {
        R"({})",
        R"({"mode":"region","copyToCb":true,"restoreWindow":false})",
        R"({"x":-5,"y":7,"width":800,"height":600,"copyToCb":false})",
        R"({"windowId":4294967295})",
        R"({"monitorId":18446744073709551615})",
        R"({"bytes":{"$tarnBytes":"iVBORw0KGgo="},"dir":"/tmp","fileStem":"s","format":"png","quality":90})",
        R"({"sourcePath":"/tmp/a.png","dir":"/tmp","fileStem":"s","format":"jpeg","quality":0})",
        R"({"settings":{"minimizeToTray":false,"captureHotkeys":{"region":["ctrl+a"]}}})",
        R"({"windowClickMode":true})",
        R"({"event":"capture_failed"})",
        R"({"data":{"$tarnBytes":"AAH/"}})",
        R"({"paused":true,"x":1.5,"y":null})",
    };
    // Every command with two of the argument shapes.
    std::vector<std::string> out;
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        for (size_t pick : {i, i * 5 + 3}) {
            out.push_back(std::string{static_cast<char>(i), static_cast<char>(pick)} +
                          args[pick % std::size(args)]);
        }
    }
    return out;
}

}  // namespace

FuzzTarget router_target() {
    return {"router", seeds(), true, run};
}

}  // namespace tarn::fuzz
