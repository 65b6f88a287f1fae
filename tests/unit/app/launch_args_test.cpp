#include "app/launch_args.h"

#include <gtest/gtest.h>

namespace tarn::app {
namespace {

using Args = std::vector<std::string>;

TEST(LaunchArgs, CaptureModeIsTheFirstExactRequest) {
    struct Case {
        Args args;
        std::optional<std::string> mode;
    };
    const Case cases[] = {
        {{"/usr/bin/tarn-screenshot", "--capture=window"}, "window"},
        {{"tarn", "--capture=fullscreen"}, "fullscreen"},
        {{"tarn", "--capture=scrolling"}, "scrolling"},
        {{"tarn", "--capture=monitor", "--capture=region"}, "monitor"},
        {{"--capture=region"}, "region"},  // the program path takes part like any argument
        {{"tarn", "--capture=Region"}, std::nullopt},
        {{"tarn", "--capture=regions"}, std::nullopt},
        {{"tarn", "--capture="}, std::nullopt},
        {{"tarn", " --capture=region"}, std::nullopt},
        {{"tarn", "--capture", "region"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capture_mode_from_args(c.args), c.mode) << ::testing::PrintToString(c.args);
    }
}

TEST(LaunchArgs, StartupMustMatchExactly) {
    EXPECT_TRUE(launched_at_login({"tarn", "--startup"}));
    EXPECT_TRUE(launched_at_login({"tarn", "--capture=region", "--startup"}));
    EXPECT_FALSE(launched_at_login({"tarn", "--startup=1"}));
    EXPECT_FALSE(launched_at_login({"tarn", "--Startup"}));
    EXPECT_FALSE(launched_at_login({"tarn"}));
}

}  // namespace
}  // namespace tarn::app
