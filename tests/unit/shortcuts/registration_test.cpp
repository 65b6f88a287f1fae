/*
 * Runs registration passes against a fake service and checks their answers, the calls the service
 * recorded, the log and the failure record. A pass reads the hotkeys, parses each text, binds the
 * combinations not yet bound, and sorts the outcome into active, restored and failed. An additive
 * pass keeps earlier bindings, while a refresh removes them first. The fixture's state carries
 * over from one pass to the next within a test, so the order of calls there matters.
 */
#include "shortcuts/registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shortcuts/registration_fixture.h"

namespace tarn::shortcuts {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A label is the hotkey's text with its mode in parentheses. The order is that of the modes, and
// within a mode that of its texts, and the tests compare it exactly.
const std::vector<std::string> kDefaultLabels = {
    "printscreen (fullscreen)", "ctrl+shift+f (fullscreen)", "ctrl+shift+m (monitor)",
    "ctrl+shift+a (region)",    "ctrl+alt+a (region)",       "alt+printscreen (window)",
    "ctrl+shift+w (window)",    "ctrl+shift+s (scrolling)"};

class RegistrationTest : public ::testing::Test, public testing::RegistrationFixture {};

TEST_F(RegistrationTest, DefaultsBindEightLabelsInPassOrder) {
    auto registration = register_capture_shortcuts(context());
    ASSERT_TRUE(registration) << registration.error();
    EXPECT_EQ(registration->active, kDefaultLabels);
    // Nothing was bound before this first pass, so everything active is also newly bound.
    EXPECT_EQ(registration->restored, kDefaultLabels);
    EXPECT_THAT(registration->failures, IsEmpty());
    EXPECT_EQ(shortcut_summary(*registration),
              "Active global shortcuts: printscreen (fullscreen), ctrl+shift+f (fullscreen), "
              "ctrl+shift+m (monitor), ctrl+shift+a (region), ctrl+alt+a (region), "
              "alt+printscreen (window), ctrl+shift+w (window), ctrl+shift+s (scrolling)");

    // Each combination runs its own mode's handler.
    ASSERT_TRUE(service.press("ctrl+shift+m"));
    ASSERT_TRUE(service.press("alt+printscreen"));
    // The fixture's handlers record the word at their own index, so a handler paired with the
    // wrong mode would show up here.
    EXPECT_THAT(ran, ElementsAre("monitor", "window"));
}

TEST_F(RegistrationTest, AdditivePassKeepsWhatIsBoundAndRefreshBindsEverythingAgain) {
    ASSERT_TRUE(register_shortcuts_guarded(context()));

    auto again = register_shortcuts_guarded(context());
    ASSERT_TRUE(again);
    // Combinations bound earlier still count as active. `restored` holds just what this pass
    // bound, which is nothing, and the service's count stays at the first pass's 8.
    EXPECT_EQ(again->active, kDefaultLabels);
    EXPECT_THAT(again->restored, IsEmpty());
    EXPECT_EQ(service.removals, 0);
    EXPECT_EQ(service.registrations.size(), 8u);

    auto summary = refresh_global_shortcuts(context());
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(service.removals, 1);
    // The 8 of the first pass plus 8 bound again after the removal.
    EXPECT_EQ(service.registrations.size(), 16u);
    // This is the whole log, so the two additive passes before the refresh wrote nothing to it.
    EXPECT_THAT(log, ElementsAre("out: Refreshing global shortcuts from saved settings...",
                                 "out: " + *summary));
    EXPECT_EQ(loads, 3);  // the settings are read on every pass
}

TEST_F(RegistrationTest, ParseAndBindFailuresAreListedWhileTheRestBinds) {
    // Each mode shows a different case: an unknown key beside a good one, a combination held
    // elsewhere, a blank text, two aliases, and a second main key.
    hotkeys.fullscreen = {"printscreen", "ctrl+foo"};
    hotkeys.monitor = {"ctrl+shift+m"};
    hotkeys.region = {"   "};
    hotkeys.window = {"command+shift+x", "option+a"};
    hotkeys.scrolling = {"ctrl+shift+s+q"};
    // The fake looks up refusals by the canonical text and hands back this message as the bind
    // error.
    service.held_elsewhere["ctrl+shift+m"] =
        "Key combination ctrl+shift+m is already grabbed by another application";

    auto registration = register_capture_shortcuts(context());
    ASSERT_TRUE(registration) << registration.error();
    EXPECT_THAT(registration->active, ElementsAre("printscreen (fullscreen)",
                                                  "command+shift+x (window)", "option+a (window)"));
    EXPECT_EQ(registration->restored, registration->active);
    // A parse failure reads "mode: error", since the message quotes the text where there is one. A
    // bind failure reads "mode (text): error".
    EXPECT_THAT(
        registration->failures,
        ElementsAre("fullscreen: Invalid shortcut 'ctrl+foo': unknown key 'foo'",
                    "monitor (ctrl+shift+m): Key combination ctrl+shift+m is already grabbed "
                    "by another application",
                    "region: Shortcut is empty",
                    "scrolling: Invalid shortcut 'ctrl+shift+s+q': unexpected 'q' after the main "
                    "key 's'"));
    // Registered as the combinations they denote, reported under their own texts.
    EXPECT_THAT(service.registered_texts(), ElementsAre("printscreen", "alt+a", "shift+super+x"));
    // Active labels are joined with commas and failures with " | ", because a failure message may
    // contain commas or colons of its own.
    EXPECT_EQ(shortcut_summary(*registration),
              "Active global shortcuts: printscreen (fullscreen), command+shift+x (window), "
              "option+a (window). Failed: fullscreen: Invalid shortcut 'ctrl+foo': unknown key "
              "'foo' | monitor (ctrl+shift+m): Key combination ctrl+shift+m is already grabbed by "
              "another application | region: Shortcut is empty | scrolling: Invalid shortcut "
              "'ctrl+shift+s+q': unexpected 'q' after the main key 's'");
}

TEST_F(RegistrationTest, TheFirstTextOfACombinationBindsItAndLaterOnesReportIt) {
    hotkeys.monitor = {"ctrl+shift+m"};
    // Both texts parse to ctrl+shift+a, and scrolling below repeats monitor's combination. That
    // makes eight texts for six combinations.
    hotkeys.region = {"ctrl+shift+a", "shift+control+a"};
    hotkeys.scrolling = {"ctrl+shift+m"};

    auto registration = register_capture_shortcuts(context());
    ASSERT_TRUE(registration);
    EXPECT_THAT(registration->active,
                ElementsAre("printscreen (fullscreen)", "ctrl+shift+f (fullscreen)",
                            "ctrl+shift+m (monitor)", "ctrl+shift+a (region)",
                            "shift+control+a (region)", "alt+printscreen (window)",
                            "ctrl+shift+w (window)", "ctrl+shift+m (scrolling)"));
    // The second region text and the scrolling text are missing here: their combinations were
    // already bound when their turn came.
    EXPECT_THAT(registration->restored,
                ElementsAre("printscreen (fullscreen)", "ctrl+shift+f (fullscreen)",
                            "ctrl+shift+m (monitor)", "ctrl+shift+a (region)",
                            "alt+printscreen (window)", "ctrl+shift+w (window)"));
    EXPECT_THAT(registration->failures, IsEmpty());
    // Two for fullscreen, one for monitor, one for region and two for window. The two repeats
    // never reach the service.
    EXPECT_EQ(service.registrations.size(), 6u);

    ASSERT_TRUE(service.press("ctrl+shift+m"));
    // The first mode to bind a combination keeps it. Scrolling is reported as active, yet the key
    // runs monitor's handler.
    EXPECT_THAT(ran, ElementsAre("monitor"));
}

TEST_F(RegistrationTest, APassWithNothingActiveFailsWithEveryError) {
    // Binds the eight defaults so that the passes below have something to keep or to remove.
    ASSERT_TRUE(register_capture_shortcuts(context()));
    // One text per mode in the order fullscreen, monitor, region, window, scrolling, and each
    // fails for a different reason.
    hotkeys = {{"ctrl+nope"}, {"ctrl+"}, {"shift"}, {"x+y"}, {"ctrl+shift+z"}};
    service.held_elsewhere["ctrl+shift+z"] = "taken";
    const std::string expected =
        "No global shortcuts are active. Errors: fullscreen: Invalid shortcut 'ctrl+nope': "
        "unknown key 'nope' | monitor: Invalid shortcut 'ctrl+': empty key name | region: "
        "Invalid shortcut 'shift': no main key after the modifiers | window: Invalid shortcut "
        "'x+y': unexpected 'y' after the main key 'x' | scrolling (ctrl+shift+z): taken";

    auto additive = register_shortcuts_guarded(context());
    // The pass fails although eight older bindings are still in place: what counts is whether any
    // of the texts it just read is active.
    ASSERT_FALSE(additive);
    EXPECT_EQ(additive.error(), expected);
    EXPECT_EQ(service.handlers.size(), 8u);  // an additive pass removes nothing

    auto refresh = refresh_global_shortcuts(context());
    ASSERT_FALSE(refresh);
    EXPECT_EQ(refresh.error(), expected);
    // A refresh removes before it binds, so when no new text can be bound, nothing is left.
    EXPECT_THAT(service.handlers, IsEmpty());
    // The error goes to the caller and is not logged; the refresh leaves just its opening line.
    EXPECT_THAT(log, ElementsAre("out: Refreshing global shortcuts from saved settings..."));
}

TEST_F(RegistrationTest, EveryPassLeavesItsFailuresForTheSettingsPage) {
    hotkeys.fullscreen = {"printscreen", "ctrl+foo"};
    // Both refusals come from the same map with different messages. The one saying "already
    // grabbed" is recorded as in_use, the other as other.
    service.held_elsewhere["printscreen"] =
        "Key combination printscreen is already grabbed by another application";
    service.held_elsewhere["ctrl+shift+m"] = "Key combination ctrl+shift+m has no key";
    // Three texts fail, but the pass succeeds because the remaining ones bind.
    ASSERT_TRUE(register_shortcuts_guarded(context()));
    EXPECT_EQ(failures.latest(),
              (std::vector<FailedShortcut>{
                  {"fullscreen", "printscreen", FailureReason::in_use,
                   "Key combination printscreen is already grabbed by another application"},
                  {"fullscreen", "ctrl+foo", FailureReason::invalid,
                   "Invalid shortcut 'ctrl+foo': unknown key 'foo'"},
                  {"monitor", "ctrl+shift+m", FailureReason::other,
                   "Key combination ctrl+shift+m has no key"}}));
    // Parsing the literal and dumping it again removes its line breaks and indentation, so the two
    // strings can be compared.
    EXPECT_EQ(*get_global_shortcut_failures(failures), base::Json::parse(R"([
                {"error": "Key combination printscreen is already grabbed by another application",
                 "mode": "fullscreen", "reason": "in_use", "shortcut": "printscreen"},
                {"error": "Invalid shortcut 'ctrl+foo': unknown key 'foo'", "mode": "fullscreen",
                 "reason": "invalid", "shortcut": "ctrl+foo"},
                {"error": "Key combination ctrl+shift+m has no key", "mode": "monitor",
                 "reason": "other", "shortcut": "ctrl+shift+m"}])")
                                                           .dump());

    // The window manager lets go: the watchdog's next pass binds it and the mark goes.
    service.held_elsewhere.clear();
    hotkeys = app::default_capture_hotkeys();
    ASSERT_TRUE(register_shortcuts_guarded(context()));
    // A pass replaces the record instead of adding to it, so the three earlier failures are gone.
    EXPECT_THAT(failures.latest(), IsEmpty());
    EXPECT_EQ(*get_global_shortcut_failures(failures), "[]");

    // A pass with nothing active still says why for each.
    hotkeys = {{"ctrl+nope"}, {"ctrl+nope"}, {"ctrl+nope"}, {"ctrl+nope"}, {"ctrl+nope"}};
    ASSERT_FALSE(refresh_global_shortcuts(context()));
    // The same bad text in five modes gives five entries, one per mode.
    EXPECT_EQ(failures.latest().size(), 5u);
}

TEST_F(RegistrationTest, AFailedRemovalBindsNothingAnew) {
    ASSERT_TRUE(register_capture_shortcuts(context()));
    service.removal_error = "server gone";
    // Empties the recorded calls, so that an entry found below could only come from the refresh.
    service.registrations.clear();

    auto refresh = refresh_global_shortcuts(context());
    ASSERT_FALSE(refresh);
    EXPECT_EQ(refresh.error(), "Failed to clear existing shortcuts: server gone");
    EXPECT_THAT(service.registrations, IsEmpty());
    // The removal failed, so the eight earlier handlers are still there.
    EXPECT_EQ(service.handlers.size(), 8u);
}

TEST_F(RegistrationTest, APoisonedLockRefusesEveryPass) {
    {
        // The inner block releases the guard before the passes ask for the lock; the poisoned
        // state outlives it.
        auto guard = lock.lock();
        ASSERT_TRUE(guard);
        guard->poison();
    }
    auto additive = register_shortcuts_guarded(context());
    ASSERT_FALSE(additive);
    EXPECT_EQ(additive.error(), "Global shortcut registration lock is unavailable");

    auto refresh = register_global_shortcuts(context());
    ASSERT_FALSE(refresh);
    EXPECT_EQ(refresh.error(), "Global shortcut registration lock is unavailable");
    EXPECT_EQ(service.removals, 0);
    EXPECT_THAT(service.registrations, IsEmpty());
    // The lock is taken before the settings are read, so a refused pass does not even load them.
    EXPECT_EQ(loads, 0);
}

TEST_F(RegistrationTest, TheCommandAnswersTheSummaryAsAJsonString) {
    hotkeys = {{"printscreen"}, {"ctrl+"}, {"ctrl+shift+a"}, {"ctrl+shift+w"}, {"ctrl+shift+s"}};
    auto reply = register_global_shortcuts(context());
    ASSERT_TRUE(reply) << reply.error();
    // The reply is a JSON string with quotes and escapes, so it is parsed before it is compared
    // with the plain summary.
    EXPECT_EQ(base::Json::parse(*reply),
              "Active global shortcuts: printscreen (fullscreen), ctrl+shift+a (region), "
              "ctrl+shift+w (window), ctrl+shift+s (scrolling). Failed: monitor: Invalid "
              "shortcut 'ctrl+': empty key name");
}

}  // namespace
}  // namespace tarn::shortcuts
