// A process killed while it rewrites a file leaves either the old or the new file, never a part.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/atomic_file.h"
#include "base/json.h"

namespace tarn::base {
namespace {

namespace fs = std::filesystem;

std::string document(int generation) {
    // Large enough that a plain write would be caught half done.
    Json value{{"generation", generation}, {"padding", std::string(256 * 1024, 'x')}};
    return to_pretty_json(value);
}

TEST(AtomicFileKill, AWriterKilledMidWriteLeavesAFileThatParses) {
    char pattern[] = "/tmp/tarn-kill-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const fs::path file = folder / "settings.json";
    ASSERT_TRUE(write_file_atomically(file, document(0)).ok());

    for (int round = 0; round < 12; ++round) {
        const pid_t writer = fork();
        if (writer == 0) {
            for (int generation = 1;; ++generation) {
                (void)write_file_atomically(file, document(generation));
            }
        }
        // Kill at a different moment of the write loop each round.
        usleep(static_cast<useconds_t>(3000 + round * 1700));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);

        auto text = read_file(file, 4 << 20);
        ASSERT_TRUE(text.ok()) << text.error();
        auto parsed = parse_json(*text);
        ASSERT_TRUE(parsed.ok()) << "round " << round << ": " << parsed.error();
        EXPECT_TRUE((*parsed)["generation"].is_number());
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tarn::base
