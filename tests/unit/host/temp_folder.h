#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "host/file_scope.h"

namespace tarn::host::testing {

// A fresh folder for one test, removed with everything in it afterwards. Its path is canonical,
// so expectations can compare against paths built from it.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) / "tarn_host_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = std::filesystem::canonical(pattern);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    const std::filesystem::path& path() const { return path_; }

    // Makes `relative` (and its folders) with the given contents.
    std::filesystem::path put(const std::filesystem::path& relative,
                              std::string_view contents) const {
        const std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }
    std::filesystem::path mkdir(const std::filesystem::path& relative) const {
        std::filesystem::create_directories(path_ / relative);
        return path_ / relative;
    }

  private:
    std::filesystem::path path_;
};

// A user's folders under `tmp`: a home with Downloads, the captures folder and the program's data
// folder made, Pictures and Desktop not.
inline KnownFolders user_folders_in(const TempFolder& tmp) {
    return {.downloads = tmp.mkdir("home/Downloads"),
            .pictures = tmp.path() / "home/Pictures",
            .desktop = tmp.path() / "home/Desktop",
            .temp_captures = tmp.mkdir("run/tarn-screenshot-captures"),
            .app_local_data = tmp.mkdir("home/.local/share/com.tarn.screenshot"),
            .home = tmp.path() / "home"};
}

}  // namespace tarn::host::testing
