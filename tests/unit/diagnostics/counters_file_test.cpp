/*
 * Checks loading, setting aside and writing of the counters file on a real temporary folder. Each
 * test plants a file at the counters path or writes one through CountersFile, then looks at both
 * the answer and what is left on disk. The fake clock is not advanced here, so the time stamp in
 * set-aside names is the same in each test.
 */
#include "diagnostics/counters_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_clock.h"
#include "host/temp_folder.h"

namespace tarn::diagnostics {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A valid document padded with trailing spaces to exactly `size` bytes.
std::string padded_document(size_t size) {
    std::string text = R"({"schemaVersion":1,"runs":[{"appVersion":"1.2.3","platform":"linux",)"
                       R"("arch":"x86_64","startedUnixSeconds":5,"cleanExit":true,)"
                       R"("nativeReadyMs":7,"errors":{}}]})";
    // JSON allows trailing whitespace, so the padding changes the size but not the meaning. A size
    // below the text's own length would cut the document short.
    text.resize(size, ' ');
    return text;
}

class CountersFileTest : public ::testing::Test {
  protected:
    host::testing::TempFolder temp;
    base::FakeClock clock;
    // Built from temp and then used by the two members below, so the declaration order matters.
    fs::path folder = temp.path() / "com.tarn.screenshot" / "diagnostics";
    CountersFile file{folder};
    const fs::path set_aside_name = folder / "counters.json.corrupt-20240115T000000Z";
};

TEST_F(CountersFileTest, FirstLoadCreatesTheFolderAndAnswersAnEmptyRecord) {
    auto loaded = file.load(clock.wall_now());
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(loaded->record, Record{});
    EXPECT_FALSE(loaded->set_aside);
    EXPECT_EQ(file.path(), folder / "counters.json");
}

TEST_F(CountersFileTest, ReadsUpToTheSizeCapAndSetsAsideAnythingLarger) {
    // Exactly at the cap of 16384 bytes the file is still read; one byte more, below, is set aside
    // although its JSON is just as valid.
    temp.put("com.tarn.screenshot/diagnostics/counters.json", padded_document(16384));
    auto at_cap = file.load(clock.wall_now());
    ASSERT_TRUE(at_cap) << at_cap.error();
    ASSERT_EQ(at_cap->record.runs.size(), 1u);
    EXPECT_FALSE(at_cap->set_aside);

    const std::string too_large = padded_document(16385);
    temp.put("com.tarn.screenshot/diagnostics/counters.json", too_large);
    auto over_cap = file.load(clock.wall_now());
    ASSERT_TRUE(over_cap) << over_cap.error();
    EXPECT_EQ(over_cap->record, Record{});
    EXPECT_EQ(over_cap->set_aside, set_aside_name);
    EXPECT_EQ(contents(set_aside_name), too_large);
    // Setting aside moves the file, so the counters path is free for the next write.
    EXPECT_FALSE(fs::exists(file.path()));
}

TEST_F(CountersFileTest, NeverSetsAsideOverAnEarlierSetAsideFile) {
    // None of these texts is JSON, so each load sets one aside. The clock stands still, so all
    // three want the same name and the later two get -2 and -3.
    for (const char* text : {"first", "second", "third"}) {
        temp.put("com.tarn.screenshot/diagnostics/counters.json", text);
        ASSERT_TRUE(file.load(clock.wall_now()));
    }
    EXPECT_EQ(contents(set_aside_name), "first");
    EXPECT_EQ(contents(set_aside_name.string() + "-2"), "second");
    EXPECT_EQ(contents(set_aside_name.string() + "-3"), "third");
}

TEST_F(CountersFileTest, RefusesATextOverTheCapAndKeepsTheFile) {
    // The load creates the folder that the write below needs.
    ASSERT_TRUE(file.load(clock.wall_now()));
    Record small;
    small.runs = {diagnostics::Run{"1.2.3", "linux", "x86_64", 5, false, std::nullopt, {}}};
    ASSERT_TRUE(file.write(small));
    const std::string before = contents(file.path());

    Record huge = small;
    // The version alone is longer than the 16384-byte cap.
    huge.runs[0].app_version = std::string(20000, '1');
    const Status written = file.write(huge);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("over the 16384-byte limit"), std::string::npos);
    // The refusal must come before the existing file is touched.
    EXPECT_EQ(contents(file.path()), before);
}

TEST_F(CountersFileTest, FailsWhenTheFolderCannotBeCreated) {
    // A plain file where a parent folder belongs makes creating the path fail.
    temp.put("com.tarn.screenshot", "a file where the folder should be");
    auto loaded = file.load(clock.wall_now());
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().starts_with("Failed to create "));
}

}  // namespace
}  // namespace tarn::diagnostics
