// The real program beside a clipboard manager that hangs or answers late: a copy never waits for
// it, and the quit hands the last capture over within its bound or gives the manager up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "base/json.h"
#include "program_fixture.h"
#include "program_probes.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";
constexpr const char* kCopied = "\u2713 [clipboard] copy successful";

// The test clipboard manager, running while this object lives.
class ClipboardManager {
  public:
    ClipboardManager(const fs::path& log, const std::string& answer_after) : log_(log) {
        pid_ = fork();
        if (pid_ == 0) {
            execl(TARN_CLIPBOARD_MANAGER_PATH, TARN_CLIPBOARD_MANAGER_PATH, log.c_str(),
                  answer_after.c_str(), nullptr);
            _exit(127);
        }
    }
    ~ClipboardManager() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool owns_the_selection() {
        return wait_until([this] { return lines("owner") == 1; });
    }
    // How often the manager's log holds `line`.
    size_t lines(const std::string& line) const {
        std::ifstream file(log_);
        size_t count = 0;
        for (std::string got; std::getline(file, got);) count += got == line;
        return count;
    }

  private:
    fs::path log_;
    pid_t pid_ = -1;
};

struct Manager {
    const char* name;
    const char* answer_after;
};

class ProgramClipboardManager : public ::testing::TestWithParam<Manager> {};

// Three hotkey captures, then SIGTERM: none of the copies asks the manager to take the clipboard,
// each reaches the library, and the quit asks once and ends, whether the manager answers late or
// never.
TEST_P(ProgramClipboardManager, CopiesNeverWaitForItAndTheQuitEnds) {
    Program program;
    Desktop desktop;
    ClipboardManager manager(program.root() / "manager.log", GetParam().answer_after);
    ASSERT_TRUE(manager.owns_the_selection());
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    ASSERT_TRUE(program.page_listening()) << program.log();
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; }));

    constexpr size_t kCaptures = 3;
    for (size_t i = 1; i <= kCaptures; ++i) {
        // Presses of one shortcut closer than 600 ms are taken for a repeat.
        const auto pressed = std::chrono::steady_clock::now();
        desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f});
        ASSERT_TRUE(wait_until([&] { return library_entries(program) >= i; }))
            << "capture " << i << "\n"
            << program.log();
        std::this_thread::sleep_until(pressed + std::chrono::milliseconds(700));
    }
    EXPECT_EQ(program.log_count(kCopied), kCaptures);
    EXPECT_EQ(manager.lines("save_targets"), 0u) << "a copy asked the clipboard manager";

    program.send_signal(SIGTERM);
    // The time only stops a hang: the bound itself is the program's.
    EXPECT_EQ(program.wait_exit(60000), std::optional<int>(0)) << program.log();
    EXPECT_EQ(manager.lines("save_targets"), 1u);
    if (std::string(GetParam().answer_after) == "never") {
        EXPECT_EQ(program.log_count("[clipboard] the clipboard manager did not take the clipboard"),
                  1u)
            << program.log();
    }
    EXPECT_EQ(program.log_count("g_main_loop_quit"), 0u) << program.log();
}

INSTANTIATE_TEST_SUITE_P(Managers, ProgramClipboardManager,
                         ::testing::Values(Manager{"Hung", "never"}, Manager{"Slow", "1500"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn::testing
