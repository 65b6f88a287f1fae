/*
 * Runs StderrScrollLog against a real temporary folder and compares what reaches standard error
 * and the disk. The fixture makes the folder, clears the environment variable and gives the log a
 * callback that answers the folder. Tests then set the variable, make calls inside stderr_of and
 * check the captured text before they look at the files. The variable belongs to the whole
 * process, so it is cleared both before and after a test to keep one test from switching on
 * another.
 */
#include "scrolling/scroll_debug.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/png_codec.h"
#include "base/strict_png.h"

namespace tarn::scrolling {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fills 3 x 2 x 4 = 24 bytes with 0, 10, ... 230. All differ and fit a byte, alpha included, so a
// swapped, dropped or altered channel shows up in a comparison.
Frame small_frame() {
    Frame frame{3, 2, {}};
    for (uint8_t i = 0; i < 24; ++i) frame.rgba.push_back(static_cast<uint8_t>(i * 10));
    return frame;
}

class ScrollDebugTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::path(testing::TempDir()) / "tarn-scroll-debug-test-XXXXXX");
        // mkdtemp writes the final name over the six X's in place, which is why the pattern is a
        // mutable string and is copied to folder_ afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        unsetenv(kScrollDebugVariable);
    }
    void TearDown() override {
        unsetenv(kScrollDebugVariable);
        fs::remove_all(folder_);
    }

    // Sets an empty value on purpose: the presence of the variable is what counts.
    void switch_on() { setenv(kScrollDebugVariable, "", 1); }

    // Runs `body` and answers what it wrote to standard error.
    template <class Body>
    std::string stderr_of(Body body) {
        // GoogleTest allows one capture of standard error at a time, so calls to this helper must
        // not be nested.
        testing::internal::CaptureStderr();
        body();
        return testing::internal::GetCapturedStderr();
    }

    fs::path folder_;
    // Counts how often log_ asks for its folder, so a test can show that it didn't ask at all.
    int folder_calls_ = 0;
    // The log is built before SetUp has run. Capturing `this` makes the callback read folder_ when
    // it is called, by which time the folder exists.
    StderrScrollLog log_{[this]() -> Result<fs::path> {
        ++folder_calls_;
        return folder_;
    }};
};

TEST_F(ScrollDebugTest, SwitchIsThePresenceOfTheVariable) {
    EXPECT_FALSE(scroll_debug_enabled());
    // Even "0" and the empty string switch debugging on, since the value isn't interpreted.
    for (const char* value : {"", "0", "1"}) {
        setenv(kScrollDebugVariable, value, 1);
        EXPECT_TRUE(scroll_debug_enabled()) << value;
        EXPECT_TRUE(log_.debug_enabled()) << value;
    }
    unsetenv(kScrollDebugVariable);
    // The same log object changes its answer, so the variable is read again after construction and
    // not remembered.
    EXPECT_FALSE(log_.debug_enabled());
}

TEST_F(ScrollDebugTest, SwitchedOffOnlyPlainLinesAreWritten) {
    const std::string written = stderr_of([&] {
        log_.line("✓ Found reliable overlap");
        log_.debug_line("Analyzing overlap for frame 1...");
        log_.debug_record("frame=1");
        log_.debug_image("scroll_frame_01", small_frame());
    });
    EXPECT_EQ(written, "✓ Found reliable overlap\n");
    // With debugging off the folder isn't even requested, so a plain run has no folder to create.
    EXPECT_EQ(folder_calls_, 0);
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(ScrollDebugTest, RecordsAccumulateAcrossLogsAndFollowTheSwitch) {
    switch_on();
    const std::string written = stderr_of([&] {
        log_.debug_line("Analyzing overlap for frame 1...");
        log_.debug_record("capture_start x=1");
        // A second log over the same folder must append to the file the first one began;
        // truncating it would lose "capture_start x=1".
        StderrScrollLog second([this]() -> Result<fs::path> { return folder_; });
        second.debug_record("frame=1 best_score=0.000");
        // From here on both logs must be silent, so neither "frame=2" nor the second debug line
        // may turn up below.
        unsetenv(kScrollDebugVariable);
        second.debug_record("frame=2");
        log_.debug_line("Analyzing overlap for frame 2...");
    });
    EXPECT_EQ(written, "Analyzing overlap for frame 1...\n");
    const fs::path log_file = folder_ / "scroll-debug.log";
    EXPECT_EQ(read_text(log_file), "capture_start x=1\nframe=1 best_score=0.000\n");
    struct stat info {};
    ASSERT_EQ(::stat(log_file.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: reading and writing for the
    // owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ScrollDebugTest, ImagesAreSavedAsPngAndReplaced) {
    switch_on();
    const fs::path path = folder_ / "scroll_frame_01.png";
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the image is saved over it.
    std::ofstream(path) << "older content";
    const Frame frame = small_frame();

    const std::string written = stderr_of([&] { log_.debug_image("scroll_frame_01", frame); });
    EXPECT_EQ(written, "Saved scroll debug frame to " + path.string() + "\n");
    const std::string bytes = read_text(path);
    auto decoded = test::read_png_strictly(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->image.width, 3u);
    EXPECT_EQ(decoded->image.height, 2u);
    EXPECT_EQ(decoded->image.rgba, frame.rgba);
}

TEST_F(ScrollDebugTest, FolderFailureIsAWarningForEveryWrite) {
    switch_on();
    // The callback fails each time it is asked. Three writes must give three warnings, so a
    // failure is neither remembered nor reported just once.
    StderrScrollLog log([]() -> Result<fs::path> { return fail("Permission denied"); });
    const std::string written = stderr_of([&] {
        log.debug_record("frame=1");
        log.debug_image("scroll_frame_01", small_frame());
        log.debug_record("frame=2");
    });
    EXPECT_EQ(written,
              "Warning: couldn't create scroll debug dir: Permission denied\n"
              "Warning: couldn't create scroll debug dir: Permission denied\n"
              "Warning: couldn't create scroll debug dir: Permission denied\n");
}

TEST_F(ScrollDebugTest, PlantedLinksAreNotFollowed) {
    switch_on();
    const fs::path target = folder_ / "elsewhere";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, folder_ / "scroll-debug.log");
    fs::create_symlink(target, folder_ / "scroll_frame_02.png");

    const std::string written = stderr_of([&] {
        log_.debug_record("frame=2");
        log_.debug_image("scroll_frame_02", small_frame());
    });
    // ELOOP is what open reports for a symbolic link when told not to follow it. Both writes must
    // fail this way and leave the target's "keep" as it was.
    const std::string cause = std::strerror(ELOOP);
    EXPECT_EQ(written, "Warning: couldn't open scroll debug log: " + cause +
                           "\nWarning: couldn't save scroll debug frame scroll_frame_02: " + cause +
                           "\n");
    EXPECT_EQ(read_text(target), "keep");
}

TEST_F(ScrollDebugTest, MissingFolderAndBadImageAreWarnings) {
    switch_on();
    // This folder is never created, so both writes fail with ENOENT: the log doesn't make the
    // folder its callback names.
    const fs::path gone = folder_ / "gone";
    StderrScrollLog log([gone]() -> Result<fs::path> { return gone; });
    Frame broken = small_frame();
    // Seven bytes can't hold 3 x 2 pixels, so the encoder refuses the frame. Calling it directly
    // supplies the error text expected in the warning.
    broken.rgba.resize(7);
    const auto encoder = base::encode_png(base::view_of(broken));
    ASSERT_FALSE(encoder);

    const std::string written = stderr_of([&] {
        log.debug_record("frame=3");
        log.debug_image("scroll_frame_03", small_frame());
        // Goes through log_, whose folder exists, which leaves the encoder as the cause of this
        // third warning.
        log_.debug_image("scroll_analysis_prev_03", broken);
    });
    const std::string cause = std::strerror(ENOENT);
    EXPECT_EQ(written, "Warning: couldn't open scroll debug log: " + cause +
                           "\nWarning: couldn't save scroll debug frame scroll_frame_03: " + cause +
                           "\nWarning: couldn't save scroll debug frame scroll_analysis_prev_03: " +
                           encoder.error() + "\n");
    EXPECT_FALSE(fs::exists(folder_ / "scroll_analysis_prev_03.png"));
}

}  // namespace
}  // namespace tarn::scrolling
