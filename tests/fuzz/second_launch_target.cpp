// The message a second launch sends the running program.
#include "fuzz_target.h"
#include "platform/linux/single_instance.h"

namespace tarn::fuzz {
namespace {

void run(const std::string& input) {
    auto launch = platform::linux_desktop::decode_second_launch(input);
    if (!launch) {
        require(!launch.error().empty(), "errors have a text");
        return;
    }
    // What was understood survives being sent again.
    const std::string again = platform::linux_desktop::encode_second_launch(*launch);
    auto round_trip = platform::linux_desktop::decode_second_launch(again);
    require(round_trip.ok(), "an encoded launch decodes");
    require(round_trip->args == launch->args, "arguments survive a round trip");
    require(round_trip->working_directory == launch->working_directory,
            "the working folder survives a round trip");
}

std::vector<std::string> seeds() {
    // Besides a usual message, these cover empty values, arguments that are not strings with no
    // cwd at all, and a surrogate pair beside an escaped backslash and raw UTF-8.
    return {
        R"({"args":["tarn-screenshot","--capture","region"],"cwd":"/home/u"})",
        R"({"args":[],"cwd":""})",
        R"({"args":["a",5,null,{"x":[1]}]})",
        R"({"args":["\u00fc\ud83d\ude00","\\"],"cwd":"/tmp/ü"})",
    };
}

}  // namespace

FuzzTarget second_launch_target() {
    return {"second-launch", seeds(), true, run};
}

}  // namespace tarn::fuzz
