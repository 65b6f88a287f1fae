/*
 * Supplies debug hooks that look up the environment variable at each question and write lines to
 * standard error.
 */
#include "element_detection/snap_debug.h"

#include <cstdio>
#include <cstdlib>

namespace tarn::element_detection {

SnapDebug stderr_snap_debug() {
    return {[] { return std::getenv(kSnapDebugVariable) != nullptr; },
            [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }};
}

}  // namespace tarn::element_detection
