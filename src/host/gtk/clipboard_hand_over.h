// Where what the program offers on the clipboard goes when it quits.
#pragma once

#include <chrono>

namespace tarn::host::gtk {

enum class HandOver { nothing_to_hand, handed_over, given_up };

// On the main thread, after the main loop has ended: hands what the program still offers on the
// CLIPBOARD selection to the desktop's clipboard manager, where one runs, so the last capture
// stays on the clipboard after the program has ended. A manager that has not taken it within
// `bound` is given up, so a hung one cannot hold the quit.
HandOver hand_over_clipboard(std::chrono::milliseconds bound);

}  // namespace tarn::host::gtk
