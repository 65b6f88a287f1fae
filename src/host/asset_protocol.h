#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/file_scope.h"
#include "host/web_host.h"

namespace tarn::host {

// Serves pictures the back end wrote ("asset://localhost/" + the percent-encoded absolute path)
// from the captures and library folders only, after the path is made canonical; only PNG, JPEG,
// WebP, BMP and GIF files by their name, so the library's manifest is never served.
class AssetProtocol {
public:
    static constexpr size_t kMaxBytes = size_t{512} << 20;

    explicit AssetProtocol(std::vector<std::filesystem::path> folders);
    Result<SchemeResponse> serve(const std::string& uri) const;

private:
    FileScope scope_;
};

// "asset://localhost/%2Ftmp%2Fa.png" -> "/tmp/a.png"; query and fragment dropped.
Result<std::filesystem::path> asset_url_path(const std::string& uri);

}  // namespace tarn::host
