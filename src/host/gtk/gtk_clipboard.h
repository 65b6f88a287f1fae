#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/clipboard.h"
#include "host/main_thread.h"

namespace tarn::host::gtk {

// The desktop's CLIPBOARD selection through GTK. Every write runs on the main thread; callers on
// other threads wait for it there. A write only takes the selection: what is offered goes to a
// clipboard manager once, at quit (clipboard_hand_over.h).
class GtkClipboardService final : public Clipboard {
  public:
    explicit GtkClipboardService(MainThread& main_thread) : main_thread_(main_thread) {}

    // UTF-8 text; anything else is refused.
    Status write_text(const std::string& text) override;
    // The PNG bytes are offered as they are, as "image/png".
    Status write_png(std::span<const uint8_t> png) override;

  private:
    MainThread& main_thread_;
};

}  // namespace tarn::host::gtk
