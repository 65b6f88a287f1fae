/*
 * Takes the program from running, through waiting for the page, to quitting. The entry points move
 * their work to the main thread, so the state needs no lock. The queued callbacks hold a bare
 * pointer to this object, which must outlive them.
 */
#include "app/quit_coordinator.h"

#include <utility>

#include "app/app_config.h"
#include "base/format.h"

namespace tarn::app {

void QuitCoordinator::request_quit() {
    if (deps_.settle_taken_requests) {
        deps_.settle_taken_requests();
        // Queued even when already on the main thread: on_main would run begin at once, ahead of
        // the requests just settled.
        deps_.main_thread.run_on_main([this] { begin(); });
        return;
    }
    on_main([this] { begin(); });
}

Status QuitCoordinator::page_ready_to_quit(const std::string& window_label) {
    if (window_label != kMainWindow.label) {
        return fail("Only the main window's page answers a quit request");
    }
    on_main([this] {
        // An answer nobody asked for, or one after the time limit, does nothing.
        if (state_ == State::waiting_for_page) finish();
    });
    return {};
}

void QuitCoordinator::page_gone() {
    on_main([this] {
        if (state_ != State::waiting_for_page) return;
        deps_.err("[quit] the main page went away before it answered; quitting");
        finish();
    });
}

void QuitCoordinator::main_window_gone() {
    // Quits from whatever state, without asking the page.
    on_main([this] { finish(); });
}

void QuitCoordinator::on_main(std::function<void()> fn) {
    if (deps_.main_thread.is_main_thread()) {
        fn();
    } else {
        deps_.main_thread.run_on_main(std::move(fn));
    }
}

void QuitCoordinator::begin() {
    if (state_ == State::waiting_for_page) return;  // the page was asked already
    // A page that never reported its listeners would not hear the request.
    if (state_ == State::quitting || !deps_.page_events.page_listens()) {
        finish();
        return;
    }
    if (auto sent = deps_.page_events.emit_json_to(std::string(kMainWindow.label),
                                                   kQuitRequestedEvent, "null");
        !sent) {
        deps_.err(fmt::format("[quit] could not ask the main page to save: {}", sent.error()));
        finish();
        return;
    }
    // Set only once the request has gone out; a failed send has already quit above.
    state_ = State::waiting_for_page;
    // Only one wait ever starts: it ends in quitting, which is final.
    deps_.main_thread.run_on_main_after(deps_.answer_limit, [this] {
        // The timer is not cancelled when the page answers in time; it then finds the state at
        // quitting and does nothing.
        if (state_ != State::waiting_for_page) return;
        deps_.err(fmt::format("[quit] the main page did not answer within {} ms; quitting",
                              deps_.answer_limit.count()));
        finish();
    });
}

void QuitCoordinator::finish() {
    state_ = State::quitting;
    deps_.quit();
}

}  // namespace tarn::app
