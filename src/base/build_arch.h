#pragma once

#include <string_view>

namespace tarn::base {

// The processor this binary was built for, in the names the pages and the counters file know;
// the counters' reader accepts these four alone, so another processor is refused at build time.
constexpr std::string_view build_arch() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "x86";
#elif defined(__arm__)
    return "arm";
#else
#error "unsupported processor architecture"
#endif
}

}  // namespace tarn::base
