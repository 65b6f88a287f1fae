/*
 * Checks the router that turns a page's named command with JSON arguments into a typed call of a
 * body and answers through the invocation's resolve callback. A test fills in the bodies it needs,
 * builds a router on them and on a fake task runtime, dispatches, and looks at what the body
 * received and what was answered. An unknown name is declined and left unanswered; a known one is
 * accepted and gets a reply, which is an error if an argument is bad or the body is missing. Some
 * commands only queue a task, so the runtime has to run before their answer exists.
 */
#include "app/command_router.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes/fake_task_runtime.h"

namespace tarn::app {
namespace {

using base::Json;

// handled is what the router returned at once, while reply stays empty until resolve is called,
// which for a queued command is when its task runs. Kept apart, they let a test tell declined,
// pending and answered calls from one another.
struct Call {
    bool handled = false;
    std::optional<Reply> reply;
};

class CommandRouterTest : public ::testing::Test {
  protected:
    // Runs what the command left on the task runtime unless told not to.
    Call dispatch(CommandRouter& router, std::string name, Json args, std::string label = "main",
                  bool run_tasks = true) {
        Call call;
        Invocation inv;
        inv.command = std::move(name);
        inv.args = std::move(args);
        inv.window_label = std::move(label);
        auto* out = &call;
        inv.resolve = [out](Reply r) { out->reply = std::move(r); };
        call.handled = router.dispatch_command(std::move(inv));
        // Commands that answered directly have left nothing here; for queued ones this is what
        // produces the reply.
        if (run_tasks) runtime.run_all();
        return call;
    }

    std::string error_of(const Call& call) {
        // A missing reply is reported here and still gives the placeholder text, so the caller's
        // comparison fails too instead of reading an empty optional.
        EXPECT_TRUE(call.reply.has_value());
        if (!call.reply || call.reply->ok()) return "<no error>";
        return call.reply->error();
    }

    fakes::FakeTaskRuntime runtime;
};

TEST_F(CommandRouterTest, UnknownNameIsDeclinedWithoutAnswer) {
    CommandRouter router({}, runtime);
    auto call = dispatch(router, "capture_screens", Json::object());
    EXPECT_FALSE(call.handled);
    // With no reply given, the caller can still answer the page itself; command_not_found makes
    // the text for that.
    EXPECT_FALSE(call.reply.has_value());
    EXPECT_EQ(command_not_found("capture_screens"), "Command capture_screens not found");
    // Names are compared exactly.
    EXPECT_FALSE(CommandRouter::is_command("Quit_app"));
    EXPECT_FALSE(CommandRouter::is_command("quit_app "));
}

TEST_F(CommandRouterTest, KnowsEveryCommandOfThePages) {
    const char* names[] = {"quit_app",
                           "get_windows",
                           "get_app_info",
                           "get_monitors",
                           "get_settings",
                           "save_settings",
                           "capture_screen",
                           "capture_region",
                           "capture_window",
                           "capture_monitor",
                           "auto_save_image",
                           "get_overlay_mode",
                           "scrolling_capture",
                           "select_save_folder",
                           "open_region_overlay",
                           "get_window_at_point",
                           "overlay_window_ready",
                           "overlay_picture_drawn",
                           "capture_region_to_app",
                           "close_overlay_windows",
                           "get_elements_at_point",
                           "get_overlay_screenshot",
                           "get_overlay_region_pixels",
                           "start_region_selection",
                           "record_diagnostic_event",
                           "get_support_diagnostics",
                           "get_overlay_window_info",
                           "write_image_to_clipboard",
                           "keep_handed_capture",
                           "encode_export_image",
                           "start_scrolling_selection",
                           "register_global_shortcuts",
                           "take_initial_capture_mode",
                           "get_scroll_window_at_point",
                           "close_main_window_to_background",
                           "start_macos_region_drag_tracking",
                           "set_overlay_hover_detection_paused",
                           "set_overlay_copy_handing_over",
                           "main_page_listening",
                           "main_page_ready_to_quit",
                           "set_aside_damaged_settings",
                           "set_global_shortcuts_paused",
                           "get_global_shortcut_failures",
                           "get_tray_status"};
    EXPECT_EQ(std::size(names), 44u);
    for (const char* name : names) EXPECT_TRUE(CommandRouter::is_command(name)) << name;
    // A new command has to be added to the list above and the 44 raised. The names there all
    // differ, so if each is known and the router lists each of its names once, equal lengths mean
    // that neither side has a name the other lacks.
    EXPECT_EQ(CommandRouter::command_names().size(), std::size(names));
}

TEST_F(CommandRouterTest, OnlyTheMainPagePausesShortcutsOrMovesTheSettingsFile) {
    std::vector<std::string> ran;
    CommandBodies bodies;
    bodies.set_global_shortcuts_paused = [&](bool paused) {
        ran.push_back(paused ? "pause" : "resume");
        return reply_null();
    };
    bodies.set_aside_damaged_settings = [&] {
        ran.push_back("set aside");
        return reply_null();
    };
    CommandRouter router(bodies, runtime);
    // The arguments are valid and the bodies are there, so the refusal rests on the window label
    // alone. The later calls use the default label main and go through.
    EXPECT_EQ(
        error_of(dispatch(router, "set_global_shortcuts_paused", {{"paused", true}}, "overlay")),
        "Only the main window's page records shortcuts");
    EXPECT_EQ(error_of(dispatch(router, "set_aside_damaged_settings", Json::object(), "overlay-1")),
              "Only the main window's page keeps the settings");
    EXPECT_TRUE(ran.empty());
    dispatch(router, "set_global_shortcuts_paused", {{"paused", true}});
    dispatch(router, "set_global_shortcuts_paused", {{"paused", false}});
    dispatch(router, "set_aside_damaged_settings", Json::object());
    EXPECT_EQ(ran, (std::vector<std::string>{"pause", "resume", "set aside"}));
}

TEST_F(CommandRouterTest, MissingBodyAnswersNotAvailableInsteadOfSuccess) {
    CommandRouter router({}, runtime);
    // The name is known but its body is empty, so the call counts as handled and the page gets an
    // error; a null answer would look like success.
    auto call = dispatch(router, "get_monitors", Json::object());
    EXPECT_TRUE(call.handled);
    EXPECT_EQ(error_of(call), "Command get_monitors is not available in this build yet");
}

TEST_F(CommandRouterTest, OptionalBoolsAreFalseWhenMissingOrNull) {
    std::optional<CaptureScreenArgs> seen;
    CommandBodies bodies;
    bodies.capture_screen = [&](const CaptureScreenArgs& a) {
        seen = a;
        return reply_null();
    };
    CommandRouter router(bodies, runtime);
    // A key left out and a key set to null must reach the body as the same false.
    for (const Json& args :
         {Json{{"mode", "fullscreen"}},
          Json{{"mode", "fullscreen"}, {"copyToCb", nullptr}, {"restoreWindow", nullptr}}}) {
        seen.reset();
        auto call = dispatch(router, "capture_screen", args);
        ASSERT_TRUE(call.reply && call.reply->ok()) << args.dump();
        // The first star opens the optional, the second the Reply, whose value is JSON text: here
        // the four letters null.
        EXPECT_EQ(**call.reply, "null");
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->mode, "fullscreen");
        EXPECT_FALSE(seen->copy_to_cb);
        EXPECT_FALSE(seen->restore_window);
    }
    // seen is left over from the loop with copy_to_cb false, so the true read afterwards can only
    // come from this call.
    dispatch(router, "capture_screen", {{"mode", "monitor"}, {"copyToCb", true}});
    EXPECT_TRUE(seen->copy_to_cb);
}

// A window's picture is a capture unless the page says it is a preview.
TEST_F(CommandRouterTest, AWindowPictureIsAPreviewOnlyWhenTheCallSaysSo) {
    std::vector<std::pair<uint32_t, bool>> seen;
    CommandBodies bodies;
    bodies.capture_window = [&](uint32_t id, bool preview) {
        seen.emplace_back(id, preview);
        return reply_null();
    };
    CommandRouter router(bodies, runtime);
    dispatch(router, "capture_window", {{"windowId", 5}});
    dispatch(router, "capture_window", {{"windowId", 6}, {"preview", nullptr}});
    dispatch(router, "capture_window", {{"windowId", 7}, {"preview", true}});
    // A string does not pass for a boolean: the call is answered with an error and the body does
    // not run, which is why 8 is absent from seen.
    auto refused = dispatch(router, "capture_window", {{"windowId", 8}, {"preview", "yes"}});
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, bool>>{{5, false}, {6, false}, {7, true}}));
    EXPECT_NE(error_of(refused), "<no error>");
}

// args is JSON text, parsed anew for each case, so that a number such as 1e3 goes through the
// parser as written. expected is the whole error text, compared exactly.
struct RejectionCase {
    const char* command;
    const char* args;
    const char* expected;
};

TEST_F(CommandRouterTest, RejectsBadArgumentsWithTheFramedText) {
    // Two kinds of error are told apart: invalid type for the wrong kind of JSON value, invalid
    // value for an integer out of range. i32 ends at 2147483647, so 2147483648 is one too many;
    // u32 ends at 4294967295 and u8 at 255. A floating point number is refused even when it is
    // whole, and 1e3 is shown as 1000.0. Arguments that come as an array count as lacking the key.
    // When mode and copyToCb are both wrong, mode is the one reported.
    const RejectionCase cases[] = {
        {"capture_window", "{}",
         "invalid args `windowId` for command `capture_window`: command capture_window missing "
         "required key windowId"},
        {"capture_window", "[1,2]",
         "invalid args `windowId` for command `capture_window`: command capture_window missing "
         "required key windowId"},
        {"capture_window", "{\"windowId\": null}",
         "invalid args `windowId` for command `capture_window`: invalid type: null, expected u32"},
        {"capture_region", R"({"x": 10.5, "y": 0, "width": 1, "height": 1})",
         "invalid args `x` for command `capture_region`: invalid type: floating point `10.5`, "
         "expected i32"},
        {"capture_region", R"({"x": 1e3, "y": 0, "width": 1, "height": 1})",
         "invalid args `x` for command `capture_region`: invalid type: floating point `1000.0`, "
         "expected i32"},
        {"capture_region", R"({"x": 2147483648, "y": 0, "width": 1, "height": 1})",
         "invalid args `x` for command `capture_region`: invalid value: integer `2147483648`, "
         "expected i32"},
        {"capture_region", R"({"x": 0, "y": -2147483649, "width": 1, "height": 1})",
         "invalid args `y` for command `capture_region`: invalid value: integer `-2147483649`, "
         "expected i32"},
        {"capture_region", R"({"x": 0, "y": 0, "width": -1, "height": 1})",
         "invalid args `width` for command `capture_region`: invalid value: integer `-1`, "
         "expected u32"},
        {"capture_region", R"({"x": 0, "y": 0, "width": 4294967296, "height": 1})",
         "invalid args `width` for command `capture_region`: invalid value: integer "
         "`4294967296`, expected u32"},
        {"capture_region", R"({"x": 0, "y": 0, "width": "5", "height": 1})",
         "invalid args `width` for command `capture_region`: invalid type: string \"5\", "
         "expected u32"},
        {"capture_monitor", R"({"monitorId": -1})",
         "invalid args `monitorId` for command `capture_monitor`: invalid value: integer `-1`, "
         "expected u64"},
        {"auto_save_image", R"({"dir": "/tmp", "fileStem": "a", "format": "png", "quality": 256})",
         "invalid args `quality` for command `auto_save_image`: invalid value: integer `256`, "
         "expected u8"},
        {"auto_save_image",
         R"({"bytes": [0, 256], "dir": "/tmp", "fileStem": "a", "format": "png", "quality": 1})",
         "invalid args `bytes` for command `auto_save_image`: invalid value: integer `256`, "
         "expected u8"},
        {"write_image_to_clipboard", R"({"data": [1, 2.5]})",
         "invalid args `data` for command `write_image_to_clipboard`: invalid type: floating "
         "point `2.5`, expected u8"},
        {"write_image_to_clipboard", R"({"data": "AQI="})",
         "invalid args `data` for command `write_image_to_clipboard`: invalid type: string "
         "\"AQI=\", expected a sequence"},
        {"capture_screen", R"({"mode": 3, "copyToCb": "yes"})",
         "invalid args `mode` for command `capture_screen`: invalid type: integer `3`, expected "
         "a string"},
        {"capture_screen", R"({"mode": "region", "copyToCb": "yes"})",
         "invalid args `copyToCb` for command `capture_screen`: invalid type: string \"yes\", "
         "expected a boolean"},
        {"set_overlay_hover_detection_paused", "{}",
         "invalid args `paused` for command `set_overlay_hover_detection_paused`: command "
         "set_overlay_hover_detection_paused missing required key paused"},
        {"start_macos_region_drag_tracking", R"({"startX": 1})",
         "invalid args `startY` for command `start_macos_region_drag_tracking`: command "
         "start_macos_region_drag_tracking missing required key startY"},
        {"record_diagnostic_event", R"({"event": "disk_full"})",
         "invalid args `event` for command `record_diagnostic_event`: unknown variant "
         "`disk_full`, expected one of `frontend_error`, `unhandled_rejection`, "
         "`capture_failed`, `clipboard_failed`, `shortcut_recovery_failed`, `update_failed`, "
         "`settings_failed`, `backend_panic`, `web_process_terminated`"},
        {"scrolling_capture", R"({"x": 0, "y": 0, "width": 1, "height": 1, "windowId": -4})",
         "invalid args `windowId` for command `scrolling_capture`: invalid value: integer `-4`, "
         "expected u32"},
    };
    bool body_ran = false;
    // Takes any arguments, so one lambda fits bodies with different signatures. It is there to
    // show that a rejected call does not get as far as its body.
    auto mark = [&](auto&&...) {
        body_ran = true;
        return reply_null();
    };
    CommandBodies bodies;
    bodies.capture_window = mark;
    bodies.capture_region = mark;
    bodies.capture_monitor = mark;
    bodies.auto_save_image = mark;
    bodies.write_image_to_clipboard = mark;
    bodies.capture_screen = mark;
    bodies.set_overlay_hover_detection_paused = mark;
    bodies.start_macos_region_drag_tracking = mark;
    bodies.record_diagnostic_event = mark;
    bodies.scrolling_capture = mark;
    CommandRouter router(bodies, runtime);
    for (const auto& c : cases) {
        body_ran = false;
        auto call = dispatch(router, c.command, Json::parse(c.args));
        EXPECT_TRUE(call.handled);
        EXPECT_EQ(error_of(call), c.expected) << c.command << " " << c.args;
        EXPECT_FALSE(body_ran) << c.command << " " << c.args;
    }
}

TEST_F(CommandRouterTest, AcceptedEdgeValuesReachTheBody) {
    std::optional<RegionArgs> region;
    std::optional<AutoSaveImageArgs> save;
    // Gets one entry per scrolling_capture call, in step with titles and clicks, so index 2 in
    // each of them belongs to the third call.
    std::vector<std::optional<uint32_t>> window_ids;
    std::vector<Json> settings;
    std::optional<uint64_t> monitor;
    std::optional<std::vector<uint8_t>> clip;
    CommandBodies bodies;
    bodies.capture_region = [&](const RegionArgs& a) {
        region = a;
        return reply_null();
    };
    bodies.auto_save_image = [&](const AutoSaveImageArgs& a) {
        save = a;
        return Reply(std::string("\"/tmp/a.png\""));
    };
    std::vector<std::optional<ScreenPoint>> clicks;
    std::vector<std::optional<std::string>> titles;
    bodies.scrolling_capture = [&](const ScrollingCaptureArgs& a) {
        window_ids.push_back(a.window_id);
        titles.push_back(a.title);
        // A point needs both coordinates; without them an empty entry keeps the indexes in step.
        if (a.click_x && a.click_y) {
            clicks.push_back(ScreenPoint{*a.click_x, *a.click_y});
        } else {
            clicks.emplace_back();
        }
        return reply_null();
    };
    bodies.save_settings = [&](const Json& s) {
        settings.push_back(s);
        return reply_null();
    };
    bodies.capture_monitor = [&](uint64_t id) {
        monitor = id;
        return reply_null();
    };
    bodies.write_image_to_clipboard = [&](const std::vector<uint8_t>& d) {
        clip = d;
        return reply_null();
    };
    CommandRouter router(bodies, runtime);

    // width 0 is the body's concern; undeclared keys are ignored.
    dispatch(router, "capture_region",
             {{"x", -2147483648LL},
              {"y", 7},
              {"width", 0},
              {"height", 4294967295LL},
              {"windowId", "ignored"}});
    // Both ends of the declared ranges pass unchanged: -2147483648 is the lowest i32 and
    // 4294967295 the highest u32.
    ASSERT_TRUE(region);
    EXPECT_EQ(region->x, -2147483648LL);
    EXPECT_EQ(region->width, 0u);
    EXPECT_EQ(region->height, 4294967295u);

    auto saved = dispatch(router, "auto_save_image",
                          {{"sourcePath", nullptr},
                           {"bytes", nullptr},
                           {"dir", "/d"},
                           {"fileStem", "s"},
                           {"format", "png"},
                           {"quality", 255}});
    ASSERT_TRUE(save);
    // null for sourcePath or bytes arrives as not given. The router accepts a call with neither of
    // them and leaves that to the body.
    EXPECT_FALSE(save->source_path);
    EXPECT_FALSE(save->bytes);
    EXPECT_EQ(save->quality, 255);
    // The body's text is passed on as it is, quotes included, since it is already JSON.
    EXPECT_EQ(**saved.reply, "\"/tmp/a.png\"");

    // A windowId left out and one set to null must both arrive as no value; the first two calls
    // cover one each. The fourth has a negative click coordinate, which is valid.
    for (const Json& args :
         {Json{{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}},
          Json{{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}, {"windowId", nullptr}},
          Json{{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}, {"windowId", 4294967295LL}},
          Json{{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}, {"clickX", -5}, {"clickY", 7}},
          Json{{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}, {"title", "Docs"}}}) {
        dispatch(router, "scrolling_capture", args);
    }
    // Asserted rather than expected, because the lines below index up to 4.
    ASSERT_EQ(window_ids.size(), 5u);
    EXPECT_FALSE(titles[0]);
    EXPECT_EQ(titles[4], "Docs");
    EXPECT_FALSE(window_ids[0]);
    EXPECT_FALSE(window_ids[1]);
    EXPECT_EQ(window_ids[2], 4294967295u);
    EXPECT_FALSE(clicks[0]);
    ASSERT_TRUE(clicks[3]);
    EXPECT_EQ(clicks[3]->x, -5);
    EXPECT_EQ(clicks[3]->y, 7);

    // settings is taken as any JSON value: an array, a number, a string and an object each reach
    // the body, so judging the shape is left to it.
    for (const char* value : {"[1,2]", "42", "\"text\"", "{\"autoSave\":true}"}) {
        dispatch(router, "save_settings", {{"settings", Json::parse(value)}});
    }
    ASSERT_EQ(settings.size(), 4u);
    EXPECT_EQ(settings[0], Json::parse("[1,2]"));
    EXPECT_EQ(settings[1], 42);

    // The highest u64, 2^64 - 1, has to come through exactly; by way of a double it would be
    // rounded up to 2^64.
    dispatch(router, "capture_monitor", {{"monitorId", 18446744073709551615ULL}});
    EXPECT_EQ(monitor, 18446744073709551615ULL);

    // The bridge's base64 form carries the same bytes as the array of numbers.
    dispatch(router, "write_image_to_clipboard", {{"data", {0, 127, 255}}});
    EXPECT_EQ(clip, (std::vector<uint8_t>{0, 127, 255}));
    // In base64 the four characters of AH// stand for 0, 7, 63 and 63, six bits each, which
    // regroup into the bytes 0, 127 and 255.
    dispatch(router, "write_image_to_clipboard", {{"data", {{"$tarnBytes", "AH//"}}}});
    EXPECT_EQ(clip, (std::vector<uint8_t>{0, 127, 255}));
}

TEST_F(CommandRouterTest, CallingWindowComesFromTheHostNotThePage) {
    std::string seen;
    CommandBodies bodies;
    bodies.get_overlay_screenshot = [&](const CallingWindow& w) {
        seen = w.label;
        return reply_null();
    };
    CommandRouter router(bodies, runtime);
    // The page claims to be main in its own arguments, but the invocation's label is overlay-2,
    // and that is what the body is given.
    dispatch(router, "get_overlay_screenshot", {{"window", "main"}, {"app", 1}}, "overlay-2");
    EXPECT_EQ(seen, "overlay-2");
}

TEST_F(CommandRouterTest, BodyErrorsPassThroughUnchanged) {
    CommandBodies bodies;
    bodies.get_monitors = [] { return Reply(fail("No monitors found")); };
    CommandRouter router(bodies, runtime);
    EXPECT_EQ(error_of(dispatch(router, "get_monitors", Json::object())), "No monitors found");
}

TEST_F(CommandRouterTest, BytesPayloadFailsTheFirstArgument) {
    // No body is registered, yet the answer below is the argument error and not the one for an
    // unavailable command, so arguments are checked before a missing body is reported.
    CommandRouter router({}, runtime);
    Call call;
    // Built by hand because dispatch has no way to set bytes_payload. Such a payload has no keys
    // to look in, so the first argument, data, is the one that fails.
    Invocation inv;
    inv.command = "write_image_to_clipboard";
    inv.bytes_payload = true;
    inv.resolve = [&](Reply r) { call.reply = std::move(r); };
    router.dispatch_command(std::move(inv));
    EXPECT_EQ(error_of(call),
              "invalid args `data` for command `write_image_to_clipboard`: command "
              "write_image_to_clipboard expected a value for key data but the IPC call used a "
              "bytes payload");
}

TEST_F(CommandRouterTest, SelectionStartsAndTheScrollingCaptureRunOnTheTaskRuntime) {
    int runs = 0;
    std::optional<bool> click_mode;
    CommandBodies bodies;
    bodies.scrolling_capture = [&](const ScrollingCaptureArgs&) {
        ++runs;
        return reply_null();
    };
    bodies.start_region_selection = [&] {
        ++runs;
        return reply_null();
    };
    bodies.open_region_overlay = [&](bool mode) {
        click_mode = mode;
        return reply_null();
    };
    CommandRouter router(bodies, runtime);

    // The invocations in this test are put together by hand and nothing runs the queue between
    // them, so the checks see accepted calls whose bodies have not run and whose replies are still
    // empty.
    Call call;
    Invocation start;
    start.command = "start_region_selection";
    start.resolve = [&](Reply r) { call.reply = std::move(r); };
    EXPECT_TRUE(router.dispatch_command(std::move(start)));
    Call scrolling;
    Invocation capture;
    capture.command = "scrolling_capture";
    capture.args = {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}};
    capture.resolve = [&](Reply r) { scrolling.reply = std::move(r); };
    EXPECT_TRUE(router.dispatch_command(std::move(capture)));
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(call.reply.has_value());
    EXPECT_FALSE(scrolling.reply.has_value());

    Call overlay;
    Invocation inv;
    inv.command = "open_region_overlay";
    inv.args = {{"windowClickMode", true}};
    inv.resolve = [&](Reply r) { overlay.reply = std::move(r); };
    router.dispatch_command(std::move(inv));

    // A bad argument does not bypass the queue: this call leaves a task as well, the fourth, and
    // its error is read after the tasks have run.
    Call bad;
    Invocation bad_inv;
    bad_inv.command = "open_region_overlay";
    bad_inv.args = {{"windowClickMode", 1}};
    bad_inv.resolve = [&](Reply r) { bad.reply = std::move(r); };
    router.dispatch_command(std::move(bad_inv));

    EXPECT_EQ(runtime.tasks.size(), 4u);
    runtime.run_all();
    // Two and not three, because the overlay's body stores its mode instead of counting.
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(scrolling.reply && scrolling.reply->ok());
    EXPECT_EQ(click_mode, true);
    EXPECT_TRUE(overlay.reply && overlay.reply->ok());
    EXPECT_EQ(error_of(bad),
              "invalid args `windowClickMode` for command `open_region_overlay`: invalid type: "
              "integer `1`, expected a boolean");
}

// The picker's list and previews and the editor's encodings take long enough to hold the main
// loop's next frame back.
TEST_F(CommandRouterTest, ThePickersCommandsAndTheExportEncodingRunOffTheMainThread) {
    // Filled by the bodies in the order they run, so it shows both that nothing ran before run_all
    // and that the queue keeps the order of the calls.
    std::vector<std::string> ran;
    CommandBodies bodies;
    bodies.get_windows = [&] {
        ran.push_back("list");
        return std::string("[]");
    };
    bodies.capture_window = [&](uint32_t id, bool) {
        ran.push_back("window " + std::to_string(id));
        return reply_null();
    };
    bodies.encode_export_image = [&](const EncodeExportArgs& a) {
        ran.push_back(a.format + " " + std::to_string(a.quality) + " " +
                      std::to_string(a.bytes.size()));
        return reply_null();
    };
    CommandRouter router(bodies, runtime);
    // The last argument keeps dispatch from running the queue, so the three calls can be seen as
    // accepted while no body has run.
    const auto list = dispatch(router, "get_windows", {}, "main", false);
    const auto window = dispatch(router, "capture_window", {{"windowId", 7}}, "main", false);
    const auto encode =
        dispatch(router, "encode_export_image",
                 {{"bytes", {1, 2, 3}}, {"format", "webp"}, {"quality", 56}}, "main", false);
    EXPECT_TRUE(list.handled && window.handled && encode.handled);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(runtime.tasks.size(), 3u);
    runtime.run_all();
    // The last entry is format, quality and number of bytes: {1, 2, 3} as webp at 56 reads "webp
    // 56 3".
    EXPECT_EQ(ran, (std::vector<std::string>{"list", "window 7", "webp 56 3"}));
}

TEST_F(CommandRouterTest, ThreadPoolRunsSpawnedTasks) {
    // Declared outside the block so that it outlives the pool, and atomic because two workers may
    // count at the same time.
    std::atomic<int> done{0};
    {
        // Nothing in the test waits for the tasks. Leaving the block destroys the pool, and its
        // destructor has to let all 50 finish, including those no worker has begun; dropping them
        // would leave done below 50.
        host::ThreadPoolRuntime pool(2);
        for (int i = 0; i < 50; ++i) pool.spawn([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 50);
}

TEST_F(CommandRouterTest, ElementsAtAPointAreLookedUpOffTheMainThread) {
    CommandBodies bodies;
    std::optional<ScreenPoint> asked;
    std::vector<bool> hovers;
    bodies.get_elements_at_point = [&](const ScreenPoint& p, bool hover) -> Reply {
        asked = p;
        hovers.push_back(hover);
        return std::string("[]");
    };
    CommandRouter router(bodies, runtime);
    auto call = dispatch(router, "get_elements_at_point", {{"x", -5}, {"y", 7}}, "overlay", false);
    EXPECT_TRUE(call.handled);
    EXPECT_FALSE(asked.has_value());
    // One task waiting, with asked still empty, shows that the lookup did not happen inside the
    // dispatch call.
    EXPECT_EQ(runtime.tasks.size(), 1u);
    runtime.run_all();
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->x, -5);
    // A click's search unless the page says the pointer rests there.
    dispatch(router, "get_elements_at_point", {{"x", 1}, {"y", 2}, {"hover", true}}, "overlay",
             false);
    runtime.run_all();
    // The first call gave no hover and arrives as false, the second gave true; both are in the
    // list because it is not cleared between them.
    EXPECT_EQ(hovers, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace tarn::app
