/*
 * Checks how a request path or whole URL becomes a page, another asset or an error, and how script
 * digests get into the page policy. Most tests compress small contents with Brotli into a Table,
 * build a PageProtocol over its views and compare the response's body, type and headers. The table
 * must outlive the protocol that reads it, which the fixture ensures by member order. The last two
 * tests run the same protocol over the assets generated at build time and compare them with their
 * digests and with the files on disk.
 */
#include "host/page_protocol.h"

#include <brotli/encode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/base64.h"

namespace tarn::host {
namespace {

using ::testing::HasSubstr;
using ::testing::Pair;

constexpr std::string_view kOrigin = "tarn://localhost";
constexpr std::string_view kPolicy = "default-src 'self'; script-src 'self'; object-src 'none'";
constexpr std::string_view kDigestA = "'sha256-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA='";
constexpr std::string_view kDigestB = "'sha256-BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB='";
constexpr std::string_view kDigests[] = {kDigestA, kDigestB};
// Written out by hand rather than made with append_script_digests, so it can serve as an
// independent expected value. It is kPolicy with both digests placed after the last source of
// script-src, before the semicolon.
const std::string kPagePolicy = "default-src 'self'; script-src 'self' " + std::string(kDigestA) +
                                " " + std::string(kDigestB) + "; object-src 'none'";

constexpr std::string_view kIndex = "<!doctype html><title>index</title>";
constexpr std::string_view kAbout = "<!doctype html><title>about</title>";
constexpr std::string_view kDocs = "<!doctype html><title>docs</title>";
constexpr std::string_view kCss = "body { margin: 0 }";
constexpr std::string_view kJs = "console.log('hi');";
// A PNG signature and header chunk: NUL, 0xFF and line ends must all come back unchanged.
constexpr char kPngBytes[] =
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
    "\xff\xfe\0\n\r";
// The length is passed explicitly because the bytes contain NULs, at which a plain C string would
// end. The minus one drops the terminator that the compiler adds to the literal.
const std::string kPng(kPngBytes, sizeof kPngBytes - 1);

// Gives the bytes an asset table holds for this text. Empty text still yields a non-empty stream,
// since Brotli has to encode the end of the data.
std::vector<uint8_t> brotli(std::string_view text) {
    // The size works both ways: it goes in as the capacity of the buffer, which is the worst case
    // for this input, and comes back as the number of bytes written. The resize below then cuts
    // off the unused tail, which would otherwise count as data after the stream.
    size_t size = BrotliEncoderMaxCompressedSize(text.size());
    std::vector<uint8_t> out(size);
    const bool ok = BrotliEncoderCompress(
        BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
    EXPECT_TRUE(ok);
    out.resize(size);
    return out;
}

// A hand-made asset table; the storage behind the views lives as long as the table.
class Table {
  public:
    // The size recorded is that of the uncompressed content, because that is what the body is
    // checked against after decompression.
    Table& add(std::string path, std::string_view content) {
        return add_raw(std::move(path), brotli(content), content.size());
    }
    // Takes the compressed bytes and the declared size separately, so a test can make them
    // disagree.
    Table& add_raw(std::string path, std::vector<uint8_t> compressed, size_t size) {
        paths_.push_back(std::move(path));
        blobs_.push_back(std::move(compressed));
        // The entry refers to the elements just stored, so both must be pushed before it is built.
        assets_.push_back(EmbeddedAsset{paths_.back(), blobs_.back(), size});
        return *this;
    }
    // The span points into a vector, so take it after the last add: a later add may move the
    // entries and leave the span dangling.
    std::span<const EmbeddedAsset> assets() const { return assets_; }

  private:
    // Deques, because push_back leaves the existing elements where they are. In a vector, growth
    // would move the strings, and the characters of a short string live inside the string object,
    // so earlier views would dangle.
    std::deque<std::string> paths_;
    std::deque<std::vector<uint8_t>> blobs_;
    std::vector<EmbeddedAsset> assets_;
};

// The entries are not in path order, so tests on this table also need a lookup that does not rely
// on sorted input. The same PNG bytes appear with and without an extension to compare the two ways
// of finding a type.
Table site() {
    Table table;
    table.add("/index.html", kIndex)
        .add("/about.html", kAbout)
        .add("/docs/index.html", kDocs)
        .add("/assets/app.css", kCss)
        .add("/assets/app.js", kJs)
        .add("/assets/my file.css", kCss)
        .add("/100%zz.txt", "bad escape")
        .add("/logo.png", kPng)
        .add("/blob", kPng)
        .add("/data.bin", "plain bytes")
        .add("/manifest.json", "{}")
        .add("/favicon.svg", "<svg/>")
        .add("/favicon.ico", "ico");
    // Returning the table keeps the views valid: moving a deque hands over its storage, so the
    // elements stay at their addresses. A copy would have views into the source table.
    return table;
}

// Names are compared exactly, and the first match wins. An absent header gives nullopt, which
// tests can tell apart from a header with an empty value.
std::optional<std::string> header(const PageResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return value;
    }
    return std::nullopt;
}

class PageProtocolTest : public ::testing::Test {
  protected:
    // Must stay declared before protocol_: members are built in this order and destroyed in
    // reverse, so the table exists for the protocol's whole life.
    Table table_ = site();
    PageProtocol protocol_{table_.assets(), kDigests, std::string(kOrigin), std::string(kPolicy)};

    // ASSERT macros need a function returning void, so a failure is recorded with EXPECT and an
    // empty response is returned. The test carries on after that.
    PageResponse serve(std::string_view path) {
        auto response = protocol_.serve(path);
        EXPECT_TRUE(response.ok()) << path << ": " << (response.ok() ? "" : response.error());
        if (!response.ok()) return {};
        EXPECT_NE(response->body, nullptr);
        return std::move(response).value();
    }

    // Checks a whole HTML response, policy included, so each fall-back tested through it must
    // carry the same headers as a page asked for by name.
    void expect_page(std::string_view path, std::string_view body) {
        SCOPED_TRACE(path);
        const PageResponse response = serve(path);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.content_type, "text/html");
        // Leaves this helper before the body is dereferenced; the calling test still goes on to
        // its next line.
        ASSERT_NE(response.body, nullptr);
        EXPECT_EQ(*response.body, body);
        EXPECT_EQ(header(response, "Content-Security-Policy"), kPagePolicy);
        EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), kOrigin);
    }
};

TEST_F(PageProtocolTest, ServesThePageAtTheRootWithDigestsInThePolicy) {
    expect_page("/", kIndex);
    expect_page("", kIndex);
    expect_page("/index.html", kIndex);
    const PageResponse response = serve("/");
    // Matches the complete set of headers, so adding one to page responses breaks this test. The
    // content type is not among them, as it travels in its own field.
    EXPECT_THAT(response.headers, ::testing::UnorderedElementsAre(
                                      Pair("Access-Control-Allow-Origin", std::string(kOrigin)),
                                      Pair("Content-Security-Policy", kPagePolicy)));
}

// An unknown path gives the index page with status 200, not an error, and this holds for names
// with an extension too: a missing script comes back as text/html.
TEST_F(PageProtocolTest, UnknownPathsServeThePage) {
    expect_page("/settings", kIndex);
    expect_page("/settings/", kIndex);
    expect_page("/settings/advanced", kIndex);
    expect_page("/assets/missing.js", kIndex);
}

TEST_F(PageProtocolTest, AcceptsTheWholeUrl) {
    expect_page("tarn://localhost", kIndex);
    expect_page("tarn://localhost/", kIndex);
    expect_page("tarn://localhost/about", kAbout);
    expect_page("tarn://localhost?x=1", kIndex);
    EXPECT_EQ(serve("tarn://localhost/assets/app.css").content_type, "text/css");
    // Another authority is still only a prefix to drop.
    EXPECT_EQ(serve("tarn://other/assets/app.css").content_type, "text/css");
}

// The policy goes out with HTML only, while the origin header is sent for other assets too.
TEST_F(PageProtocolTest, StylesheetHasItsTypeAndNoPolicy) {
    const PageResponse response = serve("/assets/app.css");
    EXPECT_EQ(response.content_type, "text/css");
    EXPECT_EQ(*response.body, kCss);
    EXPECT_EQ(header(response, "Content-Security-Policy"), std::nullopt);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), kOrigin);
}

// The extension decides the type when there is one: /data.bin holds plain text and is still
// application/octet-stream.
TEST_F(PageProtocolTest, ContentTypesByExtension) {
    EXPECT_EQ(serve("/assets/app.js").content_type, "text/javascript");
    EXPECT_EQ(header(serve("/assets/app.js"), "Content-Security-Policy"), std::nullopt);
    EXPECT_EQ(serve("/manifest.json").content_type, "application/json");
    EXPECT_EQ(serve("/favicon.svg").content_type, "image/svg+xml");
    EXPECT_EQ(serve("/favicon.ico").content_type, "image/x-icon");
    EXPECT_EQ(serve("/logo.png").content_type, "image/png");
    EXPECT_EQ(serve("/data.bin").content_type, "application/octet-stream");
    // No extension: the magic bytes tell.
    EXPECT_EQ(serve("/blob").content_type, "image/png");
}

// The path ends at the first "?" or "#", so "/assets/app.css?v=2#top" is looked up as
// "/assets/app.css". The fall-backs then work on what remains, as "/about/?x" shows by reaching
// /about.html.
TEST_F(PageProtocolTest, QueryAndFragmentAreIgnored) {
    EXPECT_EQ(*serve("/assets/app.css?v=2").body, kCss);
    EXPECT_EQ(*serve("/assets/app.css#top").body, kCss);
    EXPECT_EQ(*serve("/assets/app.css?v=2#top").body, kCss);
    expect_page("/settings?x=1#f", kIndex);
    expect_page("/about?x=1#f", kAbout);
    expect_page("/about/?x", kAbout);
    expect_page("/?x=1", kIndex);
    expect_page("/#f", kIndex);
    // A "?" inside the fragment is still fragment.
    expect_page("/about#f?x", kAbout);
}

// Lookup and type both use the decoded path: "%2e" becomes a dot, so "/assets/app%2ecss" is found
// as app.css and typed by that extension.
TEST_F(PageProtocolTest, PercentEscapesAreDecoded) {
    EXPECT_EQ(serve("/assets/my%20file.css").content_type, "text/css");
    EXPECT_EQ(serve("/assets/app%2ecss").content_type, "text/css");
    EXPECT_EQ(serve("/%61bout").content_type, "text/html");
    EXPECT_EQ(*serve("/%61bout").body, kAbout);
    // "%zz" is not an escape and stays as it is.
    EXPECT_EQ(*serve("/100%zz.txt").body, "bad escape");
    // "%25" decodes to a percent sign, giving "/100%zz.txt", the same name as in the line above.
    EXPECT_EQ(*serve("/100%25zz.txt").body, "bad escape");
    // A "%" too near the end is left alone (and the path then falls back to the page).
    expect_page("/about%", kIndex);
    // One hex digit is not enough for an escape, so the name keeps its "%6" and matches no asset.
    expect_page("/about%6", kIndex);
}

// A path without a file of that name is tried with ".html" and as a folder with "index.html":
// "/about" finds /about.html, "/docs" finds /docs/index.html, and "/docs/index" finds the same
// file through ".html". A trailing slash makes no difference.
TEST_F(PageProtocolTest, HtmlAndIndexFallBacks) {
    expect_page("/about", kAbout);
    expect_page("/about/", kAbout);
    expect_page("/docs", kDocs);
    expect_page("/docs/", kDocs);
    expect_page("/docs/index", kDocs);
}

TEST_F(PageProtocolTest, PngComesBackByteForByte) {
    const PageResponse response = serve("/logo.png");
    EXPECT_EQ(response.content_type, "image/png");
    ASSERT_EQ(response.body->size(), kPng.size());
    EXPECT_EQ(*response.body, kPng);
    EXPECT_EQ(header(response, "Content-Security-Policy"), std::nullopt);
}

// The two requests differ in their query, so the shared body belongs to the asset and not to the
// request text. Holding the first body keeps its memory in use, so equal addresses cannot come
// from a freed buffer being reused.
TEST_F(PageProtocolTest, BodiesAreDecompressedOnceAndShared) {
    const auto first = serve("/assets/app.js").body;
    const auto second = serve("/assets/app.js?again").body;
    EXPECT_EQ(first.get(), second.get());
}

// The threads start on the same page at about the same time, before its body has been requested,
// then alternate between two assets. All of them must end up with one body.
TEST_F(PageProtocolTest, ConcurrentRequestsShareOneBody) {
    constexpr int kThreads = 8;
    std::vector<const std::string*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 50; ++round) {
                // Round 0 is even and asks for "/", so the recorded addresses all belong to the
                // index body. Each thread writes only its own slot, which needs no lock, and the
                // slots are read after the joins.
                auto response = protocol_.serve(round % 2 ? "/logo.png" : "/");
                if (response.ok() && round == 0) seen[i] = response->body.get();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(seen[i], seen[0]);
    // Without this, a run in which every request failed would pass, as all the slots would be
    // equal nulls.
    EXPECT_NE(seen[0], nullptr);
}

// With no index page to fall back to, the error names the path after decoding and without its
// query: "/a%20b?q" is reported as "/a b". The root is reported as /index.html, the file it stands
// for.
TEST(PageProtocol, EmptyTableHasNoAsset) {
    const PageProtocol protocol({}, {}, std::string(kOrigin), std::string(kPolicy));
    const auto response = protocol.serve("/x");
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error(), "asset not found: /x");
    EXPECT_EQ(protocol.serve("/").error(), "asset not found: /index.html");
    EXPECT_EQ(protocol.serve("/a%20b?q").error(), "asset not found: /a b");
}

// The fall-back needs /index.html in the table. Without it, an unknown path is an error that names
// the path asked for.
TEST(PageProtocol, TableWithoutPageServesOnlyItsFiles) {
    Table table;
    table.add("/app.css", kCss);
    const PageProtocol protocol(table.assets(), {}, std::string(kOrigin), std::string(kPolicy));
    EXPECT_TRUE(protocol.serve("/app.css").ok());
    EXPECT_EQ(protocol.serve("/settings").error(), "asset not found: /settings");
}

TEST(PageProtocol, WithoutDigestsThePolicyIsSentAsGiven) {
    Table table;
    table.add("/index.html", kIndex);
    const PageProtocol protocol(table.assets(), {}, std::string(kOrigin), "script-src 'self'");
    const auto response = protocol.serve("/");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(header(*response, "Content-Security-Policy"), "script-src 'self'");
}

// The stream must be complete, end exactly where the stored bytes end and produce exactly the
// declared size. The stylesheet has 18 characters, so declared sizes of 17 and 19 both fail. Zero
// stored bytes fail even with a declared size of 0, because they are not a Brotli stream.
TEST(PageProtocol, DecompressionFailuresNameTheAsset) {
    Table table;
    std::vector<uint8_t> corrupt = brotli(kIndex);
    for (auto& byte : corrupt) byte ^= 0x5A;
    std::vector<uint8_t> truncated = brotli(std::string(2000, 'x') + "tail");
    // Half of the stream is dropped while the declared size stays at the full 2000 + 4 = 2004
    // bytes.
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> trailing = brotli(kCss);
    trailing.push_back(0);
    table.add_raw("/index.html", corrupt, kIndex.size())
        .add_raw("/short.css", brotli(kCss), kCss.size() - 1)
        .add_raw("/long.css", brotli(kCss), kCss.size() + 1)
        .add_raw("/truncated.css", truncated, 2004)
        .add_raw("/trailing.css", trailing, kCss.size())
        .add_raw("/empty.css", {}, 0);
    const PageProtocol protocol(table.assets(), {}, std::string(kOrigin), std::string(kPolicy));
    for (std::string_view path : {"/index.html", "/short.css", "/long.css", "/truncated.css",
                                  "/trailing.css", "/empty.css"}) {
        SCOPED_TRACE(path);
        const auto response = protocol.serve(path);
        ASSERT_FALSE(response.ok());
        EXPECT_THAT(response.error(), HasSubstr(std::string(path)));
        // Failures are not cached: asking again fails the same way.
        EXPECT_EQ(protocol.serve(path).error(), response.error());
    }
    // The page fall-back reports the page it tried.
    EXPECT_THAT(protocol.serve("/settings").error(), HasSubstr("/index.html"));
}

// The counterpart of /empty.css above: here the stored bytes are a real stream that decodes to
// nothing, so the body is present and empty.
TEST(PageProtocol, EmptyFileIsServed) {
    Table table;
    table.add("/empty.txt", "");
    const PageProtocol protocol(table.assets(), {}, std::string(kOrigin), std::string(kPolicy));
    const auto response = protocol.serve("/empty.txt");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(*response->body, "");
}

// The digests go right after the last source, and the rest of the text keeps its spacing and
// letter case. In "Script-Src  'self' ; img-src data:" the digest lands between 'self' and the
// space before the semicolon. The directive name matches in any case.
TEST(AppendScriptDigests, AppendsToScriptSrcOnly) {
    EXPECT_EQ(append_script_digests("script-src 'self'", kDigests),
              "script-src 'self' " + std::string(kDigestA) + " " + std::string(kDigestB));
    EXPECT_EQ(append_script_digests(kPolicy, kDigests), kPagePolicy);
    const std::string_view one[] = {kDigestA};
    EXPECT_EQ(
        append_script_digests("default-src 'none';  Script-Src  'self' ; img-src data:", one),
        "default-src 'none';  Script-Src  'self' " + std::string(kDigestA) + " ; img-src data:");
    // Not confused by a directive whose name only starts the same.
    EXPECT_EQ(append_script_digests("script-src-elem 'self'; script-src 'self';", one),
              "script-src-elem 'self'; script-src 'self' " + std::string(kDigestA) + ";");
    // Only the first script-src counts in CSP.
    EXPECT_EQ(append_script_digests("script-src 'self'; script-src 'none'", one),
              "script-src 'self' " + std::string(kDigestA) + "; script-src 'none'");
    EXPECT_EQ(append_script_digests("script-src", one), "script-src " + std::string(kDigestA));
}

// No script-src is created when there is none, so scripts stay governed by default-src. With no
// digests the text comes back without even a trailing space.
TEST(AppendScriptDigests, LeavesOtherPoliciesAlone) {
    EXPECT_EQ(append_script_digests("default-src 'self'", kDigests), "default-src 'self'");
    EXPECT_EQ(append_script_digests("", kDigests), "");
    EXPECT_EQ(append_script_digests("script-src 'self'", {}), "script-src 'self'");
}

// The table generated from ui/dist at build time.
TEST(EmbeddedAssets, GeneratedTableMatchesTheBuiltPages) {
    // libsodium must be initialised before the hashing below. It returns 0 the first time and 1 if
    // that was already done, so only a negative value is a failure.
    ASSERT_GE(sodium_init(), 0);
    const auto assets = embedded_assets();
    const auto digests = embedded_script_digests();
    ASSERT_FALSE(assets.empty());
    EXPECT_TRUE(std::is_sorted(assets.begin(), assets.end(),
                               [](const auto& a, const auto& b) { return a.path < b.path; }));
    EXPECT_TRUE(std::any_of(assets.begin(), assets.end(),
                            [](const auto& asset) { return asset.path == "/index.html"; }));

    // The policy is a lone script-src, so the expected header can be built at the end by appending
    // the digests in order.
    const PageProtocol protocol(assets, digests, std::string(kOrigin), "script-src 'self'");
    std::vector<std::string> expected_digests;
    for (const auto& asset : assets) {
        SCOPED_TRACE(std::string(asset.path));
        EXPECT_TRUE(asset.path.starts_with("/"));
        const auto response = protocol.serve(asset.path);
        ASSERT_TRUE(response.ok()) << response.error();
        ASSERT_EQ(response->body->size(), asset.size);
        if (asset.path.ends_with(".js")) {
            unsigned char hash[crypto_hash_sha256_BYTES];
            crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(response->body->data()),
                               response->body->size());
            // Collected in table order, because the generated digests must follow the order of the
            // scripts in the table, one for each .js asset.
            expected_digests.push_back("'sha256-" + base::base64::encode(hash) + "'");
        }
    }
    // Must stop the test on a mismatch, as the loop below uses one index for both lists.
    ASSERT_EQ(digests.size(), expected_digests.size());
    for (size_t i = 0; i < digests.size(); ++i) {
        // 32 hash bytes make 44 base64 characters; with the 8 of "'sha256-" and the closing quote
        // that is 53.
        EXPECT_EQ(digests[i].size(), 53u) << digests[i];
        EXPECT_EQ(digests[i], expected_digests[i]);
    }

    const auto page = protocol.serve("/");
    ASSERT_TRUE(page.ok()) << page.error();
    EXPECT_EQ(page->content_type, "text/html");
    std::string policy = "script-src 'self'";
    for (const auto digest : digests) policy += " " + std::string(digest);
    EXPECT_EQ(header(*page, "Content-Security-Policy"), policy);
}

// Every file of the page build, each chunk a page may load later included, is served as itself
// with the type the web view needs: a script of another type is refused as a module.
TEST(EmbeddedAssets, EveryBuiltFileIsServedWithItsType) {
    const std::map<std::string, std::string> types = {
        {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
        {".png", "image/png"},  {".svg", "image/svg+xml"},  {".json", "application/json"},
    };
    // TARN_UI_DIST has to be defined when this is compiled, as the path of the built pages.
    const std::filesystem::path dist = TARN_UI_DIST;
    const PageProtocol protocol(embedded_assets(), embedded_script_digests(), std::string(kOrigin),
                                "script-src 'self'");
    size_t files = 0;
    size_t scripts = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file()) continue;
        // Turns a file's place under dist into its table key, with forward slashes on every
        // platform: dist/assets/a.js becomes "/assets/a.js".
        const std::string path = "/" + entry.path().lexically_relative(dist).generic_string();
        SCOPED_TRACE(path);
        ++files;
        if (entry.path().extension() == ".js") ++scripts;
        // Binary mode prevents line-end translation, which would make the comparison fail on
        // Windows.
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const auto response = protocol.serve(path);
        ASSERT_TRUE(response.ok()) << response.error();
        // Byte for byte this file, not the page that an unknown path falls back to.
        EXPECT_TRUE(*response->body == bytes);
        const auto type = types.find(entry.path().extension().string());
        // A new kind of file stops the test here until its extension and type are added to the map
        // above.
        ASSERT_NE(type, types.end()) << "a kind of file the pages did not have before";
        EXPECT_EQ(response->content_type, type->second);
    }
    // Each file was found in the table by the loop, so equal counts mean the table has no entries
    // left over from files that are gone.
    EXPECT_EQ(files, embedded_assets().size());
    // The pages come in several chunks; one script alone would mean the split was lost.
    EXPECT_GT(scripts, 2u);
}

}  // namespace
}  // namespace tarn::host
