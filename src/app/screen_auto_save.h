#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "app/settings_file.h"
#include "base/clock.h"
#include "base/result.h"
#include "base/rgba_image.h"
#include "capture/auto_save.h"
#include "capture/capture_payload.h"

namespace tarn::app {

// The automatic save of one full-screen or monitor capture, as the settings read when it starts
// ask for it: into their folder, in their format, named as the page names its own saves. A
// capture offers its pixels before they are encoded and its PNG after; the save takes the one its
// format is written from, once.
class ScreenAutoSave {
  public:
    // No settings reader: saving is off and the page saves.
    ScreenAutoSave(const std::function<AutoSaveSettings()>& settings, base::Clock& clock);

    // Formats other than PNG are encoded from the pixels, before these become the PNG's.
    void offer_pixels(base::RgbaView pixels);
    // PNG: the very bytes the answer and the clipboard carry.
    void offer_png(std::span<const uint8_t> png);

    // The capture's answer, naming the saved file when there is one. A failed save is told on
    // stderr and answered as unsaved: the page tries once more and reports it as its own.
    std::string answer(const capture::CaptureDataPayload& payload) const;

  private:
    void save(const capture::HeldCapture& held);

    AutoSaveSettings settings_;
    base::Clock& clock_;
    std::optional<Result<std::string>> saved_;
};

}  // namespace tarn::app
