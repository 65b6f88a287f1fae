#pragma once

#include <string>

namespace tarn::base {

// Random (version 4) UUID, lower-case 8-4-4-4-12, from the kernel CSPRNG.
std::string uuid_v4();

}  // namespace tarn::base
