/*
 * Checks which asset URLs are answered with a file's bytes and which are refused, using real files
 * and symbolic links in a temporary folder. The test forms each URL as a page would, passes it to
 * one AssetProtocol that is given two folders, and compares either the status, type and body or
 * the exact error text. Being below a served folder is not enough: the file must also be a picture
 * once links are followed.
 */
#include "host/asset_protocol.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "base/format.h"
#include "temp_folder.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;

// The asset URL the pages form: the whole path percent-encoded as one component.
std::string asset_url(const std::string& path) {
    std::string url = "asset://localhost/";
    // Unsigned, because std::isalnum is undefined for negative values, and so that a byte above
    // 127 is written as two hex digits. Slashes are escaped too: "/a b" becomes "%2Fa%20b".
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            url.push_back(static_cast<char>(c));
        } else {
            url += fmt::format("%{:02X}", c);
        }
    }
    return url;
}

TEST(AssetProtocolTest, ServesOnlyPicturesOfItsFolders) {
    testing::TempFolder tmp;
    const fs::path captures = tmp.mkdir("captures");
    const fs::path library = tmp.mkdir("library");
    tmp.put("captures/region one.png", "png bytes");
    tmp.put("captures/shot.JPG", "jpeg bytes");
    tmp.put("captures/notes.txt", "notes");
    tmp.put("captures/data.json", "{}");
    tmp.put("library/images/a.png", "library png");
    tmp.put("library/manifest.json", "[{\"id\":\"a\"}]");
    tmp.put("home/outside.png", "outside");
    // Both links have picture names inside a served folder. The first leads out of the folders;
    // the second stays inside but ends at a JSON file, so each is refused for a different reason.
    fs::create_symlink(tmp.path() / "home/outside.png", captures / "link.png");
    fs::create_symlink(library / "manifest.json", library / "manifest.png");
    const AssetProtocol assets({captures, library});

    struct Case {
        std::string url;
        std::optional<std::string> type;  // served with this type, or refused with `text`
        std::string text;                 // the body, or the error text
    };
    const std::string c = captures.string();
    const std::string l = library.string();
    // The last case adds an escaped NUL after the name of a real picture: a path cut off at that
    // byte would be served.
    const Case cases[] = {
        {asset_url(c + "/region one.png"), "image/png", "png bytes"},
        {asset_url(c + "/shot.JPG"), "image/jpeg", "jpeg bytes"},
        {asset_url(l + "/images/a.png"), "image/png", "library png"},
        {asset_url(l + "/manifest.json"), {}, "not a picture: " + l + "/manifest.json"},
        {asset_url(c + "/data.json"), {}, "not a picture: " + c + "/data.json"},
        {asset_url(c + "/notes.txt"), {}, "not a picture: " + c + "/notes.txt"},
        {asset_url(l + "/manifest.png"), {}, "not a picture: " + l + "/manifest.png"},
        {asset_url(c + "/link.png"), {}, "forbidden path: " + c + "/link.png"},
        {asset_url(tmp.path().string() + "/home/outside.png"),
         {},
         "forbidden path: " + tmp.path().string() + "/home/outside.png"},
        {asset_url(c + "/region one.png") + "%00.json",
         {},
         "invalid asset url: " + asset_url(c + "/region one.png") + "%00.json"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url);
        const auto response = assets.serve(k.url);
        if (k.type) {
            // ASSERT rather than EXPECT, since the lines below read the response, which a refusal
            // does not hold.
            ASSERT_TRUE(response.ok()) << response.error();
            EXPECT_EQ(response->status, 200);
            EXPECT_EQ(response->content_type, *k.type);
            EXPECT_EQ(*response->body, k.text);
        } else {
            ASSERT_FALSE(response.ok()) << response->content_type << " " << *response->body;
            EXPECT_EQ(response.error(), k.text);
        }
    }
}

}  // namespace
}  // namespace tarn::host
