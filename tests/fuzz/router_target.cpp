// The command router's argument decoding, for every command, with arguments a page could send.
#include "app/command_router.h"
#include "base/json.h"
#include "fuzz_target.h"

namespace tarn::fuzz {
namespace {

using app::CommandRouter;
using app::Invocation;
using app::Reply;

// Every command the router knows, and one it does not.
const std::vector<std::string_view>& commands() {
    static const std::vector<std::string_view> names = [] {
        auto all = CommandRouter::command_names();
        all.push_back("no_such_command");
        return all;
    }();
    return names;
}

// Runs selection starts at once, so every answer is in before the case ends.
class InlineRuntime final : public host::TaskRuntime {
  public:
    void spawn(std::function<void()> task) override { task(); }
};

// The input is "<command index byte><flags byte><argument JSON>".
void run(const std::string& input) {
    if (input.size() < 2) return;
    const std::string_view command =
        commands()[static_cast<uint8_t>(input[0]) % commands().size()];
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
    for (size_t i = 0; i < commands().size(); ++i) {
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
