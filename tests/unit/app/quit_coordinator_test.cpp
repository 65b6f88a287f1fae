/*
 * Checks how QuitCoordinator ends the program: request_quit asks the main page to save, and the
 * quit callback then runs once, on the page's answer, on the loss of the main window or at the
 * time limit. Where the page cannot be asked, it runs at once. The fake main thread holds both
 * queued work and timers, so time passes only through advance and queued calls run only through
 * run_queued.
 */
#include "app/quit_coordinator.h"

#include <gtest/gtest.h>

#include "fakes/fake_host.h"
#include "fakes/fake_main_thread.h"

namespace tarn::app {
namespace {

using namespace std::chrono_literals;
using Emitted = std::vector<std::pair<std::string, base::Json>>;

// The request goes to the main window alone, hence the "main:" prefix, and carries no payload.
const Emitted kAsked{{"main:app-quit-requested", nullptr}};

class QuitCoordinatorTest : public ::testing::Test {
  protected:
    fakes::FakeEvents page;
    MainPageEvents page_events{page, kMainPageCaptureEvents};
    fakes::FakeMainThread main_thread;
    int quits = 0;
    std::vector<std::string> err;
    // Declared last because it is built from the members above and its callbacks write to quits
    // and err; it is therefore also destroyed before them.
    QuitCoordinator coordinator{{page_events, main_thread, [this] { ++quits; },
                                 [this](const std::string& line) { err.push_back(line); }, 3000ms}};
};

TEST_F(QuitCoordinatorTest, AListeningPageIsAskedOnceAndItsAnswerQuits) {
    ASSERT_TRUE(page_events.page_listening());
    coordinator.request_quit();
    EXPECT_EQ(page.emitted, kAsked);
    EXPECT_EQ(quits, 0);

    // Asking again while the page saves neither asks twice nor quits early.
    coordinator.request_quit();
    // One millisecond short of the 3000 ms limit, so the wait is still open and only an answer may
    // end it.
    main_thread.advance(2999ms);
    EXPECT_EQ(page.emitted, kAsked);
    EXPECT_EQ(quits, 0);

    // Only the main window's page speaks for the library.
    EXPECT_FALSE(coordinator.page_ready_to_quit("overlay-1"));
    EXPECT_EQ(quits, 0);
    ASSERT_TRUE(coordinator.page_ready_to_quit("main"));
    EXPECT_EQ(quits, 1);

    // The time limit of the finished wait quits nothing more.
    main_thread.advance(1ms);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(err.empty());
}

// The main window destroyed leaves no page to ask: the program ends on the same road at once,
// also while a quit waits for the page.
TEST_F(QuitCoordinatorTest, AMainWindowGoneEndsItAtOnce) {
    // Neither a listening page nor an earlier request_quit is needed for this road.
    coordinator.main_window_gone();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(page.emitted.empty());
}

TEST_F(QuitCoordinatorTest, AMainWindowGoneEndsTheWaitForItsPage) {
    ASSERT_TRUE(page_events.page_listening());
    coordinator.request_quit();
    EXPECT_EQ(page.emitted, kAsked);
    EXPECT_EQ(quits, 0);
    coordinator.main_window_gone();
    EXPECT_EQ(quits, 1);
    // Passes the whole limit, so a timer left over from the ended wait would show as a second
    // quit.
    main_thread.advance(3000ms);
    EXPECT_EQ(quits, 1);
}

TEST_F(QuitCoordinatorTest, APageThatNeverAnswersIsGivenUpAtTheLimit) {
    ASSERT_TRUE(page_events.page_listening());
    coordinator.request_quit();
    main_thread.advance(2999ms);
    EXPECT_EQ(quits, 0);
    main_thread.advance(1ms);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(err, std::vector<std::string>{
                       "[quit] the main page did not answer within 3000 ms; quitting"});
    // A late answer changes nothing.
    ASSERT_TRUE(coordinator.page_ready_to_quit("main"));
    EXPECT_EQ(quits, 1);
}

TEST_F(QuitCoordinatorTest, QuitsAtOnceWhenThePageCannotBeAsked) {
    struct Case {
        const char* name;
        bool listening;
        bool reloading;
        // Empty lets the fake deliver. With an error set the fake still records the attempt, so
        // that row expects both kAsked and a line in err.
        std::string delivery_error;
        Emitted emitted;
        std::vector<std::string> err;
    };
    const std::vector<Case> cases = {
        {"the page never reported its listeners", false, false, "", {}, {}},
        {"the page is loading anew", true, true, "", {}, {}},
        {"the request cannot be delivered",
         true,
         false,
         "no web view",
         kAsked,
         {"[quit] could not ask the main page to save: no web view"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeEvents events;
        events.fail_to_with = c.delivery_error;
        MainPageEvents gate(events, kMainPageCaptureEvents);
        if (c.listening) {
            ASSERT_TRUE(gate.page_listening());
        }
        // Comes after page_listening, so this page had listeners once and lost them to the reload.
        if (c.reloading) gate.page_loading();
        int ended = 0;
        // The coordinator built here writes to the fixture's err, which would otherwise carry
        // lines over from the row before.
        err.clear();
        QuitCoordinator quitting({gate, main_thread, [&] { ++ended; },
                                  [this](const std::string& line) { err.push_back(line); }});

        quitting.request_quit();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(events.emitted, c.emitted);
        EXPECT_EQ(err, c.err);
        // A quit that does not wait must leave no time limit running.
        EXPECT_EQ(main_thread.timers(), 0u);
    }
}

TEST_F(QuitCoordinatorTest, CallsFromOtherThreadsRunOnTheMainThread) {
    ASSERT_TRUE(page_events.page_listening());
    // Off the main thread both calls are only queued, so the answer is accepted before anything
    // has happened. run_queued then works in call order: the page is asked, and the answer ends
    // the wait.
    main_thread.on_main = false;
    coordinator.request_quit();
    ASSERT_TRUE(coordinator.page_ready_to_quit("main"));
    EXPECT_TRUE(page.emitted.empty());
    EXPECT_EQ(quits, 0);

    main_thread.run_queued();
    EXPECT_EQ(page.emitted, kAsked);
    EXPECT_EQ(quits, 1);
}

// A launch answered "taken" just before the quit reaches the page before the quit request.
TEST_F(QuitCoordinatorTest, ALaunchTakenBeforeTheQuitReachesThePageFirst) {
    ASSERT_TRUE(page_events.page_listening());
    std::vector<std::string> order;
    // The empty fourth entry means no error sink; the last one is the callback that request_quit
    // runs before the page is asked.
    QuitCoordinator settling{
        {page_events,
         main_thread,
         [this] { ++quits; },
         {},
         3000ms,
         [&] {
             order.push_back("settled");
             // What the launch listener had answered but not yet queued.
             main_thread.run_on_main(
                 [&] { ASSERT_TRUE(page_events.emit("shortcut-triggered", "fullscreen")); });
         }}};
    settling.request_quit();
    EXPECT_EQ(order, std::vector<std::string>{"settled"});
    // The callback put the launch's event on the main thread during request_quit. The quit request
    // must go out behind it, or the page would be asked to save before it had heard of the launch.
    main_thread.run_queued();
    EXPECT_EQ(page.emitted, (Emitted{{"shortcut-triggered", "fullscreen"},
                                     {"main:app-quit-requested", nullptr}}));
}

}  // namespace
}  // namespace tarn::app
