#include "app/forward_after_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_main_thread.h"

namespace tarn::app {
namespace {

// What the main page brings forward during a selection comes once the selection has ended, in
// the order it was asked; another window's requests, and any when nothing is open, go at once.
TEST(ForwardAfterSession, TheMainWindowsRequestsWaitForTheSessionsEnd) {
    fakes::FakeMainThread main;
    OpenSession open = OpenSession::none;
    CaptureGate gate{[&] { return open; }, [](const std::string&) {}};
    ForwardAfterSession forward(main, gate, std::chrono::milliseconds(40));
    std::vector<std::string> done;

    EXPECT_FALSE(forward.hold("main", [&] { done.push_back("early"); }));
    open = OpenSession::overlays;
    EXPECT_FALSE(forward.hold("overlay", [&] { done.push_back("overlay"); }));
    for (const char* request : {"show", "unminimize", "set_focus"}) {
        EXPECT_TRUE(forward.hold("main", [&done, request] { done.push_back(request); }));
    }
    main.advance(std::chrono::milliseconds(400));
    EXPECT_TRUE(done.empty());
    // One session handing over to another still holds them.
    open = OpenSession::scrolling_run;
    main.advance(std::chrono::milliseconds(400));
    EXPECT_TRUE(done.empty());

    open = OpenSession::none;
    main.advance(std::chrono::milliseconds(40));
    EXPECT_EQ(done, (std::vector<std::string>{"show", "unminimize", "set_focus"}));
    EXPECT_EQ(main.timers(), 0u);
}

}  // namespace
}  // namespace tarn::app
