#pragma once

#include <string>

namespace tarn::host::gtk {

// The script every web view runs at document start: the window's label and the entry points the
// page bridge uses to call commands and receive events. Whole-file reads and writes go through
// the byte channel at `channel_origin` ("ipc://localhost"), the rest as messages.
std::string bridge_script(const std::string& window_label, const std::string& channel_origin);

}  // namespace tarn::host::gtk
