// The real program's update banner against an update server that trickles: a quit while the
// download is under way ends the program at once and leaves no half-written package behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>

// Before the X headers, whose Status macro would clash with ours.
#include "base/base64.h"
#include "base/json.h"
#include "editor_window.h"
#include "host/updater/manifest.h"
#include "host/updater/minisign_signer.h"
#include "loopback_server.h"
#include "program_fixture.h"

namespace tarn::testing {
namespace {

namespace minisign = host::updater::minisign;
using host::updater::testing::LoopbackServer;
using host::updater::testing::Route;

constexpr const char* kTitle = "Tarn Screenshot";
constexpr const char* kFeedPath = "/latest.json";
constexpr const char* kPackagePath = "/package";
constexpr const char* kVersion = "999.0.0";
// The Install update button: white on secondary, hover colour once the pointer is on it.
constexpr unsigned long kSecondary = 0x1b2232, kSecondaryHover = 0x232d42;
// The banner sits under the 56 px title bar; its button ends 20 px from the window's right edge.
constexpr int kTitleBarHeight = 56, kBannerSide = 20;

std::span<const uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The staged packages beside the running program's file: the program proper's, which the
// launcher the tests start runs as its child.
std::set<fs::path> staged_packages(pid_t proper) {
    const fs::path program = fs::read_symlink("/proc/" + std::to_string(proper) + "/exe");
    const std::string prefix = "." + program.filename().string() + ".update-";
    std::set<fs::path> found;
    for (const auto& item : fs::directory_iterator(program.parent_path())) {
        if (item.path().filename().string().starts_with(prefix)) found.insert(item.path());
    }
    return found;
}

// Where the banner's Install update button shows in the window now: the middle of the run of
// its colour in a column inside its right edge, under the title bar.
std::optional<std::pair<int, int>> install_button(Display* display, Window window) {
    WindowPixels pixels(display, window);
    if (!pixels.ok()) return std::nullopt;
    const int x = pixels.width() - kBannerSide - 6;
    const auto is_button = [&](int y) {
        const unsigned long colour = pixels.at(x, y);
        return colour == kSecondary || colour == kSecondaryHover;
    };
    const int bottom = std::min(pixels.height(), kTitleBarHeight + 150);
    for (int y = kTitleBarHeight; y < bottom; ++y) {
        if (!is_button(y)) continue;
        int end = y;
        while (end < bottom && is_button(end)) ++end;
        // The button is one text line high with no inner space above or below it.
        if (end - y >= 10 && end - y <= 40) return std::pair{x - 10, (y + end) / 2};
        y = end;
    }
    return std::nullopt;
}

TEST(ProgramUpdate, AQuitDuringATricklingDownloadEndsTheProgramAtOnceAndLeavesNoPackage) {
    using namespace std::chrono_literals;
    const minisign::SecretKey key = minisign::generate_secret_key();
    // The signature is for other bytes than served: were the download ever to finish, the check
    // would refuse it and the program the tests run would stay as built.
    const std::string package(64 * 1024, 'p');
    const std::string comment = std::string("timestamp:1740823200\tfile:tarn-screenshot\thashed") +
                                "\tversion:" + kVersion +
                                "\tplatform:" + std::string(host::updater::current_platform());
    const std::string signature =
        minisign::sign_file(key, bytes_of(std::string(package.size(), 's')), comment);

    LoopbackServer server;
    server.route(kPackagePath, Route::trickling(package, 1000ms));
    const base::Json feed{{"version", kVersion},
                          {"notes", "A newer version"},
                          {"pub_date", "2025-03-01T10:00:00Z"},
                          {"platforms",
                           {{std::string(host::updater::current_platform()),
                             {{"url", server.url(kPackagePath)},
                              {"signature", base::base64::encode(bytes_of(signature))}}}}}};
    server.route(kFeedPath, Route::ok(feed.dump()));

    Program program;
    Desktop desktop;
    program.set_env("TARN_UPDATER_ENDPOINT", server.url(kFeedPath));
    program.set_env("TARN_UPDATER_PUBKEY", minisign::encode_public_key(key.public_key()));
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    const std::set<fs::path> staged_before = staged_packages(program.program_proper());
    Display* display = desktop.display();

    // The page's first check, shortly after start, finds the newer version and offers it.
    ASSERT_TRUE(wait_until([&] { return server.requests(kFeedPath) >= 1; })) << program.log();
    std::optional<std::pair<int, int>> button;
    ASSERT_TRUE(wait_until([&] { return (button = install_button(display, window)).has_value(); }))
        << "the banner never offered the update\n"
        << program.log();

    // A click on a page still settling can miss: clicked until the download has begun. Once it
    // has, the button is gone and a further click at its place meets only the banner's text.
    const auto [x, y] = screen_origin(display, window);
    ASSERT_TRUE(wait_until(
        [&] {
            click_at(display, x + button->first, y + button->second);
            return wait_until([&] { return server.requests(kPackagePath) >= 1; }, 30000);
        },
        120000))
        << "Install update never started the download\n"
        << program.log();
    // The package is being written beside the program.
    std::set<fs::path> staged;
    ASSERT_TRUE(wait_until([&] {
        staged.clear();
        std::ranges::set_difference(staged_packages(program.program_proper()), staged_before,
                                    std::inserter(staged, staged.end()));
        return !staged.empty();
    })) << program.log();

    // Still under way: the server's trickle is far too slow for the least rate to have ended it.
    for (const auto& path : staged) ASSERT_TRUE(fs::exists(path)) << program.log();

    const auto quit = std::chrono::steady_clock::now();
    program.send_signal(SIGTERM);
    const auto code = program.wait_exit(20000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - quit)
                          .count();
    ASSERT_EQ(code, 0) << "the quit waited on the download\n" << program.log();
    std::printf("[figure] SIGTERM during a 1 byte/s update download -> program ended: %lld ms\n",
                static_cast<long long>(took));
    for (const auto& path : staged) EXPECT_FALSE(fs::exists(path)) << path << " was left behind";
}

}  // namespace
}  // namespace tarn::testing
