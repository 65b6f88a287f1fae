/*
 * Settings are read once, in the constructor, and the later steps work from that copy. Both offers
 * lead to the same private save, whose outcome, a path or an error, stays in saved_ until answer
 * turns it into the reply, so answer has to come after the offers.
 */
#include "app/screen_auto_save.h"

#include <chrono>
#include <cstdio>

#include "base/format.h"
#include "capture/auto_save.h"

namespace tarn::app {

ScreenAutoSave::ScreenAutoSave(const std::function<AutoSaveSettings()>& settings,
                               base::Clock& clock)
    : settings_(settings ? settings() : AutoSaveSettings{}), clock_(clock) {}

void ScreenAutoSave::offer_pixels(base::RgbaView pixels) {
    // With "png" the pixels are passed over and saved_ stays empty, so the later PNG can still be
    // written.
    if (settings_.format != "png") save({{}, pixels});
}

void ScreenAutoSave::offer_png(std::span<const uint8_t> png) {
    save({png, {}});
}

void ScreenAutoSave::save(const capture::HeldCapture& held) {
    // A failed attempt fills saved_ too: a "jpg" that fails on its pixels is not tried again with
    // the PNG bytes.
    if (!settings_.active() || saved_) return;
    // Stamped when it is written, as the page stamps its own saves.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(clock_.wall_now().time_since_epoch())
            .count();
    saved_ = capture::auto_save_capture(held, settings_.folder, capture::capture_file_stem(seconds),
                                        settings_.format, settings_.quality);
}

std::string ScreenAutoSave::answer(const capture::CaptureDataPayload& payload) const {
    if (saved_ && *saved_) return capture::saved_capture_payload_text(payload, **saved_);
    if (saved_) std::fprintf(stderr, "[capture/auto-save] %s\n", saved_->error().c_str());
    return capture::capture_payload_text(capture::CapturePayload(payload));
}

}  // namespace tarn::app
