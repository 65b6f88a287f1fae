/*
 * Checks how a capture is written to disk by auto_save_image, and how capture_file_stem names it.
 * A request carries the source, as a path or as bytes, with the target folder, file stem, format
 * and quality; the result is the path written or an error. Source files must lie below the capture
 * folder and targets must be one of the named save folders, both set up by the fixture inside a
 * temporary folder. Saved files are read back and compared by pixels, bytes, name or mode. Many
 * failure tests also check that the output folder was not even created.
 */
#include "capture/auto_save.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/image_decode.h"
#include "base/jpeg_codec.h"
#include "base/png_codec.h"
#include "base/strict_png.h"
#include "host/temp_folder.h"

namespace tarn::capture {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Bytes = std::vector<uint8_t>;

base::RgbaImage picture(uint32_t width = 12, uint32_t height = 7) {
    base::RgbaImage image{width, height, Bytes(size_t{width} * height * 4)};
    // The pattern also fills the alpha bytes, so lost transparency shows up. Values wrap at 256:
    // byte 3 is 39, byte 20 is 260 - 256 = 4.
    for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<uint8_t>(i * 13);
    return image;
}

// Unwraps the result directly, so the picture must be one that encode_png accepts.
Bytes png_of(const base::RgbaImage& image) {
    return *base::encode_png(base::view_of(image));
}

// A file that cannot be opened gives an empty vector and no error.
Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The pixels of a saved PNG as a strict reader sees them; empty when it refuses the file.
Bytes strict_png_pixels(const fs::path& path) {
    auto read = test::read_png_strictly(read_bytes(path));
    EXPECT_TRUE(read.ok()) << path << ": " << read.error();
    return read ? read->image.rgba : Bytes{};
}

// Makes the capture folder but not the output folder, so a test can tell from the existence of
// out_ whether a save got as far as creating it.
class AutoSaveTest : public testing::Test {
  protected:
    AutoSaveTest() : captures_(tmp_.mkdir("captures")), out_(tmp_.path() / "shots") {}

    // A request from bytes into the output folder; tests change what they look at.
    AutoSaveRequest request(const Bytes& bytes, std::string_view format = "png") const {
        // The request holds a span over the caller's bytes and does not own them, so the vector
        // has to outlive it.
        return AutoSaveRequest{std::nullopt,  std::span<const uint8_t>(bytes),
                               out_.native(), "tarnscreenshot_2026-03-07_09-05-02",
                               format,        90};
    }
    Result<std::string> save(const AutoSaveRequest& r) const {
        // The capture folder is the only place source files may come from; save_folders_ lists
        // where pictures may go, and tests change it.
        const std::vector<fs::path> roots = {captures_};
        return auto_save_image(r, roots, save_folders_);
    }
    std::vector<std::string> files_in(const fs::path& dir) const {
        std::vector<std::string> names;
        if (!fs::exists(dir)) return names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The order of these members matters: captures_ and out_ are made from tmp_, and save_folders_
    // copies out_.
    host::testing::TempFolder tmp_;
    fs::path captures_;
    fs::path out_;
    std::vector<fs::path> save_folders_ = {out_};
    const Bytes png_ = png_of(picture());
};

TEST_F(AutoSaveTest, FormatPicksEncodingAndExtensionByExactName) {
    struct Case {
        std::string_view format;
        std::string_view extension;
        base::ImageFormat written;
    };
    // Names are matched with their case: "JPG" and "WebP" are not known formats and fall back to
    // PNG, as the empty name does.
    const Case cases[] = {
        {"png", "png", base::ImageFormat::png},  {"jpeg", "jpg", base::ImageFormat::jpeg},
        {"jpg", "jpg", base::ImageFormat::jpeg}, {"webp", "webp", base::ImageFormat::webp},
        {"JPG", "png", base::ImageFormat::png},  {"", "png", base::ImageFormat::png},
        {"WebP", "png", base::ImageFormat::png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format));
        auto saved = save(request(png_, c.format));
        ASSERT_TRUE(saved.ok()) << saved.error();
        const fs::path expected =
            out_ / ("tarnscreenshot_2026-03-07_09-05-02." + std::string(c.extension));
        EXPECT_EQ(*saved, expected.string());
        const Bytes written = read_bytes(expected);
        EXPECT_EQ(base::sniff_image_format(written), c.written);
        auto decoded = base::decode_image(written);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded->image.width, 12u);
        // JPEG loses detail, so its pixels are not compared; PNG and WebP have to return them
        // exactly.
        if (c.written != base::ImageFormat::jpeg) {
            EXPECT_EQ(decoded->image.rgba, picture().rgba);
        }
        if (c.written == base::ImageFormat::png) {
            EXPECT_EQ(strict_png_pixels(expected), picture().rgba);
        }
        // Several cases end in the same file name, and a file left behind would push the next one
        // to a "-2" name.
        fs::remove(expected);
    }
}

TEST_F(AutoSaveTest, JpegQualityIsClampedToOneToHundred) {
    const base::RgbaImage source = picture();
    const auto view = base::view_of(source);
    // 0 is raised to 1, 255 is lowered to 100, and 42 passes through unchanged.
    for (auto [given, used] : {std::pair{0, 1}, {255, 100}, {42, 42}}) {
        auto r = request(png_, "jpeg");
        r.quality = static_cast<uint8_t>(given);
        auto saved = save(r);
        ASSERT_TRUE(saved.ok()) << saved.error();
        // The bytes must equal those of a direct encode at the expected quality. The file is read
        // from the returned path because the later rounds get numbered names.
        EXPECT_EQ(read_bytes(*saved), *base::encode_jpeg(view, used)) << "quality " << given;
    }
}

TEST_F(AutoSaveTest, PngKeepsTheColourTypeOfTheSource) {
    auto from_png = save(request(png_, "png"));
    ASSERT_TRUE(from_png.ok()) << from_png.error();
    // Byte 25 is the colour type: 8 bytes of signature, 4 of length, 4 of type, 4 of width, 4 of
    // height and 1 of bit depth come before it.
    EXPECT_EQ(read_bytes(*from_png)[25], 6);  // IHDR colour type RGBA
    EXPECT_EQ(strict_png_pixels(*from_png), picture().rgba);

    const base::RgbaImage source = picture();
    const Bytes jpeg = *base::encode_jpeg(base::view_of(source), 90);
    auto from_jpeg = save(request(jpeg, "png"));
    ASSERT_TRUE(from_jpeg.ok()) << from_jpeg.error();
    EXPECT_EQ(read_bytes(*from_jpeg)[25], 2);  // RGB: a JPEG has no alpha to keep
    // Compared with the decoded JPEG and not with picture(), since the loss happened before the
    // save.
    EXPECT_EQ(strict_png_pixels(*from_jpeg), base::decode_image(jpeg)->image.rgba);
}

TEST_F(AutoSaveTest, SavesWithinOneSecondKeepEveryPictureWithoutLeftovers) {
    ASSERT_TRUE(save(request(png_)).ok());
    const Bytes other = png_of(picture(3, 3));
    auto second = save(request(other));
    ASSERT_TRUE(second.ok()) << second.error();
    // The same bytes once more: equal content still gets a file of its own.
    auto third = save(request(other));
    ASSERT_TRUE(third.ok()) << third.error();
    EXPECT_EQ(*second, (out_ / "tarnscreenshot_2026-03-07_09-05-02-2.png").string());
    EXPECT_EQ(strict_png_pixels(*second), picture(3, 3).rgba);
    EXPECT_EQ(strict_png_pixels(*third), picture(3, 3).rgba);
    EXPECT_EQ(strict_png_pixels(out_ / "tarnscreenshot_2026-03-07_09-05-02.png"), picture().rgba);
    // "-" sorts before "." in ASCII, so the numbered names come first. The exact list also proves
    // that no temporary file stays behind.
    EXPECT_THAT(files_in(out_), testing::ElementsAre("tarnscreenshot_2026-03-07_09-05-02-2.png",
                                                     "tarnscreenshot_2026-03-07_09-05-02-3.png",
                                                     "tarnscreenshot_2026-03-07_09-05-02.png"));
}

TEST_F(AutoSaveTest, ASavedPictureGetsTheModeTheUmaskGives) {
    // New files start from 0666: without the bits of 022 that leaves 0644, without those of 077 it
    // leaves 0600.
    for (const auto& [umask, expected] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}}) {
        fs::remove_all(out_);
        // The umask belongs to the whole process, so it is put back right after the save, before
        // an assertion can leave the test.
        const mode_t old_umask = ::umask(umask);
        auto saved = save(request(png_));
        ::umask(old_umask);
        ASSERT_TRUE(saved.ok()) << saved.error();
        struct stat st {};
        ASSERT_EQ(::stat(saved->c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, expected) << "umask " << std::oct << umask;
    }
}

TEST_F(AutoSaveTest, CreatesMissingParentFolders) {
    auto r = request(png_);
    const std::string deep = (out_ / "a" / "b").string();
    r.dir = deep;
    // The deep folder itself has to be named as a save folder, because a subfolder of a named one
    // is refused. None of shots, a and b exists yet.
    save_folders_ = {deep};
    auto saved = save(r);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_TRUE(fs::is_regular_file(*saved));
}

TEST_F(AutoSaveTest, ReadsASourceFileFromTheCaptureFolderBeforeBytes) {
    const fs::path source = captures_ / "scroll-1.png";
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(png_.data()),
               static_cast<std::streamsize>(png_.size()));
    const std::string source_text = source.string();
    // These bytes cannot be decoded, so the save can succeed only by reading the file.
    const Bytes garbage = {1, 2, 3};
    auto r = request(garbage);
    r.source_path = source_text;
    auto saved = save(r);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(strict_png_pixels(*saved), picture().rgba);

    // An empty source path means "use the bytes".
    auto from_bytes = request(png_);
    from_bytes.source_path = "";
    EXPECT_TRUE(save(from_bytes).ok());
}

TEST_F(AutoSaveTest, FailuresComeInStepOrderAndWriteNothing) {
    // A valid PNG, so a refusal can only come from where it lies and not from what it holds.
    const fs::path outside =
        tmp_.put("elsewhere/secret.png", std::string(png_.begin(), png_.end()));
    const fs::path link = captures_ / "link.png";
    // The link lies inside the capture folder but leads out of it, so checking the name alone
    // would let it through.
    fs::create_symlink(outside, link);
    const std::string missing = (captures_ / "missing.png").string();
    const std::string outside_text = outside.string();
    const std::string link_text = link.string();
    const Bytes text_bytes = {'h', 'e', 'l', 'l', 'o'};

    struct Case {
        const char* name;
        AutoSaveRequest request;
        std::string error_start;
    };
    // Starts from a request that would succeed and changes only what the case is about. The
    // strings and bytes a case refers to are declared above, so they are alive when the save runs.
    const auto with = [&](auto change) {
        AutoSaveRequest r = request(png_);
        change(r);
        return r;
    };
    // Where two things are wrong, the message shows which check comes first. " /tmp/shots" is not
    // trimmed to a usable path: with its leading space it is not absolute.
    const Case cases[] = {
        {"blank folder before a valid source", with([](auto& r) { r.dir = "   "; }),
         "No save directory configured"},
        {"blank folder before a missing source", with([](auto& r) {
             // Both the folder and the source are unusable here, and the folder has to be
             // reported.
             r.dir = "\t";
             r.bytes.reset();
         }),
         "No save directory configured"},
        {"no source", with([](auto& r) { r.bytes.reset(); }), "No image source provided"},
        {"missing file does not fall back to bytes",
         with([&](auto& r) { r.source_path = missing; }), "Failed to read capture file: "},
        {"file outside the capture folders", with([&](auto& r) { r.source_path = outside_text; }),
         "Failed to read capture file: "},
        {"link out of the capture folder", with([&](auto& r) { r.source_path = link_text; }),
         "Failed to read capture file: "},
        {"relative source", with([](auto& r) { r.source_path = "captures/x.png"; }),
         "Failed to read capture file: "},
        {"bytes of text", with([&](auto& r) { r.bytes = text_bytes; }),
         "Failed to decode capture bytes: "},
        {"relative folder", with([](auto& r) { r.dir = "shots"; }), "Invalid save directory: "},
        {"folder with leading space", with([&](auto& r) { r.dir = " /tmp/shots"; }),
         "Invalid save directory: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto saved = save(c.request);
        ASSERT_FALSE(saved.ok());
        EXPECT_THAT(saved.error(), StartsWith(c.error_start));
        // Checked after each case, so a folder created too early is traced to the case that made
        // it.
        EXPECT_FALSE(fs::exists(out_));
    }
    // The table compares only the start of the message, which several causes share; this pins down
    // the actual reason.
    EXPECT_THAT(save(with([&](auto& r) { r.source_path = outside_text; })).error(),
                HasSubstr("outside the capture and library folders"));
}

// Only the folders named to it are written into, whatever spelling leads to them; every other
// folder is refused before anything is made there.
TEST_F(AutoSaveTest, WritesOnlyIntoTheNamedSaveFolders) {
    const fs::path link = tmp_.path() / "link-to-shots";
    // The folder has to exist before the loop, as the link and the ".." spelling can be resolved
    // only through a real folder.
    fs::create_directories(out_);
    fs::create_symlink(out_, link);
    for (const std::string& dir :
         {out_.string(), out_.string() + "/", link.string(), (out_ / ".." / "shots").string()}) {
        SCOPED_TRACE(dir);
        auto r = request(png_);
        r.dir = dir;
        auto saved = save(r);
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_TRUE(fs::is_regular_file(*saved));
    }
    // Cleared so that the checks after the next loop can show that no refused save made it again.
    fs::remove_all(out_);

    const fs::path home_like = tmp_.path() / "home";
    // Neither a folder below the save folder nor the one above it is accepted, and being a
    // permitted source does not make the capture folder a permitted target.
    for (const fs::path& dir :
         {home_like / ".config" / "autostart", out_ / "sub", out_.parent_path(), captures_}) {
        SCOPED_TRACE(dir.string());
        auto r = request(png_);
        const std::string text = dir.string();
        r.dir = text;
        auto saved = save(r);
        ASSERT_FALSE(saved.ok());
        // The message repeats the folder exactly as the request spelled it.
        EXPECT_EQ(saved.error(), "Invalid save directory: " + text +
                                     " is not the save folder set in the settings");
    }
    EXPECT_FALSE(fs::exists(out_));
    EXPECT_FALSE(fs::exists(home_like));
    EXPECT_TRUE(fs::is_empty(captures_));

    // With no save folder at all, nothing is written.
    save_folders_.clear();
    EXPECT_THAT(save(request(png_)).error(), StartsWith("Invalid save directory: "));
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(AutoSaveTest, FileStemMustBeOnePathComponent) {
    // The length keeps the NUL and what follows it: 4 + 1 + 4 = 9 bytes.
    const std::string with_nul("shot\0.png", 9);
    // The backslash is refused too, although Linux would allow it in a file name.
    for (std::string_view stem :
         {std::string_view("../escape"), std::string_view("a/b"), std::string_view("a\\b"),
          std::string_view(".."), std::string_view("."), std::string_view(""),
          std::string_view(with_nul), std::string_view("/etc/x")}) {
        auto r = request(png_);
        r.file_stem = stem;
        auto saved = save(r);
        ASSERT_FALSE(saved.ok()) << stem;
        EXPECT_THAT(saved.error(), StartsWith("Invalid file name: "));
    }
    EXPECT_FALSE(fs::exists(out_));
    // This is where "../escape" would have landed, one level above the output folder.
    EXPECT_FALSE(fs::exists(tmp_.path() / "escape.png"));
}

TEST_F(AutoSaveTest, UnwritableTargetsAreReported) {
    // The folder is a file.
    tmp_.put("shots", "not a folder");
    // The plain file has the very name of the output folder, so the folder cannot be created.
    auto saved = save(request(png_));
    ASSERT_FALSE(saved.ok());
    EXPECT_THAT(saved.error(), StartsWith("Failed to create save directory: "));

    // A name taken by a folder is passed over like a taken file name.
    fs::remove(out_);
    fs::create_directories(out_ / "tarnscreenshot_2026-03-07_09-05-02.png");
    saved = save(request(png_));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, (out_ / "tarnscreenshot_2026-03-07_09-05-02-2.png").string());

    // WebP cannot hold a picture this tall.
    const Bytes tall = png_of(picture(1, 17000));
    // The limit is 16383 pixels a side. The source itself is a valid PNG, so the failure comes
    // from the encoding step and not from decoding.
    saved = save(request(tall, "webp"));
    ASSERT_FALSE(saved.ok());
    EXPECT_THAT(saved.error(), StartsWith("Failed to encode image: "));
}

}  // namespace
}  // namespace tarn::capture

namespace tarn::capture {
namespace {

// The stem depends on the time zone of the process, so the test sets TZ itself and puts the old
// state back at the end. It uses EXPECT and not ASSERT, so a mismatch cannot skip that restoring.
TEST(CaptureFileStem, IsTheLocalDateAndTimeAsThePageWritesIt) {
    const char* previous = std::getenv("TZ");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    const std::string kept = previous ? previous : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ; not every local time function rereads it by itself.
    tzset();
    EXPECT_EQ(capture_file_stem(1772874302), "tarnscreenshot_2026-03-07_09-05-02");
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // The same instant, one hour later on the clock: Berlin is at UTC+1 in early March, before
    // summer time.
    EXPECT_EQ(capture_file_stem(1772874302), "tarnscreenshot_2026-03-07_10-05-02");
    // A variable that was not set is removed again, which is not the same as leaving it empty.
    if (previous) {
        setenv("TZ", kept.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
}  // namespace tarn::capture
