/*
 * Checks that apply_launch_at_login brings the registration to the wanted state, using a fake that
 * records its calls and can fail on demand. The state is read first, and enable or disable follows
 * only when it differs from the wanted one. A change writes one line to stderr; a failure writes
 * nothing there and comes back in the returned status.
 */
#include "app/launch_at_login.h"

#include <gtest/gtest.h>

#include "app/fake_login_items.h"

namespace tarn::app {
namespace {

using testing::FakeLoginItems;

TEST(LaunchAtLoginTest, ChangesTheRegistrationOnlyWhenItDiffers) {
    struct Case {
        bool enabled;
        bool wanted;
        std::vector<std::string> calls;
        std::string output;
    };
    const Case cases[] = {
        {true, true, {"is_enabled"}, ""},
        {false, true, {"is_enabled", "enable"}, "[startup] launch at login enabled\n"},
        {true, false, {"is_enabled", "disable"}, "[startup] launch at login disabled\n"},
        {false, false, {"is_enabled"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "enabled=" << c.enabled << " wanted=" << c.wanted);
        FakeLoginItems items;
        // Set directly rather than through enable(), which would add an entry to the recorded
        // calls.
        items.enabled = c.enabled;
        ::testing::internal::CaptureStderr();
        const Status applied = apply_launch_at_login(items, c.wanted);
        // Reading the captured text also ends the capture, so failures reported below reach the
        // real stderr.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.output);
        EXPECT_TRUE(applied.ok()) << applied.error();
        EXPECT_EQ(items.enabled, c.wanted);
        EXPECT_EQ(items.calls, c.calls);
    }
}

TEST(LaunchAtLoginTest, FailuresNameTheStepAndChangeNothingElse) {
    struct Case {
        const char* name;
        bool enabled;
        bool wanted;
        // A pointer to member lets each row choose which operation of the fake fails.
        std::string FakeLoginItems::*error;
        std::vector<std::string> calls;
        std::string text;
    };
    const Case cases[] = {
        {"query",
         false,
         true,
         &FakeLoginItems::query_error,
         {"is_enabled"},
         "Failed to read launch-at-login state: boom"},
        {"enable",
         false,
         true,
         &FakeLoginItems::enable_error,
         {"is_enabled", "enable"},
         "Failed to enable launch at login: boom"},
        {"disable",
         true,
         false,
         &FakeLoginItems::disable_error,
         {"is_enabled", "disable"},
         "Failed to disable launch at login: boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLoginItems items;
        items.enabled = c.enabled;
        // The member access binds first, so this reads as items.*(c.error). Any text that isn't
        // empty makes that operation fail.
        items.*c.error = "boom";
        ::testing::internal::CaptureStderr();
        const Status applied = apply_launch_at_login(items, c.wanted);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        // Stops the test here, since the error text below is only meaningful for a failed status.
        ASSERT_FALSE(applied.ok());
        EXPECT_EQ(applied.error(), c.text);
        // The fake returns its error before it stores the new value, so the flag must still hold
        // the starting state.
        EXPECT_EQ(items.enabled, c.enabled);
        EXPECT_EQ(items.calls, c.calls);
    }
}

}  // namespace
}  // namespace tarn::app
