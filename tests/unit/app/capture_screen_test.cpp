/*
 * Drives CaptureCommands against fake platform, windows, sleeper and clipboards, and reads the
 * outcome from what those fakes recorded and from files on disk. One clipboard accepts anything,
 * one notes the intake folder's content at the moment it is offered a picture, and one can refuse.
 * The tests that keep files work in a temporary folder, parse the JSON reply and compare it with
 * the record and picture in the intake. Where a test keeps several captures, the intake is emptied
 * between them, because the expected counts are for a single capture.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "app/capture_commands.h"
#include "base/json.h"
#include "fake_platform.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host.h"

namespace tarn::app {
namespace {

using State = fakes::FakeWindows::State;
using std::chrono::milliseconds;

class NullClipboard final : public host::Clipboard {
  public:
    Status write_text(const std::string&) override { return {}; }
    Status write_png(std::span<const uint8_t>) override { return {}; }
};

// The wait before the picture is for a main window that has to leave the screen; one that is
// not on it is captured at once.
TEST(CaptureScreen, WaitsOnlyForAMainWindowThatWasOnTheScreen) {
    struct Case {
        const char* name;
        std::optional<State> main;
        int polls_on_screen;  // how often the server still reports it shown after the hide
        std::vector<milliseconds> sleeps;
    };
    // The second case traced: the callback answers yes while asked is 0 and 1, then no at 2, which
    // gives two waits of 10 ms before the last one of 160 ms. With 0 polls the first answer is
    // already no and just the 160 ms remain.
    const std::vector<Case> cases = {
        {"visible and focused", State{true, false, true, false}, 0, {milliseconds(160)}},
        {"visible behind another program",
         State{true, false, false, false},
         2,
         {milliseconds(10), milliseconds(10), milliseconds(160)}},
        {"in the tray", State{false, false, false, false}, 0, {}},
        {"minimized", State{true, true, false, false}, 0, {}},
        {"hidden and minimized", State{false, true, false, false}, 0, {}},
        {"no main window", std::nullopt, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture::testing::FakeCapturePlatform platform;
        platform.screen.monitor_list = {{"only", 0, 0, 64, 32, true}};
        fakes::FakeWindows windows;
        if (c.main) windows.windows["main"] = *c.main;
        NullClipboard clipboard;
        base::FakeSleeper sleeper;
        // Counts the questions put to the callback below, which answers yes until the case's
        // number is used up.
        int asked = 0;
        CaptureCommands commands{{platform.context,
                                  windows,
                                  clipboard,
                                  sleeper,
                                  platform.clock,
                                  {},
                                  [&] { return asked++ < c.polls_on_screen; },
                                  {}}};
        for (const char* mode : {"fullscreen", "monitor"}) {
            SCOPED_TRACE(mode);
            // The sleeper and the counter carry over from the previous mode. Left alone, the
            // second mode would be compared with the waits of both, and the callback would start
            // past its limit.
            sleeper.sleeps.clear();
            asked = 0;
            // The capture before has hidden the window, so its state is put back; otherwise the
            // second mode would find nothing to wait for.
            if (c.main) windows.windows["main"] = *c.main;
            ASSERT_TRUE(commands.capture_screen({mode, false, false}));
            EXPECT_EQ(sleeper.sleeps, c.sleeps);
            if (c.main) {
                // This holds for the minimized case too: it starts with visible set, needs no
                // wait, and has to be hidden all the same.
                EXPECT_FALSE(windows.windows["main"].visible) << "left in the picture";
            }
        }
    }
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// What the intake holds at the moment the clipboard is offered the picture.
class IntakeWatchingClipboard final : public host::Clipboard {
  public:
    explicit IntakeWatchingClipboard(std::filesystem::path intake) : intake_(std::move(intake)) {}
    Status write_text(const std::string&) override { return {}; }
    // The folder is read inside the call, since a look at it after the command has returned could
    // not tell whether the files were written before or after the offer.
    Status write_png(std::span<const uint8_t> png) override {
        offered = std::string(png.begin(), png.end());
        std::error_code error;
        kept.clear();
        // With an error code given, a folder that does not exist yields no entries instead of an
        // exception, so kept stays empty and the test's count of two fails.
        for (const auto& item : std::filesystem::directory_iterator(intake_, error)) {
            kept[item.path().filename().string()] = file_text(item.path());
        }
        return {};
    }
    std::string offered;
    std::map<std::string, std::string> kept;

  private:
    std::filesystem::path intake_;
};

// Every capture is in the library's intake, picture and record, before the clipboard is offered
// it; the reply names the record, so the page's entry is the one the intake would make.
TEST(CaptureScreen, KeepsEachCaptureInTheIntakeBeforeTheClipboardIsOfferedIt) {
    // mkdtemp replaces the six X in place, so this has to be a writable array, and root can be
    // taken from it only after the call.
    char pattern[] = "/tmp/tarn-intake-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    // The test does not create this folder, and check removes it after each capture, so a capture
    // has to be able to make it, parent included.
    const std::filesystem::path intake_folder = root / "library" / "intake";
    capture::testing::FakeCapturePlatform platform;
    platform.screen.monitor_list = {{"only", 0, 0, 64, 32, true}};
    fakes::FakeWindows windows;
    IntakeWatchingClipboard clipboard(intake_folder);
    base::FakeSleeper sleeper;
    capture::CaptureIntake intake(intake_folder, platform.clock);
    CaptureCommands commands{
        {platform.context, windows, clipboard, sleeper, platform.clock, {}, {}, {}, {}, &intake}};
    const int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               platform.clock.wall_now().time_since_epoch())
                               .count();
    const auto check = [&](const Reply& reply, const std::string& mode, int width, int height) {
        ASSERT_TRUE(reply) << reply.error();
        auto answer = base::parse_json(*reply);
        ASSERT_TRUE(answer);
        const base::Json& record = (*answer)["intake"];
        ASSERT_TRUE(record.is_object()) << *reply;
        const std::string id = record.value("id", "");
        EXPECT_EQ(id.size(), 36u);
        EXPECT_EQ(record["timestamp"], now_ms);
        EXPECT_EQ(record["width"], width);
        EXPECT_EQ(record["height"], height);
        EXPECT_EQ(record["captureMode"], mode);
        // At the offer the record stood beside the very picture offered.
        ASSERT_EQ(clipboard.kept.size(), 2u);
        // The count has to come before these lookups, because [] adds an empty entry for a name
        // that is missing. A picture kept under another name therefore shows up as an empty string
        // against the offered bytes.
        EXPECT_EQ(clipboard.kept[id + ".png"], clipboard.offered);
        auto kept_record = base::parse_json(clipboard.kept[id + ".json"]);
        ASSERT_TRUE(kept_record);
        EXPECT_EQ(*kept_record, record);
        // The mask keeps the bits of owner, group and others. What is left must be exactly read
        // and write for the owner, 0600, so other accounts cannot read a capture's record.
        EXPECT_EQ((std::filesystem::status(intake_folder / (id + ".json")).permissions() &
                   std::filesystem::perms::all),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // Two files left behind would make the next capture's count 4.
        std::filesystem::remove_all(intake_folder);
    };
    for (const char* mode : {"fullscreen", "monitor"}) {
        SCOPED_TRACE(mode);
        check(commands.capture_screen({mode, true, false}), mode, 64, 32);
    }
    check(commands.capture_region({0, 0, 8, 4, true}), "region", 8, 4);
    std::filesystem::remove_all(root);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A folder that is not there sets error and counts as 0, so the check after the preview holds
// whether or not the folder has been made by then.
size_t files_in(const std::filesystem::path& folder) {
    std::error_code error;
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); ++it) {
        ++count;
    }
    return count;
}

// A picked window and a listed monitor are captures like the others: kept in the intake, the
// reply naming the record, before the page sees them. The window picker's previews take the same
// command and are no captures: the intake stays empty.
TEST(CaptureWindowAndMonitor, KeepEachCaptureInTheIntakeAndNoPreview) {
    char pattern[] = "/tmp/tarn-intake-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    const std::filesystem::path intake_folder = root / "intake";
    capture::testing::FakeCapturePlatform platform;
    platform.screen.monitor_list = {{"only", 0, 0, 64, 32, true}};
    platform.windows.window_list = {{7, "Editor", 0, 0, 80, 60, false}};
    fakes::FakeWindows windows;
    NullClipboard clipboard;
    base::FakeSleeper sleeper;
    capture::CaptureIntake intake(intake_folder, platform.clock);
    CaptureCommands commands{
        {platform.context, windows, clipboard, sleeper, platform.clock, {}, {}, {}, {}, &intake}};
    CommandBodies bodies;
    commands.add_to(bodies);

    // The preview goes first, while the intake is still empty, so that a single file left by it
    // would show in the count.
    auto preview = bodies.capture_window(7, true);
    ASSERT_TRUE(preview) << preview.error();
    auto previewed = base::parse_json(*preview);
    ASSERT_TRUE(previewed);
    EXPECT_FALSE(previewed->contains("intake")) << *preview;
    EXPECT_EQ(previewed->value("width", 0), 80);
    EXPECT_EQ(files_in(intake_folder), 0u);

    const auto kept = [&](const Reply& reply, const std::string& mode, int width, int height) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(reply) << reply.error();
        auto answer = base::parse_json(*reply);
        ASSERT_TRUE(answer);
        const base::Json& record = (*answer)["intake"];
        ASSERT_TRUE(record.is_object()) << *reply;
        const std::string id = record.value("id", "");
        EXPECT_EQ(record["captureMode"], mode);
        EXPECT_EQ(record["width"], width);
        EXPECT_EQ(record["height"], height);
        auto on_disk = base::parse_json(read_file(intake_folder / (id + ".json")));
        ASSERT_TRUE(on_disk);
        EXPECT_EQ(*on_disk, record);
        // The very picture the page is answered.
        const std::string png = read_file(intake_folder / (id + ".png"));
        // The escape \x89 ends at P, which is no hex digit, so the literal is four characters
        // long, as many as are taken from the file.
        EXPECT_EQ(png.substr(0, 4), "\x89PNG");
        EXPECT_EQ(files_in(intake_folder), 2u);
        std::filesystem::remove_all(intake_folder);
    };
    kept(bodies.capture_window(7, false), "window", 80, 60);
    kept(bodies.capture_monitor(0), "monitor", 64, 32);
    std::filesystem::remove_all(root);
}

// The quick editor's hand-off is kept as a region capture with its annotations, the record
// answered; what is not a picture with a list of annotations is refused and keeps nothing.
TEST(KeepHandedCapture, KeepsThePictureWithItsAnnotationsAndRefusesWhatIsNoHandOff) {
    char pattern[] = "/tmp/tarn-intake-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    const std::filesystem::path intake_folder = root / "intake";
    capture::testing::FakeCapturePlatform platform;
    fakes::FakeWindows windows;
    NullClipboard clipboard;
    base::FakeSleeper sleeper;
    capture::CaptureIntake intake(intake_folder, platform.clock);
    CaptureCommands commands{
        {platform.context, windows, clipboard, sleeper, platform.clock, {}, {}, {}, {}, &intake}};
    // Twelve bytes that open like a PNG but stop before any size is given, so the 40 by 30 in the
    // record can only come from the arguments.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    const auto annotations =
        base::Json::parse(R"([{"id":"a","type":"arrow","points":[1,2,30,20],"stroke":"#f00"}])");

    auto reply = commands.keep_handed_capture({png, 40, 30, annotations});
    ASSERT_TRUE(reply) << reply.error();
    // Here the reply is the record itself, where the capture commands put it under the key intake.
    auto record = base::parse_json(*reply);
    ASSERT_TRUE(record);
    const std::string id = record->value("id", "");
    EXPECT_EQ((*record)["captureMode"], "region");
    EXPECT_EQ((*record)["width"], 40);
    EXPECT_EQ((*record)["height"], 30);
    EXPECT_EQ((*record)["annotations"], annotations);
    auto written = base::parse_json(read_file(intake_folder / (id + ".json")));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, *record);
    EXPECT_EQ(read_file(intake_folder / (id + ".png")), std::string(png.begin(), png.end()));

    // Each entry spoils one argument and leaves the others valid, so the expected text can come
    // only from the check of that argument.
    struct Refused {
        const char* name;
        HandedCaptureArgs args;
        const char* error;
    };
    const Refused refused[] = {
        {"no size", {png, 0, 30, annotations}, "Invalid region size"},
        {"no PNG",
         {{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, 40, 30, annotations},
         "The handed picture is not a PNG"},
        {"annotations that are no list",
         {png, 40, 30, base::Json::object()},
         "The handed annotations are not a list of annotations"},
        {"a list of other things",
         {png, 40, 30, base::Json::parse("[1]")},
         "The handed annotations are not a list of annotations"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        auto answer = commands.keep_handed_capture(r.args);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), r.error);
    }
    // The folder still holds the picture and the record of the accepted hand-off, so 2 means that
    // the refused ones added nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(intake_folder),
                            std::filesystem::directory_iterator()),
              2);
    std::filesystem::remove_all(root);
}

// A clipboard that refuses the picture, or takes it.
class SwitchableClipboard final : public host::Clipboard {
  public:
    Status write_text(const std::string&) override { return {}; }
    // Counted before the refusal, so a refused offer shows as one attempt and a retry would show
    // as two.
    Status write_png(std::span<const uint8_t>) override {
        ++offers;
        if (refuse) return fail("no clipboard owner");
        return {};
    }
    bool refuse = false;
    int offers = 0;
};

// The reply says the picture is on the clipboard exactly when the back end put it there, so the
// page copies it only when nobody else did.
TEST(CaptureScreen, TheReplySaysWhetherThePictureIsOnTheClipboard) {
    capture::testing::FakeCapturePlatform platform;
    platform.screen.monitor_list = {{"only", 0, 0, 64, 32, true}};
    fakes::FakeWindows windows;
    SwitchableClipboard clipboard;
    base::FakeSleeper sleeper;
    // No intake is given here, so the captures and their replies have to work without one.
    CaptureCommands commands{
        {platform.context, windows, clipboard, sleeper, platform.clock, {}, {}, {}, {}, nullptr}};
    // Gives true for a flag set to true, false for a reply without the key, and no value for a
    // failed command, a reply that is no object, or a key with some other value. No value equals
    // neither expected bool, so a reply that spells out false fails as well.
    const auto on_clipboard = [](const Reply& reply) -> std::optional<bool> {
        if (!reply) return std::nullopt;
        auto answer = base::parse_json(*reply);
        if (!answer || !answer->is_object()) return std::nullopt;
        if (!answer->contains("skipInitialClipboardCopy")) return false;
        const base::Json& flag = (*answer)["skipInitialClipboardCopy"];
        return flag.is_boolean() && flag.get<bool>() ? std::optional(true) : std::nullopt;
    };
    // In the refused case the command must still succeed: a failed reply would give no value
    // instead of the expected false. offers is the count for one capture, which is why it is reset
    // before each command.
    const struct {
        const char* name;
        bool copy;
        bool refuse;
        int offers;
        bool on;
    } cases[] = {
        {"copied", true, false, 1, true},
        {"the clipboard refused it", true, true, 1, false},
        {"not asked to copy", false, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard.refuse = c.refuse;
        for (const char* mode : {"fullscreen", "monitor"}) {
            SCOPED_TRACE(mode);
            clipboard.offers = 0;
            EXPECT_EQ(on_clipboard(commands.capture_screen({mode, c.copy, false})), c.on);
            EXPECT_EQ(clipboard.offers, c.offers);
        }
        clipboard.offers = 0;
        EXPECT_EQ(on_clipboard(commands.capture_region({0, 0, 8, 4, c.copy})), c.on);
        EXPECT_EQ(clipboard.offers, c.offers);
    }
}

}  // namespace
}  // namespace tarn::app
