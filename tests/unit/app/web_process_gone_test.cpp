/*
 * Simulates the loss of the web process behind the pages and checks what follows for events and
 * for quitting. MainPageEvents acts as a gate before the page: a loss closes it, emitted capture
 * events wait inside, and page_listening opens it and lets them through in order. QuitCoordinator
 * uses the same gate to ask the page before quitting, so a loss must also end that wait.
 */
#include "app/web_process_gone.h"

#include <gtest/gtest.h>

#include "fakes/fake_host.h"
#include "fakes/fake_main_thread.h"

namespace tarn::app {
namespace {

using namespace std::chrono_literals;
using Emitted = std::vector<std::pair<std::string, base::Json>>;

// Members are initialised in the order they are declared, and the later ones refer to the earlier:
// page_events needs page, quit needs page_events and main_thread, and deps needs them all. Keep
// that order when adding a member.
class WebProcessGoneTest : public ::testing::Test {
  protected:
    // Opens the gate first, so that events held later are held because of the loss and not because
    // no page had ever reported in.
    void SetUp() override { ASSERT_TRUE(page_events.page_listening()); }

    void process_gone() { on_web_process_gone(deps, "crashed"); }

    fakes::FakeEvents page;
    MainPageEvents page_events{page, kMainPageCaptureEvents};
    fakes::FakeMainThread main_thread;
    int quits = 0;
    std::vector<std::string> err;
    QuitCoordinator quit{{page_events, main_thread, [this] { ++quits; },
                          [this](const std::string& line) { err.push_back(line); }, 3000ms}};
    std::vector<diagnostics::EventKind> recorded;
    int selections_ended = 0;
    WebProcessGoneDeps deps{
        page_events, quit, [this](diagnostics::EventKind kind) { recorded.push_back(kind); },
        [this] { ++selections_ended; }, [this](const std::string& line) { err.push_back(line); }};
};

TEST_F(WebProcessGoneTest, CapturesWaitForTheReloadedPageAndEachLossIsCounted) {
    process_gone();
    EXPECT_EQ(recorded, std::vector{diagnostics::EventKind::web_process_terminated});
    EXPECT_EQ(selections_ended, 1);
    EXPECT_EQ(err, std::vector<std::string>{
                       "[webview] the pages' web process crashed; loading every page anew"});

    // Taken while the page is gone or loading: kept, not sent into the dead document.
    ASSERT_TRUE(page_events.emit("shortcut-triggered", base::Json("fullscreen")));
    ASSERT_TRUE(page_events.emit("native-screenshot-captured", base::Json{{"n", 1}}));
    EXPECT_TRUE(page.emitted.empty());
    // The new document starts loading: still held.
    page_events.page_loading();
    EXPECT_TRUE(page.emitted.empty());

    ASSERT_TRUE(page_events.page_listening());
    EXPECT_EQ(page.emitted, (Emitted{{"shortcut-triggered", "fullscreen"},
                                     {"native-screenshot-captured", {{"n", 1}}}}));

    // A second loss later is counted again and holds again.
    page.emitted.clear();
    process_gone();
    ASSERT_TRUE(page_events.emit("tray-capture", nullptr));
    EXPECT_TRUE(page.emitted.empty());
    EXPECT_EQ(recorded, std::vector(2, diagnostics::EventKind::web_process_terminated));
    EXPECT_EQ(quits, 0);
}

// In the first row the page has been asked and the loss stands in for its answer, with a line
// saying so. In the second the page is already known to be gone, so it is not asked and quitting
// happens at once, without a line.
TEST_F(WebProcessGoneTest, QuittingWaitsForNoDeadPage) {
    struct Case {
        const char* name;
        bool quit_before_loss;
        Emitted asked;
        std::vector<std::string> quit_lines;
    };
    const std::vector<Case> cases = {
        {"the page dies while it is asked to save",
         true,
         {{"main:app-quit-requested", nullptr}},
         {"[quit] the main page went away before it answered; quitting"}},
        {"quit is asked for after the page died", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The gate and the coordinator are new for each row because both remember the loss or the
        // quit; only the fake main thread is shared.
        fakes::FakeEvents events;
        MainPageEvents gate(events, kMainPageCaptureEvents);
        ASSERT_TRUE(gate.page_listening());
        int ended = 0;
        std::vector<std::string> lines;
        QuitCoordinator quitting({gate, main_thread, [&] { ++ended; },
                                  [&](const std::string& line) { lines.push_back(line); }});
        // The recorder and the selection callback are left empty, so on_web_process_gone has to
        // cope with callbacks that are not set.
        const WebProcessGoneDeps gone{gate, quitting, {}, {}, [](const std::string&) {}};

        if (c.quit_before_loss) quitting.request_quit();
        on_web_process_gone(gone, "crashed");
        if (!c.quit_before_loss) quitting.request_quit();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(events.emitted, c.asked);
        EXPECT_EQ(lines, c.quit_lines);
        // The answer limit of the given-up wait ends nothing twice.
        main_thread.advance(3000ms);
        EXPECT_EQ(ended, 1);
    }
}

}  // namespace
}  // namespace tarn::app
