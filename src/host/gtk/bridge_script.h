#pragma once

#include <string>

namespace tarn::host::gtk {

// The script every web view runs at document start: the window's label and the entry points the
// page bridge uses to call commands and receive events.
std::string bridge_script(const std::string& window_label);

}  // namespace tarn::host::gtk
