/*
 * Presses real keys with xdotool and checks which global shortcut handlers run, how often and on
 * which thread. The fixture's recorder() appends a Delivery for each call, and tests pump the main
 * loop until the expected number has arrived before comparing the whole list. OtherClient is a
 * second X connection that competes for the same key grabs, which shows from outside whether the
 * shortcuts hold them. The tests share one X server, so grabs and lock keys have to be put back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/gtk/gtk_host.h"
#include "host/x11/x11_global_shortcuts.h"
#include "loop_pump.h"
#include "platform/x11/xlib.h"
#include "shortcuts/parse_shortcut.h"

namespace tarn::testing {
namespace {

using ::testing::ElementsAre;

// One handler call. A full press gives two of these, pressed and then released.
struct Delivery {
    host::KeyState state;
    bool on_main_thread;
    bool operator==(const Delivery&) const = default;
};

const host::Shortcut kCtrlShiftA{host::kControl | host::kShift, "a"};
const Delivery kPressedOnMain{host::KeyState::pressed, true};
const Delivery kReleasedOnMain{host::KeyState::released, true};

// Global because an Xlib error handler is a plain function pointer: the lambda in grab() cannot
// capture anything to count into.
int other_client_errors = 0;

// Another X client that holds a key combination, as a second application would.
class OtherClient {
  public:
    OtherClient() : display_(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    // False when the server refused the grab.
    bool grab(KeySym keysym, unsigned modifiers) {
        other_client_errors = 0;
        auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) {
            ++other_client_errors;
            return 0;
        });
        // Sends a request without waiting for an answer; if another client holds the combination,
        // the server replies later with a BadAccess error.
        XGrabKey(display_, XKeysymToKeycode(display_, keysym), modifiers,
                 DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
        // Brings any such error in while the counting handler is installed. Without it the error
        // could reach the previous handler, and the count would still be 0 on return.
        XSync(display_, False);
        XSetErrorHandler(previous);
        return other_client_errors == 0;
    }
    Display* display() const { return display_; }

  private:
    Display* display_;
};

class X11ShortcutsTest : public ::testing::Test {
  protected:
    host::ShortcutHandler recorder() {
        // The thread is asked for inside the handler, so it records where the handler ran and not
        // where it was registered.
        return [this](const host::Shortcut&, host::KeyState state) {
            deliveries.push_back({state, host.is_main_thread()});
        };
    }

    // A failed ASSERT in this helper leaves the helper alone; the calling test carries on to its
    // next statement.
    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        const ProcessResult run = run_pumping(args);
        ASSERT_TRUE(run.exited && run.exit_code == 0) << "xdotool failed";
    }

    // Waits until the release of the last press has reached the main loop.
    void pump_until_deliveries(size_t count) {
        // Stops at the count or beyond it, and the ElementsAre that follows in the tests rejects a
        // surplus that has arrived by then.
        ASSERT_TRUE(pump_until([&] { return deliveries.size() >= count; }))
            << "only " << deliveries.size() << " deliveries";
    }

    // Declared before shortcuts, which is built from it, and therefore destroyed after it.
    host::gtk::GtkHost host{host::gtk::HostOptions{}};
    host::x11::X11GlobalShortcuts shortcuts{host};
    std::vector<Delivery> deliveries;
};

TEST_F(X11ShortcutsTest, APressRunsTheHandlerOnceOnTheMainLoop) {
    ASSERT_TRUE(shortcuts.register_shortcut(kCtrlShiftA, recorder()));
    EXPECT_TRUE(shortcuts.is_registered(kCtrlShiftA));
    EXPECT_FALSE(shortcuts.is_registered({host::kControl, "a"}));

    xdotool({"key", "ctrl+shift+a"});
    pump_until_deliveries(2);
    EXPECT_THAT(deliveries, ElementsAre(kPressedOnMain, kReleasedOnMain));

    // Only the exact combination counts; ctrl+shift+b marks the end of the sequence.
    deliveries.clear();
    // A separate list, so the marker's own press and release do not show up in deliveries.
    std::vector<std::string> keys;
    ASSERT_TRUE(shortcuts.register_shortcut(
        {host::kControl | host::kShift, "b"},
        [&](const host::Shortcut& shortcut, host::KeyState) { keys.push_back(shortcut.key); }));
    // Three near misses: shift missing, alt added, ctrl missing. The marker comes last, so once
    // its two calls are in, the earlier keys have been dealt with and an empty deliveries means
    // they were ignored.
    xdotool({"key", "ctrl+a", "key", "ctrl+alt+shift+a", "key", "shift+a", "key", "ctrl+shift+b"});
    ASSERT_TRUE(pump_until([&] { return keys.size() == 2; }));
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(X11ShortcutsTest, AHeldKeyActsOnceThroughItsRepeats) {
    ASSERT_TRUE(shortcuts.register_shortcut(kCtrlShiftA, recorder()));
    // Longer than the server's auto-repeat delay, so the key repeats while it is down.
    xdotool({"keydown", "ctrl+shift+a", "sleep", "1.5", "keyup", "ctrl+shift+a"});
    pump_until_deliveries(2);
    // Repeats reach X clients as further key events; exactly one press and one release shows that
    // they were folded into one.
    EXPECT_THAT(deliveries, ElementsAre(kPressedOnMain, kReleasedOnMain));
}

TEST_F(X11ShortcutsTest, TheCombinationWorksWithCapsLockAndNumLockOn) {
    ASSERT_TRUE(shortcuts.register_shortcut(kCtrlShiftA, recorder()));
    // Both locks set bits in the modifier state, and an X key grab matches that state exactly, so
    // a grab for ctrl+shift alone would miss this press.
    xdotool({"key", "Caps_Lock", "key", "Num_Lock", "key", "ctrl+shift+a"});
    pump_until_deliveries(2);
    // Lock state belongs to the server and would carry over into later tests, so both are switched
    // back before the result is compared.
    xdotool({"key", "Caps_Lock", "key", "Num_Lock"});
    EXPECT_THAT(deliveries, ElementsAre(kPressedOnMain, kReleasedOnMain));
}

// The texts the settings page stores for the Windows key and for "+", parsed as the hotkey
// registration parses them, take the keys a user presses for them.
TEST_F(X11ShortcutsTest, SuperAndPlusBindingsAsStoredTakeTheirKeys) {
    std::vector<std::string> fired;
    const char* const texts[] = {"super+s", "shift+super+s", "ctrl+shift+plus", "ctrl+alt+="};
    for (const char* text : texts) {
        auto parsed = shortcuts::parse_shortcut(text);
        ASSERT_TRUE(parsed) << text << ": " << parsed.error();
        // text is captured by value because the loop variable changes with each round; fired
        // outlives the handlers' use in this test and is taken by reference.
        ASSERT_TRUE(shortcuts.register_shortcut(*parsed, [&fired, text](const host::Shortcut&,
                                                                        host::KeyState state) {
            if (state == host::KeyState::pressed) fired.emplace_back(text);
        })) << text;
    }
    // "+" is the shifted "=" key on this keyboard.
    xdotool({"key", "super+s", "key", "shift+super+s", "key", "ctrl+shift+equal", "key",
             "ctrl+alt+equal"});
    ASSERT_TRUE(pump_until([&] { return fired.size() >= 4; })) << fired.size();
    EXPECT_THAT(fired, ElementsAre("super+s", "shift+super+s", "ctrl+shift+plus", "ctrl+alt+="));
}

TEST_F(X11ShortcutsTest, ACombinationHeldByAnotherClientIsRefusedUntilReleased) {
    // On the heap so that the test can close this client's connection midway, which makes the
    // server drop its grabs.
    auto other = std::make_unique<OtherClient>();
    ASSERT_NE(other->display(), nullptr);
    ASSERT_TRUE(other->grab(XK_b, ControlMask | ShiftMask));

    const host::Shortcut ctrl_shift_b{host::kControl | host::kShift, "b"};
    auto refused = shortcuts.register_shortcut(ctrl_shift_b, recorder());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Key combination ctrl+shift+b is already grabbed by another application");
    EXPECT_FALSE(shortcuts.is_registered(ctrl_shift_b));
    // Other combinations are not affected.
    EXPECT_TRUE(shortcuts.register_shortcut(kCtrlShiftA, recorder()));

    other.reset();
    ASSERT_TRUE(shortcuts.register_shortcut(ctrl_shift_b, recorder()));
    xdotool({"key", "ctrl+shift+b"});
    pump_until_deliveries(2);
    EXPECT_THAT(deliveries, ElementsAre(kPressedOnMain, kReleasedOnMain));
}

TEST_F(X11ShortcutsTest, UnregisteringReleasesTheKeysForOthers) {
    ASSERT_TRUE(shortcuts.register_shortcut(kCtrlShiftA, recorder()));
    ASSERT_TRUE(shortcuts.unregister_all());
    EXPECT_FALSE(shortcuts.is_registered(kCtrlShiftA));

    OtherClient other;
    // The server refuses a second client's grab on a held combination, so success here proves that
    // unregistering really gave the keys back.
    EXPECT_TRUE(other.grab(XK_a, ControlMask | ShiftMask));
}

TEST_F(X11ShortcutsTest, APauseLeavesTheKeysToOthersUntilResumed) {
    ASSERT_TRUE(shortcuts.register_shortcut(kCtrlShiftA, recorder()));
    ASSERT_TRUE(shortcuts.set_paused(true));
    // Registration is the record of the shortcut, not the grab: it stays true during a pause
    // although the keys are free.
    EXPECT_TRUE(shortcuts.is_registered(kCtrlShiftA));
    // Made while paused: recorded now, its keys taken on resume.
    const host::Shortcut ctrl_shift_b{host::kControl | host::kShift, "b"};
    ASSERT_TRUE(shortcuts.register_shortcut(ctrl_shift_b, recorder()));
    {
        // Nobody holds the keys: another client (the focused window, in effect) gets them.
        OtherClient other;
        EXPECT_TRUE(other.grab(XK_a, ControlMask | ShiftMask));
        EXPECT_TRUE(other.grab(XK_b, ControlMask | ShiftMask));
        // Let go before the resume, and known to the server to be let go: closing the
        // connection alone reaches it some time later.
        XUngrabKey(other.display(), AnyKey, AnyModifier, DefaultRootWindow(other.display()));
        XSync(other.display(), False);
    }
    ASSERT_TRUE(shortcuts.set_paused(false));
    xdotool({"key", "ctrl+shift+a", "key", "ctrl+shift+b"});
    // Two combinations, each with a press and a release.
    pump_until_deliveries(4);
    EXPECT_THAT(deliveries,
                ElementsAre(kPressedOnMain, kReleasedOnMain, kPressedOnMain, kReleasedOnMain));
}

TEST_F(X11ShortcutsTest, ACombinationTakenDuringAPauseIsGivenUpOnResume) {
    ASSERT_TRUE(shortcuts.register_shortcut(kCtrlShiftA, recorder()));
    ASSERT_TRUE(shortcuts.set_paused(true));
    OtherClient other;
    ASSERT_TRUE(other.grab(XK_a, ControlMask | ShiftMask));
    // Resuming takes the grabs again, so this is where a combination lost in the meantime is
    // reported; the shortcut is then dropped from the record as well.
    auto resumed = shortcuts.set_paused(false);
    ASSERT_FALSE(resumed);
    EXPECT_EQ(resumed.error(),
              "Key combination ctrl+shift+a is already grabbed by another application");
    EXPECT_FALSE(shortcuts.is_registered(kCtrlShiftA));
}

TEST_F(X11ShortcutsTest, RegistrationNeverWaitsForTheMainThread) {
    // The main thread is blocked in join() and runs no loop while the other thread registers.
    Status registered = fail("not run");
    Status cleared = fail("not run");
    std::thread other([&] {
        registered = shortcuts.register_shortcut(kCtrlShiftA, recorder());
        cleared = shortcuts.unregister_all();
    });
    other.join();
    EXPECT_TRUE(registered) << registered.error();
    EXPECT_TRUE(cleared) << cleared.error();
}

// Without the fixture, because the shortcuts here are pointed at a display that cannot be opened.
TEST(X11ShortcutsWithoutDisplay, EveryRegistrationGivesTheReason) {
    host::gtk::GtkHost host{host::gtk::HostOptions{}};
    host::x11::X11GlobalShortcuts shortcuts{host, ":9999"};
    auto registered = shortcuts.register_shortcut(kCtrlShiftA, {});
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error(), "Cannot open X display ':9999'");
    // With nothing registered there is nothing to undo, so clearing succeeds even without a
    // display.
    EXPECT_TRUE(shortcuts.unregister_all());
}

}  // namespace
}  // namespace tarn::testing
