/*
 * Table-driven checks of how an argument list becomes a capture mode, a startup flag, a help or
 * version request, or an error text. Each table row pairs a list with its expected answer, and a
 * failing row prints its arguments. The functions differ on the first element:
 * capture_mode_from_args reads it like the rest, while info_request, capture_mode_error and
 * command_line_error pass over it as the program's path. The error functions give nullopt for an
 * acceptable line and otherwise a complete text ending in a newline.
 */
#include "app/launch_args.h"

#include <gtest/gtest.h>

#include "app/app_config.h"
#include "app/command_line_info.h"

namespace tarn::app {
namespace {

using Args = std::vector<std::string>;

// The match is case-sensitive and takes the whole argument, so "regions" and a leading space both
// fail. With two valid modes the earlier one wins: monitor, then region, gives monitor. A bad
// value gives nullopt just as a missing one does; only capture_mode_error tells the two apart.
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

// The flag counts after other arguments too, but "--startup=1" must not pass as a prefix match.
TEST(LaunchArgs, StartupMustMatchExactly) {
    EXPECT_TRUE(launched_at_login({"tarn", "--startup"}));
    EXPECT_TRUE(launched_at_login({"tarn", "--capture=region", "--startup"}));
    EXPECT_FALSE(launched_at_login({"tarn", "--startup=1"}));
    EXPECT_FALSE(launched_at_login({"tarn", "--Startup"}));
    EXPECT_FALSE(launched_at_login({"tarn"}));
}

// Whichever of the two requests stands first decides, even behind other arguments:
// "--capture=region", "--version", "--help" gives version. The empty list must give none, so
// skipping the program's path cannot assume that there is one.
TEST(LaunchArgs, HelpAndVersionAreAskedByTheirOwnArguments) {
    struct Case {
        Args args;
        InfoRequest request;
    };
    const Case cases[] = {
        {{"tarn", "--help"}, InfoRequest::help},
        {{"tarn", "-h"}, InfoRequest::help},
        {{"tarn", "--version"}, InfoRequest::version},
        {{"tarn", "--capture=region", "--version", "--help"}, InfoRequest::version},
        {{"tarn", "--help", "--version"}, InfoRequest::help},
        {{"--help"}, InfoRequest::none},  // the program's own path asks nothing
        {{"tarn", "--help=1"}, InfoRequest::none},
        {{"tarn", "--Version"}, InfoRequest::none},
        {{"tarn", "--capture=region"}, InfoRequest::none},
        {{}, InfoRequest::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(info_request(c.args), c.request) << ::testing::PrintToString(c.args);
    }
}

// A valid mode does not excuse a later bad one: region followed by x reports x.
TEST(LaunchArgs, AnUnknownCaptureModeIsAnErrorThatListsTheModes) {
    // The order of the modes is part of the expected text. It is spelled out again in the two
    // tests below, so a new mode has to be added in all three.
    const std::string modes = "; use one of fullscreen, monitor, region, window, scrolling\n";
    struct Case {
        Args args;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {{"tarn", "--capture=bogus"}, "tarn-screenshot: unknown capture mode \"bogus\"" + modes},
        {{"tarn", "--capture="}, "tarn-screenshot: unknown capture mode \"\"" + modes},
        {{"tarn", "--capture=Region"}, "tarn-screenshot: unknown capture mode \"Region\"" + modes},
        {{"tarn", "--capture=region", "--capture=x"},
         "tarn-screenshot: unknown capture mode \"x\"" + modes},
        {{"tarn", "--capture=region"}, std::nullopt},
        {{"tarn", "--startup", "--capture=scrolling"}, std::nullopt},
        {{"tarn"}, std::nullopt},
        {{"--capture=bogus"}, std::nullopt},  // the program's own path asks nothing
    };
    for (const auto& c : cases) {
        // The name in the message comes from the second parameter, not from the list, whose first
        // element here is "tarn".
        EXPECT_EQ(capture_mode_error(c.args, "tarn-screenshot"), c.error)
            << ::testing::PrintToString(c.args);
    }
}

// A leading dash makes an unknown option; anything else, the empty string included, is an
// unexpected argument. A bare "--capture" has its own text. A bad capture mode takes precedence
// over an unknown option before it, and its message comes without the usage.
TEST(LaunchArgs, AnArgumentTheProgramDoesNotTakeIsAnErrorFollowedByTheUsage) {
    const std::string usage = usage_text("tarn-screenshot");
    struct Case {
        Args args;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {{"tarn", "--bogus"}, "tarn-screenshot: unknown option \"--bogus\"\n" + usage},
        {{"tarn", "-v"}, "tarn-screenshot: unknown option \"-v\"\n" + usage},
        {{"tarn", "--capture"},
         "tarn-screenshot: --capture needs a mode, as --capture=MODE\n" + usage},
        {{"tarn", "foo.png"}, "tarn-screenshot: unexpected argument \"foo.png\"\n" + usage},
        {{"tarn", ""}, "tarn-screenshot: unexpected argument \"\"\n" + usage},
        {{"tarn", "--startup", "--Startup"},
         "tarn-screenshot: unknown option \"--Startup\"\n" + usage},
        {{"tarn", "--help=1"}, "tarn-screenshot: unknown option \"--help=1\"\n" + usage},
        // The capture mode's own error, wherever it stands.
        {{"tarn", "-v", "--capture=bogus"},
         "tarn-screenshot: unknown capture mode \"bogus\"; use one of fullscreen, monitor, region, "
         "window, scrolling\n"},
        {{"tarn", "--startup"}, std::nullopt},
        {{"tarn", "--capture=window", "--startup"}, std::nullopt},
        {{"tarn", "--help", "-h", "--version"}, std::nullopt},
        {{"tarn"}, std::nullopt},
        {{"--bogus"}, std::nullopt},  // the program's own path asks nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(command_line_error(c.args, "tarn-screenshot"), c.error)
            << ::testing::PrintToString(c.args);
    }
}

TEST(LaunchArgs, TheUsageNamesEveryCaptureModeTheProgramTakes) {
    const std::string usage = usage_text("tarn-screenshot");
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix.
    EXPECT_EQ(usage.rfind("Usage: tarn-screenshot [OPTION]\n", 0), 0u) << usage;
    EXPECT_NE(usage.find("fullscreen, monitor, region, window, scrolling\n"), std::string::npos)
        << usage;
    // Ties the constant to the parser: each listed mode must come back unchanged when passed as an
    // argument.
    for (std::string_view mode : kCaptureModes) {
        EXPECT_EQ(capture_mode_from_args({"tarn", "--capture=" + std::string(mode)}), mode);
    }
    EXPECT_EQ(version_text(), "Tarn Screenshot " + std::string(kVersion));
}

}  // namespace
}  // namespace tarn::app
