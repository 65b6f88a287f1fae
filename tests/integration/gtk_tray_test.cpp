#include "host/gtk/gtk_tray.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/tray_icon.h"
#include "app/tray_menu.h"
#include "loop_pump.h"

namespace tarn::testing {
namespace {

// A fresh runtime folder, so the test sees only the icon file it wrote.
class GtkTrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/tarn-tray-test-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        runtime_ = templ;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) old_runtime_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (old_runtime_) {
            ::setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        std::filesystem::remove_all(runtime_);
    }

    static mode_t mode_of(const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode;
    }

    std::filesystem::path runtime_;
    std::optional<std::string> old_runtime_;
};

TEST_F(GtkTrayTest, CreatesWithoutATrayHostAndKeepsItsIconPrivate) {
    auto png = app::tray_icon_png();
    ASSERT_TRUE(png) << png.error();
    std::string chosen;
    host::TraySpec spec{.tooltip = app::kTrayTooltip,
                        .icon_png = *png,
                        .menu = app::tray_menu_entries(),
                        .activate_entry = "show",
                        .on_menu = [&](const std::string& id) { chosen = id; },
                        .on_activate = [] {}};

    host::gtk::GtkTray tray;
    ASSERT_TRUE(tray.create(spec));
    EXPECT_FALSE(tray.create(spec)) << "the tray is created once";
    // Give the indicator time to find no tray host on the bus and fall back.
    (void)pump_until([] { return false; }, 500);

    const std::filesystem::path icon = tray.icon_path();
    EXPECT_EQ(icon.parent_path(), runtime_ / "tarn-screenshot-icons");
    const mode_t folder_mode = mode_of(icon.parent_path());
    EXPECT_TRUE(S_ISDIR(folder_mode));
    EXPECT_EQ(folder_mode & 0777, 0700u);
    const mode_t file_mode = mode_of(icon);
    EXPECT_TRUE(S_ISREG(file_mode));
    EXPECT_EQ(file_mode & 0777, 0600u);

    std::ifstream in(icon, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    EXPECT_EQ(written, *png);
    EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace tarn::testing
