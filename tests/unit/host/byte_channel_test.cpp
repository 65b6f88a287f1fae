#include "host/byte_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "temp_folder.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    // Binary mode keeps the bytes as stored. A file that cannot be opened yields an empty string
    // and no error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// As the page escapes a query value: everything but letters and digits.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out.push_back(c);
        } else {
            // Room for the percent sign, two hex digits and the terminating zero; '#' becomes
            // "%23".
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        }
    }
    return out;
}

// Every byte value, over a megabyte: what the bridge's messages could not carry cheaply.
std::string all_bytes() {
    std::string bytes;
    // 7 shares no factor with 256, so each run of 256 steps yields every byte value once. The
    // extra 7 bytes make the length 1048583, which is no multiple of a round block size.
    for (int i = 0; i < (1 << 20) + 7; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
    return bytes;
}

class ByteChannelTest : public ::testing::Test {
  protected:
    ByteChannelTest()
        : folders_(testing::user_folders_in(tmp_)),
          scope_(default_file_scope(folders_)),
          fs_(folders_, scope_),
          access_(default_access_list()),
          channel_(access_, fs_, "tarn://localhost") {
        // The file really exists, so a refused read of it comes from the scope and not from a
        // missing file.
        tmp_.put("home/Documents/secret.txt", "secret");
    }

    // The defaults describe a request that passes the access checks, the main window on its own
    // origin, so a test names only what it wants to differ.
    SchemeResponse serve(std::string method, std::string uri, std::string body = {},
                         std::string label = "main", bool own_origin = true) const {
        return channel_.serve(ChannelRequest{std::move(uri), std::move(method), std::move(body),
                                             std::move(label), own_origin});
    }
    fs::path local(std::string_view relative) const { return folders_.app_local_data / relative; }

    // Members are constructed in the order they are declared, and each later one is built from
    // earlier ones: the folders need the temporary folder, the scope needs the folders, and the
    // channel needs the access list and the file service. Keep this order.
    testing::TempFolder tmp_;
    KnownFolders folders_;
    FileScope scope_;
    services::FsService fs_;
    AccessList access_;
    ByteChannel channel_;
};

TEST_F(ByteChannelTest, WritesAndReadsBackEveryByteOfAFileBelowItsBaseFolder) {
    const std::string bytes = all_bytes();
    fs::create_directories(local("library"));
    const auto written = serve(
        "POST", "ipc://localhost/fs.write_file?path=library%2Fmanifest.json&baseDir=AppLocalData",
        bytes);
    ASSERT_EQ(written.status, 200) << *written.body;
    // Read straight from the disk, so a fault shared by the channel's write and read could not
    // hide itself.
    EXPECT_EQ(contents(local("library/manifest.json")), bytes);

    const auto read = serve(
        "GET", "ipc://localhost/fs.read_file?path=library%2Fmanifest.json&baseDir=AppLocalData");
    ASSERT_EQ(read.status, 200) << *read.body;
    EXPECT_EQ(*read.body, bytes);
    EXPECT_EQ(read.content_type, "application/octet-stream");
    // Only our pages may read what it answers.
    const std::pair<std::string, std::string> origin{"Access-Control-Allow-Origin",
                                                     "tarn://localhost"};
    EXPECT_NE(std::find(read.headers.begin(), read.headers.end(), origin), read.headers.end());
}

TEST_F(ByteChannelTest, AnAbsolutePathWithEscapedCharactersNamesTheFileItself) {
    // Unescaped, '#' would start a fragment, '%' an escape and '?' a query, so the read succeeds
    // only if the path is decoded exactly once.
    const fs::path file = tmp_.put("home/Downloads/a #1 100%?.txt", "alpha");
    const auto read = serve("GET", "ipc://localhost/fs.read_file?path=" + escaped(file.string()));
    ASSERT_EQ(read.status, 200) << *read.body;
    EXPECT_EQ(*read.body, "alpha");
}

// Each refusal answers 400 with the text the page is shown, and touches no file.
TEST_F(ByteChannelTest, RefusesWhatTheMessagesRefuseAndWhatItDoesNotCarry) {
    const std::string secret = (tmp_.path() / "home/Documents/secret.txt").string();
    struct Case {
        const char* name;
        std::string method;
        std::string uri;
        std::string label;
        bool own_origin;
        std::string error;
    };
    const std::string read = "ipc://localhost/fs.read_file?path=";
    // Most rows spoil one thing in an otherwise acceptable request, so the expected text shows
    // which check answered. An empty error marks the missing file, whose message is only searched
    // for its fixed part.
    const Case cases[] = {
        {"outside the scope", "GET", read + secret, "main", true, "forbidden path: " + secret},
        {"another origin", "GET", read + "a&baseDir=AppLocalData", "main", false,
         "Command fs.read_file not allowed by ACL"},
        {"a window without a grant", "GET", read + "a&baseDir=AppLocalData", "stranger", true,
         "Command fs.read_file not allowed by ACL"},
        {"another command", "GET", "ipc://localhost/fs.remove?path=a&baseDir=AppLocalData", "main",
         true, "Command fs.remove is not carried by GET on the byte channel"},
        {"a read by POST", "POST", read + "a&baseDir=AppLocalData", "main", true,
         "Command fs.read_file is not carried by POST on the byte channel"},
        {"a write by GET", "GET", "ipc://localhost/fs.write_file?path=a&baseDir=AppLocalData",
         "main", true, "Command fs.write_file is not carried by GET on the byte channel"},
        {"an unknown argument", "GET", read + "a&append=true", "main", true,
         "unknown channel argument: append"},
        {"a broken escape", "GET", read + "a%2", "main", true,
         "invalid escape in channel request: a%2"},
        {"a missing file", "GET", read + "nothing.json&baseDir=AppLocalData", "main", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A body goes along with every request, reads included, so the write sent by GET would
        // have had something to store.
        const auto response = serve(c.method, c.uri, "bytes", c.label, c.own_origin);
        EXPECT_EQ(response.status, 400);
        if (!c.error.empty()) {
            EXPECT_EQ(*response.body, c.error);
        } else {
            EXPECT_NE(response.body->find("failed to read file at path: "), std::string::npos)
                << *response.body;
        }
    }
    // "a" is the target of the refused write, which must not have created it.
    EXPECT_FALSE(fs::exists(local("a")));
}

}  // namespace
}  // namespace tarn::host
