/*
 * Writes text and pictures through GtkClipboardService and reads them back with xclip, a separate
 * process, so the data crosses the X server as it would for a user's other programs. The owner of
 * an X selection has to answer requests from its own loop, which is why the reader runs through
 * run_pumping. Writes from a second thread, refused input and a rival owner on a second X
 * connection are checked with the same read-back.
 */
#include "host/gtk/gtk_clipboard.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "host/gtk/gtk_host.h"
#include "loop_pump.h"

// Last: Xlib's macros clash with names of ours.
#include <X11/Xlib.h>
#undef Status

namespace tarn::testing {
namespace {

// A real PNG of noise, well over the size that X hands over in one piece.
std::vector<uint8_t> noise_png(int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    guint length = 0;
    guchar* pixels = gdk_pixbuf_get_pixels_with_length(pixbuf, &length);
    // The fixed seed gives the same picture on every run. Only the top byte of the state is used:
    // the low bits of such a generator repeat in short cycles, which PNG would compress away.
    uint32_t seed = 12345;
    for (guint i = 0; i < length; ++i) {
        seed = seed * 1664525u + 1013904223u;
        pixels[i] = static_cast<guchar>(seed >> 24);
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    // An ASSERT cannot stand in a function that returns a value, so a failed save goes on with a
    // null buffer and size 0 and gives an empty vector.
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
    std::vector<uint8_t> png(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return png;
}

class GtkClipboardTest : public ::testing::Test {
  protected:
    // What another program reading the clipboard gets for `target`.
    static std::string read_back(const std::string& target = "") {
        std::vector<std::string> argv = {"xclip", "-selection", "clipboard", "-o"};
        if (!target.empty()) argv.insert(argv.end(), {"-t", target});
        ProcessResult result = run_pumping(argv);
        EXPECT_TRUE(result.exited && result.exit_code == 0) << "xclip failed for " << target;
        return result.out;
    }

    // Declared before clipboard_, which is built from it, and so destroyed after it.
    host::gtk::GtkHost host_{host::gtk::HostOptions{}};
    host::gtk::GtkClipboardService clipboard_{host_};
};

TEST_F(GtkClipboardTest, TextReadsBackAsUtf8) {
    const std::string text = "Grüße — 截图 ✓\n\tsecond line";
    ASSERT_TRUE(clipboard_.write_text(text));
    EXPECT_EQ(read_back(), text);
    EXPECT_NE(read_back("TARGETS").find("SAVE_TARGETS"), std::string::npos)
        << "a clipboard manager must be able to keep the text";
}

TEST_F(GtkClipboardTest, PngIsOfferedAsTheSameBytes) {
    const std::vector<uint8_t> png = noise_png(600, 500);
    // At 4 bytes a pixel the noise is 600 x 500 x 4 = 1,200,000 bytes and hardly compresses, so
    // the PNG stays above 1,048,576.
    ASSERT_GT(png.size(), 1u << 20);
    ASSERT_TRUE(clipboard_.write_png(png));

    const std::string targets = read_back("TARGETS");
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    EXPECT_NE(targets.find("SAVE_TARGETS"), std::string::npos) << targets;
    const std::string bytes = read_back("image/png");
    // The sizes come first because std::equal reads as many bytes from the second range as the
    // first one holds.
    ASSERT_EQ(bytes.size(), png.size());
    EXPECT_TRUE(std::equal(png.begin(), png.end(), bytes.begin(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
}

TEST_F(GtkClipboardTest, WritesFromAWorkerThreadRunOnTheMainLoop) {
    std::atomic<bool> done = false;
    Status written = fail("not run");
    std::thread worker([&] {
        written = clipboard_.write_text("from a worker");
        done = true;
        g_main_context_wakeup(nullptr);
    });
    // Pumping comes before join(): the write needs the main loop, so joining first would leave
    // both threads waiting.
    const bool finished = pump_until([&] { return done.load(); });
    // Joined before the assertions, since returning with a joinable thread would end the process.
    worker.join();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(read_back(), "from a worker");
}

TEST_F(GtkClipboardTest, RefusedInputLeavesTheClipboardAsItWas) {
    ASSERT_TRUE(clipboard_.write_text("kept"));

    const std::string signature = "\x89PNG\r\n\x1a\n";
    const std::vector<std::string> not_png = {
        "",
        "plain text, not a picture",
        signature.substr(0, 7),
        "\xff\xd8\xff\xe0\x00\x10JFIF",
    };
    for (const std::string& bytes : not_png) {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        Status written = clipboard_.write_png({data, bytes.size()});
        ASSERT_FALSE(written) << "accepted " << ::testing::PrintToString(bytes);
        EXPECT_EQ(written.error(), "Failed to write image to clipboard: not a PNG picture");
    }
    // The length 8 keeps the zero byte and what follows it; without it the string would be just
    // "cut".
    for (const std::string& text : {std::string("\xff\xfe bad"), std::string("cut\0here", 8)}) {
        Status written = clipboard_.write_text(text);
        ASSERT_FALSE(written) << "accepted " << ::testing::PrintToString(text);
        EXPECT_EQ(written.error(),
                  "Failed to write text to clipboard: the text is not valid UTF-8");
    }
    EXPECT_EQ(read_back(), "kept");
}

// Another program takes the clipboard and the program offers a picture a moment later, before its
// loop has even heard that it lost the clipboard: the picture is what a reader gets.
TEST_F(GtkClipboardTest, AnOfferRightAfterAnotherProgramTookTheClipboardIsKept) {
    const std::vector<uint8_t> first = noise_png(40, 30);
    const std::vector<uint8_t> second = noise_png(41, 30);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window taker = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    for (const int pause_ms : {0, 1, 3, 10}) {
        SCOPED_TRACE(pause_ms);
        ASSERT_TRUE(clipboard_.write_png(first));
        // The condition never holds, so this turns the loop for the whole 20 ms and lets the first
        // offer settle.
        pump_until([] { return false; }, 20);
        XSetSelectionOwner(other, clipboard, taker, CurrentTime);
        XSync(other, False);
        ASSERT_EQ(XGetSelectionOwner(other, clipboard), taker);
        // A plain sleep, not a pump: the notice of the loss may reach the program's connection,
        // but its loop does not get to handle it.
        if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        ASSERT_TRUE(clipboard_.write_png(second));
        const std::string bytes = read_back("image/png");
        ASSERT_EQ(bytes.size(), second.size()) << "the offer was lost";
        EXPECT_TRUE(std::equal(second.begin(), second.end(), bytes.begin(),
                               [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
        EXPECT_NE(XGetSelectionOwner(other, clipboard), taker);
    }
    XDestroyWindow(other, taker);
    XCloseDisplay(other);
}

}  // namespace
}  // namespace tarn::testing
