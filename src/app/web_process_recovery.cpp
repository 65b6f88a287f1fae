/*
 * Decides how to answer each loss of the web process but renews nothing itself: the caller carries
 * out the step from on_loss and then reports through renewed, whose time the next loss is measured
 * against.
 */
#include "app/web_process_recovery.h"

#include "base/format.h"

namespace tarn::app {

std::string pages_given_up_text(int losses) {
    return fmt::format(
        "The Tarn Screenshot window stopped working {} times in a row, so it stays closed for "
        "now. The hotkeys and the tray menu still work, and captures still go to the clipboard. "
        "Quit Tarn Screenshot and start it again to get the window back.",
        losses);
}

WebProcessRecovery::Step WebProcessRecovery::on_loss(Clock::time_point now) {
    // The empty step asks for neither a renewal nor a second message, and giving up is not undone.
    if (given_up_) return {};
    // Before the first renewal there is no time to measure from, so the count stands.
    if (renewed_at_ && now - *renewed_at_ >= kSettled) losses_in_a_row_ = 0;
    ++losses_in_a_row_;
    if (losses_in_a_row_ >= kMostLossesInARow) {
        given_up_ = true;
        return {.tell_user = true, .losses_in_a_row = losses_in_a_row_};
    }
    // Losses 1 to 4 in a row wait 250, 500, 1000 and 2000 ms; the fifth has already returned
    // above.
    return {.renew = true,
            .pause = kFirstPause * (1 << (losses_in_a_row_ - 1)),
            .losses_in_a_row = losses_in_a_row_};
}

void WebProcessRecovery::renewed(Clock::time_point now) {
    renewed_at_ = now;
}

}  // namespace tarn::app
