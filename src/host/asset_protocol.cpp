/*
 * Serves picture files to pages by URL. AssetProtocol::serve decodes the URL to a path, has the
 * folder scope admit it, checks the file extension and only then reads the bytes. The order
 * matters: type and content are taken from the path that the scope returned, not from the one
 * requested.
 */
#include "host/asset_protocol.h"

#include "base/atomic_file.h"
#include "base/format.h"

namespace tarn::host {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The picture kinds the captures and the library hold; empty for any other file.
std::string picture_type_of(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which plain char may hold for non-ASCII names.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".webp") return "image/webp";
    if (ext == ".bmp") return "image/bmp";
    if (ext == ".gif") return "image/gif";
    return {};
}

}  // namespace

Result<std::filesystem::path> asset_url_path(const std::string& uri) {
    const std::string prefix = "://localhost/";
    const auto at = uri.find(prefix);
    if (at == std::string::npos) return fail(fmt::format("invalid asset url: {}", uri));
    std::string encoded = uri.substr(at + prefix.size());
    // The query and fragment are cut before decoding, so an escaped %3F or %23 in a file name
    // stays part of the name.
    encoded = encoded.substr(0, encoded.find_first_of("?#"));
    std::string decoded;
    decoded.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i) {
        // Three characters must remain for an escape. %2F gives 2 * 16 + 15 = 47, a slash; a
        // malformed one such as the % in "100%.png" is kept as it stands.
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            const int hi = hex_value(encoded[i + 1]);
            const int lo = hex_value(encoded[i + 2]);
            if (hi >= 0 && lo >= 0) {
                decoded.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        decoded.push_back(encoded[i]);
    }
    // Checked after decoding, since %00 produces the zero byte only then. System calls end a path
    // at that byte and would open a different file from the one checked.
    if (decoded.find('\0') != std::string::npos) {
        return fail(fmt::format("invalid asset url: {}", uri));
    }
    // Makes the path absolute: "tmp/a.png" becomes "/tmp/a.png", and an empty path becomes "/".
    if (decoded.empty() || decoded.front() != '/') decoded.insert(decoded.begin(), '/');
    return std::filesystem::path(decoded);
}

AssetProtocol::AssetProtocol(std::vector<std::filesystem::path> folders)
    : scope_(std::move(folders)) {}

Result<SchemeResponse> AssetProtocol::serve(const std::string& uri) const {
    auto path = asset_url_path(uri);
    if (!path) return std::move(path).take_error();
    auto admitted = scope_.check(*path);
    if (!admitted) return std::move(admitted).take_error();
    // Judged by the file a link leads to: the library's manifest and any other file stay out.
    const std::string type = picture_type_of(*admitted);
    if (type.empty()) return fail(fmt::format("not a picture: {}", path->string()));
    // The size limit is handed to the reader, 512 << 20 = 536870912 bytes.
    auto bytes = base::read_file(*admitted, kMaxBytes);
    if (!bytes) return std::move(bytes).take_error();
    SchemeResponse response;
    response.content_type = type;
    response.body = std::make_shared<const std::string>(std::move(bytes).value());
    return response;
}

}  // namespace tarn::host
