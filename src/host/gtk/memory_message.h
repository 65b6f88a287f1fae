#pragma once

namespace tarn::host::gtk {

// The host's message to the web process's memory extension: give freed memory back now.
inline constexpr const char* kGiveMemoryBack = "give-memory-back";

}  // namespace tarn::host::gtk
