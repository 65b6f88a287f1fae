#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "app/main_page_events.h"
#include "base/result.h"
#include "host/main_thread.h"

namespace tarn::app {

// Sent to the main page when the program is about to end; it answers with
// `main_page_ready_to_quit` once its library is written out.
inline constexpr const char* kQuitRequestedEvent = "app-quit-requested";

struct QuitDeps {
    MainPageEvents& page_events;
    host::MainThread& main_thread;
    // Stops the event loop.
    std::function<void()> quit;
    std::function<void(const std::string&)> err;
    // How long the page may take to answer; a hung or vanished page never holds the program.
    std::chrono::milliseconds answer_limit{3000};
    // Returns once what the program has already said it takes (a second launch's capture) is
    // queued on the main thread; the quit then queues behind it, so the page hears it first.
    std::function<void()> settle_taken_requests = {};
};

// Ends the program once the main page has saved what it holds: asks the page when it listens,
// then quits on its answer or when the time limit passes, whichever comes first. All of it
// runs on the main thread; the entry points may be called from any thread.
class QuitCoordinator {
  public:
    explicit QuitCoordinator(QuitDeps deps) : deps_(std::move(deps)) {}

    // Tray Quit, the page's quit command and the termination signals come here.
    void request_quit();
    // The calling page has written out its library; only the main window's page is heard.
    Status page_ready_to_quit(const std::string& window_label);
    // The main page is gone with its web process: a wait for its answer ends at once.
    void page_gone();
    // The main window itself is gone: no page is left to ask, the program ends now.
    void main_window_gone();

  private:
    enum class State { running, waiting_for_page, quitting };

    void on_main(std::function<void()> fn);
    void begin();
    void finish();

    QuitDeps deps_;
    State state_ = State::running;  // main thread only
};

}  // namespace tarn::app
