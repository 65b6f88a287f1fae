/*
 * Drives MainPageEvents over a fake sink and checks which events are held until the main page
 * listens and which pass straight on. The tests move the gate with page_listening, page_loading
 * and give_up, emit events in between, and compare what the fake recorded. The fake writes a
 * targeted event as "target:event" and a broadcast under its bare name, so one list shows both
 * route and order.
 */
#include "app/main_page_events.h"

#include <gtest/gtest.h>

#include "fakes/fake_host.h"

namespace tarn::app {
namespace {

using Emitted = std::vector<std::pair<std::string, base::Json>>;

class MainPageEventsTest : public ::testing::Test {
  protected:
    fakes::FakeEvents page;
    // Built on page, so it is declared after it. Each test gets a new fixture and so starts with a
    // page that has not reported its listeners.
    MainPageEvents events{page, kMainPageCaptureEvents};
};

TEST_F(MainPageEventsTest, CapturesWaitForTheListeningPageAndArriveInOrder) {
    ASSERT_TRUE(events.emit_json("native-screenshot-captured", R"({"n":1})"));
    ASSERT_TRUE(events.emit("shortcut-triggered", base::Json("window")));
    // Aimed at "main", so it is held like a broadcast capture, and it keeps its target when let
    // out.
    ASSERT_TRUE(events.emit_to("main", "tray-capture", nullptr));
    // Not for the main page, or not a capture: never held.
    ASSERT_TRUE(events.emit_to("overlay-1", "shortcut-triggered", base::Json("x")));
    ASSERT_TRUE(events.emit("check-for-updates", nullptr));
    EXPECT_EQ(page.emitted,
              (Emitted{{"overlay-1:shortcut-triggered", "x"}, {"check-for-updates", nullptr}}));

    // Cleared so that the next comparison holds only the release: the three held events in the
    // order they came, then the one emitted live with n = 2.
    page.emitted.clear();
    ASSERT_TRUE(events.page_listening());
    ASSERT_TRUE(events.emit_json("native-screenshot-captured", R"({"n":2})"));
    EXPECT_EQ(page.emitted, (Emitted{{"native-screenshot-captured", {{"n", 1}}},
                                     {"shortcut-triggered", "window"},
                                     {"main:tray-capture", nullptr},
                                     {"native-screenshot-captured", {{"n", 2}}}}));

    // A second report lets nothing out twice.
    page.emitted.clear();
    ASSERT_TRUE(events.page_listening());
    EXPECT_TRUE(page.emitted.empty());
}

TEST_F(MainPageEventsTest, AReloadedPageGetsWhatCameWhileItLoaded) {
    ASSERT_TRUE(events.page_listening());
    // Closes the gate that page_listening had opened, so a capture now waits for the new page's
    // own report.
    events.page_loading();
    ASSERT_TRUE(events.emit_json("native-screenshot-captured", R"({"n":3})"));
    EXPECT_TRUE(page.emitted.empty());
    ASSERT_TRUE(events.page_listening());
    EXPECT_EQ(page.emitted, (Emitted{{"native-screenshot-captured", {{"n", 3}}}}));
}

TEST_F(MainPageEventsTest, AnOverlaysCaptureAndCancelWaitForTheListeningPage) {
    // As an overlay page emits them while the main page is still starting.
    ASSERT_TRUE(events.emit("overlay-drag-end", base::Json::object()));
    ASSERT_TRUE(events.emit("native-screenshot-captured", base::Json{{"n", 4}}));
    ASSERT_TRUE(events.emit("region-cancelled", base::Json{{"restoreMainWindow", false}}));
    // The drag end came first and passes at once; the capture and the cancel emitted after it stay
    // held.
    EXPECT_EQ(page.emitted, (Emitted{{"overlay-drag-end", base::Json::object()}}));
    page.emitted.clear();
    ASSERT_TRUE(events.page_listening());
    EXPECT_EQ(page.emitted, (Emitted{{"native-screenshot-captured", {{"n", 4}}},
                                     {"region-cancelled", {{"restoreMainWindow", false}}}}));
}

TEST_F(MainPageEventsTest, GivenUpPagesHandWhatIsHeldAndWhatComesToTheStandIn) {
    ASSERT_TRUE(events.emit("shortcut-triggered", base::Json("fullscreen")));
    ASSERT_TRUE(events.emit_to("main", "tray-capture", nullptr));
    std::vector<std::pair<std::string, std::string>> taken;
    EXPECT_FALSE(events.given_up());
    events.give_up([&](const std::string& event, const std::string& payload) {
        taken.emplace_back(event, payload);
    });
    EXPECT_TRUE(events.given_up());
    using Taken = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(taken, (Taken{{"shortcut-triggered", R"("fullscreen")"}, {"tray-capture", "null"}}));

    // Later ones go to it at once; events that are never held still reach the web views.
    ASSERT_TRUE(events.emit("shortcut-triggered", base::Json("region")));
    ASSERT_TRUE(events.emit("check-for-updates", nullptr));
    ASSERT_TRUE(events.emit_to("overlay-1", "shortcut-triggered", base::Json("x")));
    // Two held events plus "region" make three; the update check and the overlay's event went to
    // the web views instead.
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken.back(),
              (std::pair<std::string, std::string>{"shortcut-triggered", R"("region")"}));
    EXPECT_EQ(page.emitted,
              (Emitted{{"check-for-updates", nullptr}, {"overlay-1:shortcut-triggered", "x"}}));

    // A second give-up keeps the first stand-in.
    events.give_up([](const std::string&, const std::string&) { FAIL(); });
    // The second callback would fail the test if it were called; the count going from three to
    // four shows the first is still in use.
    ASSERT_TRUE(events.emit("shortcut-triggered", base::Json("monitor")));
    EXPECT_EQ(taken.size(), 4u);
}

}  // namespace
}  // namespace tarn::app
