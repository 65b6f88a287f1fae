#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "host/web_host.h"

namespace tarn::host {

// One built page file, embedded in the program as a single brotli stream.
struct EmbeddedAsset {
    std::string_view path;  // With a leading "/": "/index.html", "/assets/index-abc.js".
    std::span<const uint8_t> compressed;
    size_t size;  // Decompressed size in bytes.
};

// The pages of ui/dist, sorted by path. Defined by the file that tools/embed_assets.cpp generates.
std::span<const EmbeddedAsset> embedded_assets();
// CSP hash sources "'sha256-<base64>'" of every embedded ".js" file, in path order.
std::span<const std::string_view> embedded_script_digests();

// The same response our other schemes answer with.
using PageResponse = SchemeResponse;

// Answers requests of the pages' URI scheme from a table of embedded assets. Pure: no GTK, no
// files. serve() may be called from any thread.
class PageProtocol {
public:
    // `origin` is e.g. "tarn://localhost"; `content_security_policy` is sent with every page, the
    // script digests appended to its script-src directive.
    PageProtocol(std::span<const EmbeddedAsset> assets,
                 std::span<const std::string_view> script_digests, std::string origin,
                 std::string content_security_policy);
    ~PageProtocol();
    PageProtocol(PageProtocol&&) noexcept;
    PageProtocol& operator=(PageProtocol&&) noexcept;
    PageProtocol(const PageProtocol&) = delete;
    PageProtocol& operator=(const PageProtocol&) = delete;

    // `request_path` is the URL's part after the origin ("/settings?x=1#f") or the whole URL
    // ("tarn://localhost/settings"). Query and fragment are ignored, a trailing "/" is dropped,
    // percent escapes are decoded. Lookup tries the path, then path + ".html", then
    // path + "/index.html", then "/index.html", so an unknown path yields the page. Fails only
    // when even "/index.html" is missing ("asset not found: {path}") or an asset does not
    // decompress (a build fault).
    Result<PageResponse> serve(std::string_view request_path) const;

    // The policy sent with pages, digests included.
    const std::string& page_content_security_policy() const { return page_policy_; }

private:
    struct CacheSlot;

    const EmbeddedAsset* find(std::string_view path) const;
    Result<std::shared_ptr<const std::string>> body_of(const EmbeddedAsset& asset) const;

    std::span<const EmbeddedAsset> assets_;
    std::map<std::string, size_t, std::less<>> index_;  // Path to position in assets_.
    std::string origin_;
    std::string page_policy_;
    std::unique_ptr<CacheSlot[]> cache_;  // One per asset, parallel to assets_.
};

// Exposed for tests: `policy` with `digests` appended (space-separated) to its first script-src
// directive. A policy without script-src is returned unchanged.
std::string append_script_digests(std::string_view policy,
                                  std::span<const std::string_view> digests);

}  // namespace tarn::host
