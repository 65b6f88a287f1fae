// How long the file scope takes to judge a path as it grows: a missing tail, a tree that exists,
// and a path beyond the system's limits, which is refused from its text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/file_scope.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        // mkdtemp writes the final name over the X's, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "tarn_scope_bench_XXXXXX").string();
        // Resolves symbolic links in the temporary directory's path, so the scope's root is a real
        // path.
        path = fs::canonical(::mkdtemp(pattern.data()));
    }
    ~Folder() {
        // With an error code, a failed removal doesn't throw out of the destructor, which would
        // end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// Two bytes a part: parts(3) is "/a/a/a".
std::string parts(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "/a";
    return text;
}

// Only the folder exists, so every added part is missing. Folder and scope are built before the
// timed loop.
void bm_missing_tail(benchmark::State& state) {
    Folder folder;
    const tarn::host::FileScope scope({folder.path});
    const std::string path = folder.path.string() + parts(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(scope.check(path));
    state.SetLabel(std::to_string(path.size()) + " bytes");
}

void bm_existing_tree(benchmark::State& state) {
    Folder folder;
    const tarn::host::FileScope scope({folder.path});
    const std::string path = folder.path.string() + parts(static_cast<int>(state.range(0)));
    // The directories are made before timing starts; the loop measures the check alone.
    fs::create_directories(path);
    for (auto _ : state) benchmark::DoNotOptimize(scope.check(path));
    state.SetLabel(std::to_string(path.size()) + " bytes");
}

void bm_beyond_the_limits(benchmark::State& state) {
    Folder folder;
    const tarn::host::FileScope scope({folder.path});
    const std::string path = folder.path.string() + parts(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(scope.check(path));
    state.SetLabel(std::to_string(path.size()) + " bytes, refused");
}

// Arguments count parts, not bytes: 2000 parts add 4000 bytes, which under a short temporary path
// stays below Linux's 4096-byte path limit.
BENCHMARK(bm_missing_tail)->Arg(250)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_existing_tree)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
// 4000 parts already make 8000 bytes, past that limit.
BENCHMARK(bm_beyond_the_limits)->Arg(4000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
