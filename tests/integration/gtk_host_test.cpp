/*
 * Runs GtkHost with real pages on a real X display to check how a page and the program talk. A
 * script calls window.__TARN__.invoke(), the call reaches fixture.on_call, and call.reply settles
 * the script's promise; once done, the script invokes 'report', and run_page() returns that object
 * to the test. Events go the other way, from host().emit() to the page's listeners. The remaining
 * tests do without a report: waits for the main loop, the window icon, and the engine's context
 * menu, for which a second thread clicks while the loop runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "app/page_message_sizes.h"
#include "base/base64.h"
#include "host_fixture.h"
#include "loop_pump.h"

// Last: the X headers define names the project uses.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "editor_window.h"
#include "x11_popups.h"
#include "x11_window_icon.h"

namespace tarn::testing {
namespace {

TEST(GtkHost, PageCallsCommandsAndGetsRepliesAndErrorTexts) {
    HostFixture fixture;
    fixture.on_call = [](host::PageCall call) {
        if (call.command == "echo") {
            call.reply(base::Json{{"label", call.window_label}, {"args", call.args}}.dump());
        } else if (call.command == "bytes") {
            // Bytes travel in JSON as base64 under the key $tarnBytes; the page has to see a
            // Uint8Array with 0, 1 and 255 instead. The same form is checked in the other
            // direction, where [7, 8] becomes "Bwg=".
            call.reply(std::string(R"({"data":{"$tarnBytes":"AAH/"}})"));
        } else {
            call.reply(fail("Failed to do " + call.command + ": \"quoted\""));
        }
    };
    auto report = fixture.run_page(R"JS(
        (async () => {
          const out = { inlineRan: window.inlineRan === true, label: window.__TARN__.label };
          out.echo = await window.__TARN__.invoke('echo', { n: 1, bytes: new Uint8Array([7, 8]) });
          try { await window.__TARN__.invoke('nope'); } catch (e) { out.error = e; out.errorType = typeof e; }
          const reply = await window.__TARN__.invoke('bytes');
          out.bytes = { isArray: reply.data instanceof Uint8Array, values: Array.from(reply.data) };
          await window.__TARN__.invoke('report', out);
        })();
    )JS",
                                   "overlay-3");
    ASSERT_TRUE(report) << "the page never reported";
    EXPECT_EQ((*report)["inlineRan"], false) << "the security policy must block inline scripts";
    EXPECT_EQ((*report)["label"], "overlay-3");
    EXPECT_EQ((*report)["echo"]["label"], "overlay-3");
    EXPECT_EQ((*report)["echo"]["args"]["n"], 1);
    EXPECT_EQ((*report)["echo"]["args"]["bytes"], (base::Json{{"$tarnBytes", "Bwg="}}));
    EXPECT_EQ((*report)["error"], "Failed to do nope: \"quoted\"");
    EXPECT_EQ((*report)["errorType"], "string");
    EXPECT_EQ((*report)["bytes"]["isArray"], true);
    EXPECT_EQ((*report)["bytes"]["values"], (base::Json{0, 1, 255}));
}

// The message wraps its arguments in one more level: 511 nested arrays make 512 in all.
TEST(GtkHost, MessagesNestedPastTheLimitAreMalformed) {
    HostFixture fixture;
    size_t calls = 0;
    fixture.on_call = [&](host::PageCall call) {
        ++calls;
        call.reply(base::Json{{"args", call.args}}.dump());
    };
    // nested(1) is [] and each turn of its loop adds a level, so nested(511) prints as 511 opening
    // and 511 closing brackets, 1022 characters.
    auto report = fixture.run_page(R"JS(
        (async () => {
          const nested = (depth) => { let v = []; for (let i = 1; i < depth; i++) v = [v]; return v; };
          const out = {};
          const echoed = await window.__TARN__.invoke('echo', nested(511));
          out.atLimit = JSON.stringify(echoed.args).length;
          try { await window.__TARN__.invoke('echo', nested(512)); out.past = 'accepted'; }
          catch (e) { out.past = e; }
          await window.__TARN__.invoke('report', out);
        })();
    )JS");
    ASSERT_TRUE(report) << "the page never reported";
    EXPECT_EQ((*report)["atLimit"], 2 * 511);
    EXPECT_EQ((*report)["past"], "malformed command message");
    // Only the first echo counts: the deeper one was turned down before the handler, and 'report'
    // is taken by the fixture.
    EXPECT_EQ(calls, 1u);
}

// A call far longer than its command takes is refused by its length, before it is parsed, and
// answered with the reason; a picture's command takes one as long, and a message whose start
// names such a command but which parses to another is refused all the same. Prints how long the
// refusal took the page and the longest the main loop was held meanwhile.
TEST(GtkHost, CallsLongerThanTheirCommandTakesAreRefusedWithTheReason) {
    host::gtk::HostOptions options;
    options.message_limits = app::page_message_limits();
    HostFixture fixture("default-src 'self'; script-src 'self'", std::move(options));
    std::vector<std::string> reached;
    size_t picture_chars = 0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point last_tick = Clock::now();
    Clock::duration longest_stall{}, stall_while_refused{};
    // A lambda that captures nothing can serve as GLib's C callback, so its state comes in through
    // this pair. The timer is due every 5 ms; if the loop is held for 80 ms, the gap between two
    // ticks grows to at least that and is kept as the longest.
    std::pair<Clock::time_point*, Clock::duration*> ticks{&last_tick, &longest_stall};
    const guint ticker = g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
            auto* state = static_cast<std::pair<Clock::time_point*, Clock::duration*>*>(data);
            const auto now = Clock::now();
            *state->second = std::max(*state->second, now - *state->first);
            *state->first = now;
            return G_SOURCE_CONTINUE;
        },
        &ticks);
    fixture.on_call = [&](host::PageCall call) {
        if (call.command == "mark") {
            // The page brackets the refused call with two marks. Resetting at the first and
            // copying at the second keeps the picture's long call, which comes later, out of the
            // figure.
            if (call.args["phase"] == "before") longest_stall = {};
            if (call.args["phase"] == "after") stall_while_refused = longest_stall;
            call.reply(std::string("null"));
            return;
        }
        reached.push_back(call.command);
        if (call.command == "write_image_to_clipboard")
            picture_chars = call.args["data"]["$tarnBytes"].get_ref<const std::string&>().size();
        call.reply(std::string("\"done\""));
    };
    // The last call goes round invoke(), which builds its own message, to post raw text with the
    // key "command" twice. The parser keeps the later one, get_app_info, so that is the name whose
    // limit applies.
    auto report = fixture.run_page(R"JS(
        (async () => {
          const tarn = window.__TARN__;
          const big = 'A'.repeat(50 * 1024 * 1024);
          const out = {};
          await tarn.invoke('mark', { phase: 'before' });
          const started = performance.now();
          try { out.ordinary = await tarn.invoke('get_app_info', { text: big }); }
          catch (e) { out.ordinary = e; }
          out.refusalMs = performance.now() - started;
          await tarn.invoke('mark', { phase: 'after' });
          out.small = await tarn.invoke('get_app_info', { text: 'A'.repeat(1000) });
          out.picture = await tarn.invoke('write_image_to_clipboard', { data: { $tarnBytes: big } });
          const post = window.webkit.messageHandlers.tarn;
          const twoNames = '{"command":"event.emit","command":"get_app_info","args":{"t":"' + big + '"}}';
          out.twoNames = JSON.parse(await post.postMessage(twoNames));
          await tarn.invoke('report', out);
        })();
    )JS");
    // Removed before the assertions, as the timer points at locals that a failing one would leave
    // behind.
    g_source_remove(ticker);
    ASSERT_TRUE(report) << "the page never reported";
    // The 45 are the characters around the text: {"command":"get_app_info","args":{"text":""}}.
    // With 50 MiB of text that makes 52,428,845. The doubled command in the later check brings the
    // wrapping to 65.
    const std::string expected = "Command get_app_info refused: its message of " +
                                 std::to_string(50 * 1024 * 1024 + 45) +
                                 " characters is over the 1048576 it takes";
    EXPECT_EQ((*report)["ordinary"], expected);
    EXPECT_EQ((*report)["small"], "done");
    EXPECT_EQ((*report)["picture"], "done");
    EXPECT_EQ(picture_chars, size_t{50} * 1024 * 1024);
    EXPECT_EQ((*report)["twoNames"]["error"],
              "Command get_app_info refused: its message of " +
                  std::to_string(50 * 1024 * 1024 + 65) + " characters is over the 1048576 it takes");
    // Neither refused call got to the handler; 'mark' returns before it is recorded.
    EXPECT_EQ(reached, (std::vector<std::string>{"get_app_info", "write_image_to_clipboard"}));
    std::printf("[ figures ] a 50 MiB call to an ordinary command: refused in %.0f ms in the page; "
                "the main loop held at most %.0f ms meanwhile\n",
                (*report)["refusalMs"].get<double>(),
                std::chrono::duration<double, std::milli>(stall_while_refused).count());
}

// GLib's and the engine's complaints (a freed script context among them), counted.
int criticals_seen = 0;
void count_criticals(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    // The level is a set of flags and may carry others besides, so it is masked rather than
    // compared. Messages still go to GLib's default handler and appear in the output.
    if (level & G_LOG_LEVEL_CRITICAL) ++criticals_seen;
    g_log_default_handler(domain, level, message, nullptr);
}

// A call its handler answers twice gets the first answer; the second must not let go of the
// engine's reply and script context once more, or the engine goes on with a freed context at the
// next call.
TEST(GtkHost, ACallAnsweredTwiceGetsTheFirstAnswerAndLaterCallsStillWork) {
    criticals_seen = 0;
    const GLogFunc before = g_log_set_default_handler(count_criticals, nullptr);
    HostFixture fixture;
    fixture.on_call = [&](host::PageCall call) {
        if (call.command == "twice") {
            // Both copies stand for the same call, so the rule of one answer has to hold across
            // copies and not just within one.
            auto copy = call.reply;
            call.reply(std::string("\"first\""));
            copy(std::string("\"second\""));
        } else if (call.command == "echo") {
            call.reply(base::Json(call.args).dump());
        } else {
            call.reply(fail("unexpected"));
        }
    };
    // The 200 echoes after the five double answers are there to run into a context let go once too
    // often. Each returns its own number, so a mixed-up reply counts as a miss.
    auto report = fixture.run_page(R"JS(
        (async () => {
          const out = { answers: [] };
          for (let i = 0; i < 5; i++) out.answers.push(await window.__TARN__.invoke('twice'));
          let echoed = 0;
          for (let i = 0; i < 200; i++) echoed += (await window.__TARN__.invoke('echo', { i })).i === i ? 1 : 0;
          out.echoed = echoed;
          await window.__TARN__.invoke('report', out);
        })();
    )JS");
    ASSERT_TRUE(report) << "the page never reported";
    g_log_set_default_handler(before, nullptr);
    EXPECT_EQ((*report)["answers"],
              base::Json::parse(R"(["first","first","first","first","first"])"));
    EXPECT_EQ((*report)["echoed"], 200);
    EXPECT_EQ(criticals_seen, 0);
}

TEST(GtkHost, EventsReachListenersAndRepliesMayComeFromOtherThreads) {
    HostFixture fixture;
    fixture.on_call = [&](host::PageCall call) {
        if (call.command == "ready") {
            // Answer from a worker thread, then emit an event the page waits for.
            std::thread([&fixture, call = std::move(call)] {
                call.reply(std::string("\"ok\""));
                (void)fixture.host().emit("shortcut-triggered", "window");
            }).detach();
            return;
        }
        call.reply(fail("unexpected"));
    };
    // The listener is added before 'ready' is sent. The worker emits right after its reply, so a
    // listener added later could miss the event.
    auto report = fixture.run_page(R"JS(
        window.__TARN__.addListener('shortcut-triggered', (e) => {
          window.__TARN__.invoke('report', { event: e.event, payload: e.payload });
        });
        window.__TARN__.invoke('ready');
    )JS");
    ASSERT_TRUE(report);
    EXPECT_EQ((*report)["event"], "shortcut-triggered");
    EXPECT_EQ((*report)["payload"], "window");
}

// An event's name and payload are data to the page, whatever they hold: text that would close a
// string and run code, line separators, and a capture's megabyte of bytes, each intact; text that
// is not UTF-8 arrives mended.
TEST(GtkHost, EventPayloadsArriveIntactAndNothingInThemRuns) {
    HostFixture fixture;
    std::vector<uint8_t> bytes(1 << 20);
    // i * 31 alone repeats every 256 bytes; the shift moves the pattern on by one every 512, so
    // byte 0 is 0 and byte 512 is 1, and a lost or swapped block shows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    uint64_t sum = 0;
    // Depends on the order: 1, 2 gives 1 * 33 + 2 = 35, but 2, 1 gives 67. The modulus keeps the
    // page's doubles exact, as no step passes 2^53.
    for (uint8_t b : bytes) sum = (sum * 33 + b) % 1000000007u;
    // If this ran, __ran would be 1; if the event name did, it would be 2. The report says which,
    // and 0 for neither.
    const std::string hostile = "\"); window.__ran = 1; (\"</script>\u2028\u2029\\";
    const std::string event = "odd \"event\"');window.__ran=2;//";
    fixture.on_call = [&](host::PageCall call) {
        if (call.command == "ready") {
            call.reply(std::string("null"));
            base::Json payload{{"text", hostile},
                               {"data", {{"$tarnBytes", base::base64::encode(bytes)}}}};
            (void)fixture.host().emit_json("mended", "{\"text\":\"a\xff\"}");
            (void)fixture.host().emit_json(event, payload.dump());
            return;
        }
        call.reply(fail("unexpected"));
    };
    auto report = fixture.run_page(R"JS(
        window.__TARN__.addListener('mended', (e) => { window.__mended = e.payload.text; });
        window.__TARN__.addListener()JS" +
                                   base::Json(event).dump() + R"JS(, (e) => {
          let sum = 0;
          for (const b of e.payload.data) sum = (sum * 33 + b) % 1000000007;
          window.__TARN__.invoke('report', { event: e.event, text: e.payload.text,
            isBytes: e.payload.data instanceof Uint8Array, length: e.payload.data.length, sum,
            ran: window.__ran === undefined ? 0 : window.__ran, mended: window.__mended });
        });
        window.__TARN__.invoke('ready');
    )JS");
    ASSERT_TRUE(report);
    EXPECT_EQ((*report)["event"], event);
    EXPECT_EQ((*report)["text"], hostile);
    EXPECT_EQ((*report)["isBytes"], true);
    EXPECT_EQ((*report)["length"], bytes.size());
    EXPECT_EQ((*report)["sum"], sum);
    EXPECT_EQ((*report)["ran"], 0);
    EXPECT_EQ((*report)["mended"], "a\uFFFD");
}

// A thread waiting for the main loop when it stops must not wait for good.
TEST(GtkHost, WaitsForTheMainLoopAreGivenUpOnceItStops) {
    host::gtk::GtkHost host(host::gtk::HostOptions{});
    std::atomic<bool> served{false};
    std::promise<bool> answer;
    auto answered = answer.get_future();
    std::thread waiter;
    // Queued before the loop runs and served once it does. quit() comes first, so the worker's
    // request is made to a loop already told to stop.
    host.run_on_main([&] {
        host.quit();
        // Posted while the loop winds down or after it has stopped: neither is ever served.
        waiter = std::thread(
            [&] { answer.set_value(host.run_on_main_and_wait([&] { served = true; })); });
    });
    host.run();
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the wait outlived the main loop";
    waiter.join();
    EXPECT_FALSE(answered.get());
    EXPECT_FALSE(served);
    std::string shown;
    // From another thread, show() has to go through the main loop; now that it has stopped, the
    // call returns an error instead of waiting.
    std::thread([&] {
        auto status = host.show("main");
        shown = status ? "shown" : status.error();
    }).join();
    EXPECT_EQ(shown, "the main loop has stopped");

    // A loop that runs again serves new waits, and never the one given up.
    bool ran_again = false;
    host.run_on_main([&] {
        waiter = std::thread([&] {
            ran_again = host.run_on_main_and_wait([&] {});
            // Quits only after the wait was served, or the second run might end before it.
            host.run_on_main([&] { host.quit(); });
        });
    });
    host.run();
    waiter.join();
    EXPECT_TRUE(ran_again);
    EXPECT_FALSE(served);
}

TEST(GtkHost, NavigationToOtherOriginsIsRefused) {
    HostFixture fixture;
    // sessionStorage outlives a load of the page, so a second run of the script knows it is one
    // and reports at once. If the navigation is refused, the first page is still there after 1500
    // ms and reports its own address.
    auto report = fixture.run_page(R"JS(
        if (sessionStorage.getItem('tried')) {
          window.__TARN__.invoke('report', { navigated: true });
        } else {
          sessionStorage.setItem('tried', '1');
          location.href = 'http://127.0.0.1:9/elsewhere';
          setTimeout(() => window.__TARN__.invoke('report', { navigated: false, href: location.href }), 1500);
        }
    )JS");
    ASSERT_TRUE(report);
    EXPECT_EQ((*report)["navigated"], false);
    EXPECT_EQ((*report)["href"], "tarn://localhost/index.html");
}

TEST(GtkHost, WindowsCarryTheDefaultIconAndABadPictureIsRefused) {
    HostFixture fixture;
    EXPECT_EQ(fixture.host().set_default_window_icon({2, 2, {1, 2, 3}}).error(),
              "cannot set the window icon: pixel buffer of 3 bytes does not match 2x2 RGBA (16 "
              "bytes)");
    // Two pixels, the second half transparent: the property holds straight ARGB.
    ASSERT_TRUE(fixture.host().set_default_window_icon(
        {2, 1, {0x10, 0x20, 0x30, 0xff, 0xaa, 0xbb, 0xcc, 0x80}}));

    host::WindowSpec spec;
    spec.label = "main";
    ASSERT_TRUE(fixture.host().create(spec));
    GtkWidget* window = fixture.host().native_window("main");
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(window); }));
    GdkWindow* native = gtk_widget_get_window(window);
    // Width and height come first, then one number per pixel: the bytes 10 20 30 ff turn into
    // 0xff102030. Had the colours been multiplied by alpha, the second pixel's aa would read 55.
    EXPECT_EQ(x11_window_icons(GDK_DISPLAY_XDISPLAY(gdk_window_get_display(native)),
                               GDK_WINDOW_XID(native)),
              (std::vector<unsigned long>{2, 1, 0xff102030, 0x80aabbcc}));
    (void)fixture.host().destroy("main");
}

// XTest events come in as if from the real mouse: screen -1 means the current one, button 3 is the
// right one. Each step is synced and followed by 20 ms, which gives the program time to see the
// pointer arrive before the press, and the press before the release.
void right_click_at(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const Bool down : {True, False}) {
        XTestFakeButtonEvent(display, 3, down, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Sleeps between looks and turns no loop, so it is for a thread beside the main one, where
// pump_until() would not do. The condition is tried before the deadline, so one that already holds
// succeeds even with a timeout of 0.
bool wait_for(const std::function<bool()>& done, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The engine's menu ("Open Image in New Window", "Reload", ...) does nothing for our pages; in a
// text field its cut, copy and paste are wanted.
TEST(GtkHost, TheEngineMenuOpensOnlyInTextFields) {
    HostFixture fixture;
    std::thread hand;
    size_t popups_before = 0;
    // Both results start at the value that fails, so the test passes only if both checks really
    // ran.
    bool menu_on_page = true;
    bool menu_in_field = false;
    fixture.on_call = [&](host::PageCall call) {
        if (call.command != "ready") return call.reply(fail("unexpected"));
        call.reply(std::string("null"));
        GdkWindow* native = gtk_widget_get_window(fixture.host().native_window("main"));
        const Window xid = GDK_WINDOW_XID(native);
        // The clicks come from a second thread with its own X connection, as the main loop must
        // stay free to show the menu. `xid` is copied because it is local to this handler, which
        // returns while the thread still runs.
        hand = std::thread([&, xid] {
            Display* display = XOpenDisplay(nullptr);
            const auto [x, y] = screen_origin(display, xid);
            popups_before = shown_popups(display);
            const auto menu_shown = [&] { return shown_popups(display) > popups_before; };
            // A menu, were there one, comes within a moment of the click.
            right_click_at(display, x + 100, y + 150);
            // A passing test waits this out in full, so it is short; the 30 s below end as soon as
            // the menu appears.
            menu_on_page = wait_for(menu_shown, 1500);
            if (menu_on_page) press_keys(display, {XK_Escape});
            right_click_at(display, x + 300, y + 150);
            menu_in_field = wait_for(menu_shown, 30000);
            press_keys(display, {XK_Escape});
            XCloseDisplay(display);
            // quit() ends run_page() without a report, which is why its result is dropped.
            fixture.host().run_on_main([&] { fixture.host().quit(); });
        });
    };
    (void)fixture.run_page(R"JS(
      addEventListener('DOMContentLoaded', () => {
        const plain = document.createElement('div');
        const field = document.createElement('textarea');
        for (const [element, left] of [[plain, 0], [field, 200]]) {
          Object.assign(element.style, { position: 'fixed', top: '0', left: `${left}px`, width: '200px', height: '300px', margin: '0', boxSizing: 'border-box' });
          document.body.append(element);
        }
        plain.textContent = 'words on the page';
        window.__TARN__.invoke('ready');
      });
    )JS");
    // The thread starts only on 'ready'; joining one that never started would throw.
    ASSERT_TRUE(hand.joinable()) << "the page never got ready";
    hand.join();
    EXPECT_FALSE(menu_on_page) << "a right click on the page opened the engine's menu";
    EXPECT_TRUE(menu_in_field) << "a right click in a text field opened no menu";
}

}  // namespace
}  // namespace tarn::testing
