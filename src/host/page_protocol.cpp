/*
 * Serves the pages built into the program: a request path goes in, and a body with its content
 * type and headers comes out. serve normalizes the path, lets find pick an asset from the table,
 * and gets the body from body_of, which decompresses it with Brotli on first use and keeps it for
 * later requests. An asset's position in the table is also its position in the cache, and a lock
 * in each cache slot lets threads share the bodies. The policy sent with pages is put together
 * once, at construction.
 */
#include "host/page_protocol.h"

#include <brotli/decode.h>

#include <cstring>
#include <exception>
#include <mutex>

#include "base/format.h"

namespace tarn::host {

namespace {

// Both what an empty path means and the last resort of find.
constexpr std::string_view kIndexPath = "/index.html";
constexpr std::string_view kWhitespace = " \t\n\f\r";

// ASCII only and independent of the locale: bytes of UTF-8 sequences pass unchanged.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// A letter first, then letters, digits, "+", "-" or ".", as URL schemes are written.
bool is_scheme(std::string_view text) {
    if (text.empty()) return false;
    const char first = ascii_lower(text[0]);
    if (first < 'a' || first > 'z') return false;
    for (char c : text) {
        c = ascii_lower(c);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.')) {
            return false;
        }
    }
    return true;
}

// The part of the URL after "scheme://authority", or the text itself if it is not absolute.
std::string_view strip_origin(std::string_view url, std::string_view origin) {
    if (!origin.empty() && url.starts_with(origin)) {
        std::string_view rest = url.substr(origin.size());
        if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return rest;
    }
    const size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos || !is_scheme(url.substr(0, scheme_end))) return url;
    // The search starts after the two slashes of "://", which would otherwise be taken for the
    // path.
    const size_t path_start = url.find_first_of("/?#", scheme_end + 3);
    return path_start == std::string_view::npos ? std::string_view() : url.substr(path_start);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "%XX" becomes the byte; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must be there, so a "%4" at the end stays as it is. Decoding happens once:
        // "%2541" becomes "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string normalize_path(std::string_view request_path, std::string_view origin) {
    std::string_view path = strip_origin(request_path, origin);
    path = path.substr(0, path.find_first_of("?#"));
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // Decoded only after the query and fragment are cut off, so an encoded "%3F" or "%23" remains
    // part of the name.
    std::string decoded = percent_decode(path);
    if (decoded.empty()) return std::string(kIndexPath);
    if (decoded[0] != '/') decoded.insert(decoded.begin(), '/');
    return decoded;
}

// Lower-case extension of the last path segment, without the dot; empty if none.
std::string extension_of(std::string_view path) {
    // Only the last segment counts: "/v1.2/app" has no extension, though its directory holds a
    // dot.
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = ascii_lower(c);
    return extension;
}

bool is_page(std::string_view extension) {
    return extension == "html" || extension == "htm";
}

// Recognizes images by their leading signature bytes; empty when none fits. RIFF is a container
// for other formats too, so WebP also needs its tag at offset 8, after the four bytes of the
// length. The size check comes first because substr throws when its start is past the end.
std::string_view sniff_image(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
    if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
        return "image/webp";
    }
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
    return {};
}

// A known extension decides without a look at the body; the bytes are consulted only for a missing
// or unlisted one.
std::string content_type_of(std::string_view path, std::string_view body) {
    const std::string extension = extension_of(path);
    struct Known {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Known kKnown[] = {
        {"html", "text/html"},       {"htm", "text/html"},     {"js", "text/javascript"},
        {"mjs", "text/javascript"},  {"css", "text/css"},      {"json", "application/json"},
        {"map", "application/json"}, {"svg", "image/svg+xml"}, {"ico", "image/x-icon"},
        {"png", "image/png"},        {"jpg", "image/jpeg"},    {"jpeg", "image/jpeg"},
        {"webp", "image/webp"},      {"gif", "image/gif"},     {"woff", "font/woff"},
        {"woff2", "font/woff2"},     {"txt", "text/plain"},    {"wasm", "application/wasm"},
    };
    for (const auto& known : kKnown) {
        if (known.extension == extension) return std::string(known.type);
    }
    const std::string_view sniffed = sniff_image(body);
    return std::string(sniffed.empty() ? std::string_view("application/octet-stream") : sniffed);
}

Result<std::shared_ptr<const std::string>> decompress(const EmbeddedAsset& asset) {
    auto body = std::make_shared<std::string>();
    try {
        // Sized in advance from the table, so the decoder can write straight into the string in a
        // single call. A size that cannot be allocated throws, which becomes an ordinary error
        // here.
        body->resize(asset.size);
    } catch (const std::exception&) {
        return fail(fmt::format("cannot decompress asset {}: {} bytes do not fit in memory",
                                asset.path, asset.size));
    }

    struct Destroy {
        void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
    };
    const std::unique_ptr<BrotliDecoderState, Destroy> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!state) return fail(fmt::format("cannot decompress asset {}: out of memory", asset.path));

    // Gives the decoder a real address when the asset has no compressed bytes, as an empty range's
    // data may be null. Such an asset then fails as a truncated stream.
    static constexpr uint8_t kNoInput = 0;
    size_t available_in = asset.compressed.size();
    const uint8_t* next_in = asset.compressed.empty() ? &kNoInput : asset.compressed.data();
    size_t available_out = body->size();
    uint8_t* next_out = reinterpret_cast<uint8_t*>(body->data());
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);

    switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Success means only that the stream ended, not that it filled the buffer. With 100
            // bytes in the table and 20 left over, the error reports 80; accepted, the body would
            // end in 20 zero bytes.
            if (available_out != 0) {
                return fail(
                    fmt::format("cannot decompress asset {}: {} bytes, but the table says {}",
                                asset.path, asset.size - available_out, asset.size));
            }
            // The decoder stops at the end of the stream and leaves what follows unread.
            if (available_in != 0) {
                return fail(fmt::format("cannot decompress asset {}: {} bytes after the stream",
                                        asset.path, available_in));
            }
            return std::shared_ptr<const std::string>(std::move(body));
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            return fail(
                fmt::format("cannot decompress asset {}: more than the {} bytes the "
                            "table says",
                            asset.path, asset.size));
        // The whole input went in with the one call, so a wish for more means the stream was cut
        // short.
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            return fail(fmt::format("cannot decompress asset {}: truncated stream", asset.path));
        case BROTLI_DECODER_RESULT_ERROR:
        default:
            return fail(
                fmt::format("cannot decompress asset {}: {}", asset.path,
                            BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get()))));
    }
}

}  // namespace

// One asset's decompressed body, null until the first success. With a lock for each asset,
// requests for different assets don't wait for each other. A mutex cannot be moved, but the slots
// sit in a heap array, so the protocol object itself still can.
struct PageProtocol::CacheSlot {
    std::mutex mutex;
    std::shared_ptr<const std::string> body;
};

// Adds the digests, as they are given, to the end of the first script-src directive: "script-src
// 'self'; img-src *" with the digest "'sha256-x'" becomes "script-src 'self' 'sha256-x'; img-src
// *". Browsers ignore a repeated directive, so the first is the one that counts. A policy without
// script-src comes back unchanged.
std::string append_script_digests(std::string_view policy,
                                  std::span<const std::string_view> digests) {
    if (digests.empty()) return std::string(policy);
    size_t start = 0;
    for (;;) {
        size_t end = policy.find(';', start);
        if (end == std::string_view::npos) end = policy.size();
        const std::string_view directive = policy.substr(start, end - start);
        const size_t name_begin = directive.find_first_not_of(kWhitespace);
        // Blank directives, as after a trailing semicolon, are passed over.
        if (name_begin != std::string_view::npos) {
            const size_t name_end = directive.find_first_of(kWhitespace, name_begin);
            const std::string_view name = directive.substr(
                name_begin, name_end == std::string_view::npos ? std::string_view::npos
                                                               : name_end - name_begin);
            // The whole name is compared, so script-src-elem does not match.
            if (iequals(name, "script-src")) {
                // An offset into the whole policy, just past the directive's last visible
                // character. The name was found, so there is such a character.
                const size_t insert_at = start + directive.find_last_not_of(kWhitespace) + 1;
                std::string out(policy.substr(0, insert_at));
                for (const auto digest : digests) {
                    out += ' ';
                    out += digest;
                }
                out += policy.substr(insert_at);
                return out;
            }
        }
        if (end == policy.size()) return std::string(policy);
        start = end + 1;
    }
}

PageProtocol::PageProtocol(std::span<const EmbeddedAsset> assets,
                           std::span<const std::string_view> script_digests, std::string origin,
                           std::string content_security_policy)
    : assets_(assets),
      origin_(std::move(origin)),
      page_policy_(append_script_digests(content_security_policy, script_digests)),
      cache_(std::make_unique<CacheSlot[]>(assets.size())) {
    // The first of two equal paths wins.
    for (size_t i = 0; i < assets_.size(); ++i) index_.emplace(std::string(assets_[i].path), i);
}

// Defaulted here, where CacheSlot is complete: destroying the slot array needs its full type.
PageProtocol::~PageProtocol() = default;
PageProtocol::PageProtocol(PageProtocol&&) noexcept = default;
PageProtocol& PageProtocol::operator=(PageProtocol&&) noexcept = default;

// Tries the path itself, then as a page, then as a directory: "/about", "/about.html",
// "/about/index.html". When none exists, the index page answers, so the result is null only if the
// table lacks that too.
const EmbeddedAsset* PageProtocol::find(std::string_view path) const {
    const auto lookup = [this](std::string_view candidate) -> const EmbeddedAsset* {
        const auto it = index_.find(candidate);
        return it == index_.end() ? nullptr : &assets_[it->second];
    };
    if (const auto* asset = lookup(path)) return asset;
    const std::string base(path);
    if (const auto* asset = lookup(base + ".html")) return asset;
    if (const auto* asset = lookup(base + "/index.html")) return asset;
    return lookup(kIndexPath);
}

Result<std::shared_ptr<const std::string>> PageProtocol::body_of(const EmbeddedAsset& asset) const {
    // The slot number is the asset's distance from the table's start, so the reference must point
    // into assets_, as those from find do; a copy would give a meaningless index.
    CacheSlot& slot = cache_[static_cast<size_t>(&asset - assets_.data())];
    // Held through the decompression, so simultaneous first requests for one asset do the work
    // once and the others wait for its result.
    std::lock_guard lock(slot.mutex);
    if (slot.body) return slot.body;
    auto body = decompress(asset);
    if (body) slot.body = *body;  // A failure is not cached; it is a build fault either way.
    return body;
}

Result<PageResponse> PageProtocol::serve(std::string_view request_path) const {
    const std::string path = normalize_path(request_path, origin_);
    const EmbeddedAsset* asset = find(path);
    if (asset == nullptr) return fail(fmt::format("asset not found: {}", path));

    auto body = body_of(*asset);
    if (!body) return std::move(body).take_error();

    PageResponse response;
    // Typed by the path of the asset found, not the one requested: "/about" answered from
    // "/about.html" is text/html. The body is read here, before it is moved into the response
    // below.
    response.content_type = content_type_of(asset->path, **body);
    response.headers.emplace_back("Access-Control-Allow-Origin", origin_);
    if (is_page(extension_of(asset->path))) {
        response.headers.emplace_back("Content-Security-Policy", page_policy_);
    }
    response.body = std::move(body).value();
    return response;
}

}  // namespace tarn::host
