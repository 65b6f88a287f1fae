#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/json.h"
#include "program_fixture.h"

namespace tarn::testing {

// What the real program left behind, read from outside as a user's tools would.

inline std::string run_command(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

inline size_t library_entries(const Program& program) {
    std::ifstream file(program.library_manifest());
    if (!file) return 0;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto manifest = base::parse_json(text);
    if (!manifest) return 0;
    const base::Json& value = *manifest;
    const base::Json* list = &value;
    if (value.is_object()) {
        for (const char* key : {"screenshots", "entries", "items"}) {
            if (value.contains(key)) list = &value[key];
        }
    }
    return list->is_array() ? list->size() : 0;
}

inline bool clipboard_holds_png() {
    const std::string png =
        run_command("timeout 5 xclip -selection clipboard -t image/png -o 2>/dev/null");
    return png.size() > 8 && png.compare(1, 3, "PNG") == 0;
}

}  // namespace tarn::testing
