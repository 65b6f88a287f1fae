/*
 * Checks how captures reach the disk by writing real files and then reading back their names,
 * modes and bytes. The fixture redirects the runtime folder before a test body runs, so the code
 * under test resolves its capture folder inside tmp_, at the path captures() gives. The refusal
 * tests first plant a link or a plain file in the way, then check the error text and that nothing
 * was written through it. Later tests cover streamed writes, the cleanup of leftovers and the
 * fallback under /tmp.
 */
#include "capture/temp_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/png_codec.h"
#include "base/strict_png.h"
#include "host/temp_folder.h"

namespace tarn::capture {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    // lstat reports on a link itself instead of its target, so a link in place of a file or folder
    // cannot pass on its target's mode.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    // The mask keeps the set-id and sticky bits along with the permissions, so a stray special bit
    // also fails a comparison with 0600 or 0700.
    return st.st_mode & 07777;
}

base::RgbaImage picture() {
    base::RgbaImage image{3, 2, std::vector<uint8_t>(3 * 2 * 4)};
    // The 24 bytes run 0, 11, 22 up to 23 * 11 = 253, which still fits a byte, so no two are equal
    // and a swapped channel or pixel shows up.
    for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<uint8_t>(i * 11);
    return image;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty second iterator marks the end of the stream. A file that cannot be opened reads as
    // an empty string, not as a failure.
    return {std::istreambuf_iterator<char>(in), {}};
}

// Points $XDG_RUNTIME_DIR at a fresh folder for the test and restores it afterwards.
class TempCaptureTest : public testing::Test {
  protected:
    void SetUp() override {
        // The value is copied because the setenv below may invalidate the pointer getenv returned.
        // An empty optional means the variable was unset, which differs from set but empty.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
        ::setenv("XDG_RUNTIME_DIR", tmp_.path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    fs::path captures() const { return tmp_.path() / "tarn-screenshot-captures"; }

    // Members outlive TearDown, so the folder is still there until the variable no longer points
    // at it.
    host::testing::TempFolder tmp_;
    std::optional<std::string> saved_;
    // Must stay declared before png_, whose initializer reads it.
    const base::RgbaImage picture_ = picture();
    const std::vector<uint8_t> png_ = *base::encode_png(base::view_of(picture_));
};

TEST_F(TempCaptureTest, WritesPrivateUniquelyNamedFilesInAPrivateFolder) {
    auto first = write_temp_capture("scroll", png_);
    auto second = write_temp_capture("scroll", png_);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(second.ok()) << second.error();
    // Prefix and bytes are the same in both calls, so only the generated part can keep the names
    // apart.
    EXPECT_NE(*first, *second);

    const fs::path path(*first);
    EXPECT_EQ(path.parent_path(), captures());
    // The fixed 4 and the [89ab] digit are the version and variant marks of a random (version 4)
    // UUID.
    EXPECT_THAT(
        path.filename().string(),
        testing::MatchesRegex("scroll-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                              "[0-9a-f]{12}\\.png"));
    const std::string written = contents(path);
    EXPECT_EQ(written, std::string(png_.begin(), png_.end()));
    auto read = test::read_png_strictly(
        std::span(reinterpret_cast<const uint8_t*>(written.data()), written.size()));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->image.rgba, picture_.rgba);
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(mode_of(captures()), 0700u);
}

TEST_F(TempCaptureTest, LooseFolderOfOursIsTightened) {
    fs::create_directory(captures());
    // The mode is set in a separate step because the umask would trim the one given at creation.
    fs::permissions(captures(), fs::perms(0777));
    ASSERT_TRUE(write_temp_capture("native-selector", png_).ok());
    EXPECT_EQ(mode_of(captures()), 0700u);
}

TEST_F(TempCaptureTest, FolderThatIsALinkOrAFileIsRefused) {
    const fs::path elsewhere = tmp_.mkdir("elsewhere");
    // The link leads to a real folder, so code that followed it would succeed; the refusal has to
    // come from looking at the link itself.
    fs::create_directory_symlink(elsewhere, captures());
    auto linked = write_temp_capture("scroll", png_);
    ASSERT_FALSE(linked.ok());
    EXPECT_THAT(linked.error(), StartsWith("Failed to create capture temp dir: "));
    EXPECT_THAT(linked.error(), HasSubstr("is not a folder"));
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // Removes the link, not the folder behind it, which frees the name for a plain file.
    fs::remove(captures());
    tmp_.put("tarn-screenshot-captures", "a file");
    EXPECT_THAT(write_temp_capture("scroll", png_).error(),
                StartsWith("Failed to create capture temp dir: "));
}

TEST_F(TempCaptureTest, PrefixMustBeOneComponent) {
    for (std::string_view prefix : {"../x", "a/b", "", ".."}) {
        auto written = write_temp_capture(prefix, png_);
        ASSERT_FALSE(written.ok()) << prefix;
        // This is the write error, not the folder error of the test above: the folder is fine and
        // the prefix is what gets refused.
        EXPECT_THAT(written.error(), StartsWith("Failed to write temp capture: "));
    }
    // is_empty throws for a missing path, so this also shows that the folder exists although each
    // write was refused.
    EXPECT_TRUE(fs::is_empty(captures()));
    EXPECT_FALSE(fs::exists(tmp_.path() / "x-"));
}

TEST_F(TempCaptureTest, PrivateFileIsCreatedExclusivelyNeverThroughALink) {
    const fs::path folder = *private_temp_folder("tarn-screenshot-captures");
    const fs::path victim = tmp_.put("victim.txt", "keep me");
    // The link's target exists, so opening the name without exclusive creation would overwrite
    // victim.txt.
    fs::create_symlink(victim, folder / "overlay-1-overlay.bmp");
    tmp_.put("tarn-screenshot-captures/taken.bmp", "old");

    for (const char* name : {"overlay-1-overlay.bmp", "taken.bmp"}) {
        auto written = write_private_file(folder, name, png_);
        ASSERT_FALSE(written.ok()) << name;
        // This is the system's text for EEXIST; a link and an ordinary file must both give it.
        EXPECT_THAT(written.error(), HasSubstr("File exists"));
    }
    EXPECT_EQ(contents(victim), "keep me");
    EXPECT_EQ(contents(folder / "taken.bmp"), "old");

    // A free name in the same folder works, so the refusals above were about the names and not the
    // folder.
    auto fresh = write_private_file(folder, "overlay-2-overlay-1.bmp", png_);
    ASSERT_TRUE(fresh.ok()) << fresh.error();
    EXPECT_EQ(*fresh, folder / "overlay-2-overlay-1.bmp");
    EXPECT_EQ(mode_of(*fresh), 0600u);
}

TEST_F(TempCaptureTest, AStreamedFileAppearsUnderItsNameOnlyWhole) {
    const fs::path folder = *private_temp_folder("tarn-screenshot-captures");
    const fs::path final_path = folder / "overlay-5-overlay.bmp";
    // The name comes from the same function the writer's callers can use, so the test does not
    // depend on how it is spelled.
    const fs::path part_path = folder / partial_file_name("overlay-5-overlay.bmp");
    const std::vector<uint8_t> half(1000, 7);
    bool seen_part_only = false;
    auto written = write_private_file_streamed(
        folder, "overlay-5-overlay.bmp", [&](const ByteSink& sink) -> Status {
            (void)sink(half);
            // Sampled between the two chunks, when the file is half written: the bytes must be
            // under the partial name and the final name must not exist yet.
            seen_part_only = !fs::exists(final_path) && fs::exists(part_path);
            (void)sink(half);
            return {};
        });
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_TRUE(seen_part_only);
    // Two chunks of 1000 bytes.
    EXPECT_EQ(fs::file_size(final_path), 2000u);
    EXPECT_EQ(mode_of(final_path), 0600u);
    EXPECT_FALSE(fs::exists(part_path));

    // A producer that fails leaves neither name; a file that exists is never replaced.
    auto failed = write_private_file_streamed(folder, "overlay-6-overlay.bmp",
                                              [&](const ByteSink& sink) -> Status {
                                                  (void)sink(half);
                                                  return fail("the picture went away");
                                              });
    // The producer's message comes back unchanged, with no prefix added.
    EXPECT_EQ(failed.error(), "the picture went away");
    auto again = write_private_file(folder, "overlay-5-overlay.bmp", png_);
    ASSERT_FALSE(again.ok());
    EXPECT_THAT(again.error(), HasSubstr("File exists"));
    EXPECT_EQ(fs::file_size(final_path), 2000u);
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename());
    // One entry in the whole folder rules out the final and partial names of overlay-6 as well as
    // a partial file left by the refused second write.
    EXPECT_EQ(names, std::vector<std::string>{"overlay-5-overlay.bmp"});
}

// At start only what is proven not to be the only copy of a capture goes: a file mid-write, a
// scratch encode of the editor, and a capture whose very bytes the library holds. A capture the
// library never took stays, as does everything else; a link is removed without touching what it
// points at.
TEST_F(TempCaptureTest, LeftoverCapturesGoOnlyWhenTheLibraryHoldsThemOrTheyWereNeverWhole) {
    const std::string uuid = "0f8c2a7e-3b1d-4c9e-8a6f-1d2e3f4a5b6c";
    const std::string other = "1f8c2a7e-3b1d-4c9e-8a6f-1d2e3f4a5b6c";
    const fs::path folder = tmp_.mkdir("captures");
    const fs::path images = tmp_.mkdir("library/images");
    const fs::path outside = tmp_.put("keep/target.png", "outside");
    // Both library pictures are 22 bytes long, so a matching size alone cannot tell which one a
    // capture equals. Each temporary stream closes at the end of its statement, so the bytes are
    // on disk before the cleanup runs.
    std::ofstream(images / "a.png") << "picture in the library";
    std::ofstream(images / "b.png") << "picture of same size!!";
    // The first two go because a.png holds the same bytes. The exports and .part files match no
    // library picture and go on their names alone.
    const std::vector<std::pair<std::string, std::string>> leftovers = {
        {"native-selector-" + uuid + ".png", "picture in the library"},
        {"scroll-" + uuid + ".png", "picture in the library"},
        {"export-" + uuid + ".webp", "x"},
        {"export-" + uuid + ".jpg", "x"},
        {".scroll-" + uuid + ".png.part", "half"},
        {".native-selector-" + uuid + ".png.part", "half"},
    };
    // The later entries each break the name pattern in one way: an extra suffix, a UUID one
    // character short, g as a digit, an unexpected extension or an unknown prefix. Library bytes
    // do not help a file whose name does not fit.
    const std::vector<std::pair<std::string, std::string>> kept = {
        // Never taken into the library: the only copy.
        {"native-selector-" + other + ".png", "the only copy of this"},
        // As long as a library picture, but not the same bytes.
        {"scroll-" + other + ".png", "picture in the librarz"},
        {"overlay-1.bmp", "x"},
        {"notes.txt", "x"},
        {"scroll-" + uuid + ".png.bak", "picture in the library"},
        {"scroll-" + uuid.substr(1) + ".png", "x"},
        {"scroll-" + std::string(36, 'g') + ".png", "x"},
        {"export-" + uuid + ".gif", "x"},
        {"other-" + uuid + ".png", "picture in the library"},
    };
    for (const auto& [name, text] : leftovers) std::ofstream(folder / name) << text;
    for (const auto& [name, text] : kept) std::ofstream(folder / name) << text;
    // Swaps the first UUID digit, 0f8c to 2f8c, for a well-formed name that none of the files
    // above uses.
    const std::string link = "scroll-" + std::string("2") + uuid.substr(1) + ".png";
    fs::create_symlink(outside, folder / link);

    // Six leftovers and the link make 7.
    EXPECT_EQ(remove_leftover_temp_captures(folder, images), leftovers.size() + 1);
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(folder)) left.push_back(item.path().filename());
    std::vector<std::string> kept_names;
    for (const auto& [name, text] : kept) kept_names.push_back(name);
    // Directory iteration has no fixed order, so the names are compared as a set.
    EXPECT_THAT(left, ::testing::UnorderedElementsAreArray(kept_names));
    EXPECT_EQ(contents(outside), "outside");
    EXPECT_EQ(contents(folder / ("native-selector-" + other + ".png")), "the only copy of this");
    EXPECT_EQ(remove_leftover_temp_captures(folder / "missing", images), 0u);
    // Without a library folder no capture is proven to be in it.
    std::ofstream(folder / ("scroll-" + uuid + ".png")) << "picture in the library";
    // The same name and bytes were removed in the first call; with no library folder to compare
    // against, the file stays.
    EXPECT_EQ(remove_leftover_temp_captures(folder, tmp_.path() / "no-library"), 0u);
}

TEST_F(TempCaptureTest, WithoutAnAbsoluteRuntimeFolderUsesAPrivateFolderInTmp) {
    ::setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    // The relative value replaces the one from SetUp, and TearDown still restores the original.
    auto folder = user_temp_folder();
    ASSERT_TRUE(folder.ok()) << folder.error();
    // The effective user id in the name gives each user a separate folder in the shared /tmp.
    EXPECT_EQ(*folder, fs::path(fmt::format("/tmp/tarn-screenshot-{}", ::geteuid())));
    EXPECT_EQ(mode_of(*folder), 0700u);
}

}  // namespace
}  // namespace tarn::capture
