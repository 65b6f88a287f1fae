// The real program with a FIFO, a folder or a device in place of each file it reads at start:
// it starts, says what it set aside or ignored, and SIGTERM ends it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "program_fixture.h"
#include "program_probes.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";

enum class Kind { fifo, folder, device };

struct Unreadable {
    const char* name;
    Kind kind;
    fs::file_type type;  // what the place holds, seen without following a link
    const char* settings_cause;
};

void put(const fs::path& path, Kind kind) {
    fs::create_directories(path.parent_path());
    if (kind == Kind::fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (kind == Kind::folder) {
        fs::create_directory(path);
    } else {
        fs::create_symlink("/dev/zero", path);
    }
}

class ProgramUnreadableFiles : public ::testing::TestWithParam<Unreadable> {};

TEST_P(ProgramUnreadableFiles, StartsSaysSoAndEndsOnSigterm) {
    const Unreadable& c = GetParam();
    Program program;
    Desktop desktop;
    const fs::path settings = program.root() / "config/Tarn Screenshot/settings.json";
    const fs::path manifest = program.library_manifest();
    for (const fs::path& path : {settings, program.diagnostics_counters(), manifest}) {
        put(path, c.kind);
    }
    program.start();
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    ASSERT_TRUE(program.page_listening()) << program.log();
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) != 0; })) << program.log();

    EXPECT_EQ(
        program.log_count("[startup] Failed to read settings: Failed to read " + settings.string() +
                          ": " + c.settings_cause + "; the defaults are used"),
        1u)
        << program.log();
    EXPECT_EQ(program.log_count("[diagnostics] the unreadable counters file was set aside as "), 1u)
        << program.log();
    // The library sets its manifest aside and starts afresh.
    EXPECT_TRUE(wait_until([&] {
        std::error_code error;
        return fs::symlink_status(manifest, error).type() != c.type;
    })) << program.log();
    // The settings stay where they are: only the user sets them aside, from the settings.
    std::error_code error;
    EXPECT_EQ(fs::symlink_status(settings, error).type(), c.type);

    program.send_signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(60000), std::optional<int>(0)) << program.log();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProgramUnreadableFiles,
    ::testing::Values(
        Unreadable{"Fifo", Kind::fifo, fs::file_type::fifo, "not a regular file"},
        Unreadable{"Folder", Kind::folder, fs::file_type::directory, "Is a directory"},
        Unreadable{"Device", Kind::device, fs::file_type::symlink, "not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn::testing
