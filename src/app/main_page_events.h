#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/events.h"

namespace tarn::app {

// The events a capture, or a selection's cancel, hands to the main page: lost before its listeners
// are attached, they would drop a capture or leave the main window hidden for good.
inline const std::vector<std::string> kMainPageCaptureEvents = {
    "native-screenshot-captured", "shortcut-triggered", "tray-capture", "region-cancelled"};

// Holds the named events while the main page has no listeners (from the start, and again from
// each new load of the page) and delivers them in order once the page reports that its
// listeners are attached; other events, and all events while it listens, go straight through.
// Once the pages are given up for good, the named events go to a stand-in instead of waiting
// for a page that will not come. Safe to use from any thread.
class MainPageEvents final : public host::Events {
  public:
    // Takes one held event: its name and its payload as JSON.
    using StandIn = std::function<void(const std::string& event, const std::string& payload_json)>;

    MainPageEvents(host::Events& events, const std::vector<std::string>& held_events);

    Status emit_json(const std::string& event, std::string payload_json) override;
    Status emit_json_to(const std::string& label, const std::string& event,
                        std::string payload_json) override;
    using Events::emit;
    using Events::emit_to;

    // The page listens: what was held goes out in order; answers the first failed delivery.
    Status page_listening();
    // The page is loading anew, and its listeners went with the old document.
    void page_loading();
    // Whether the page has reported its listeners since it last started loading.
    bool page_listens() const;
    // The pages stay closed: what is held goes to `stand_in` in order, and so does each named
    // event for the main page from now on, on the thread that emits it.
    void give_up(StandIn stand_in);
    bool given_up() const;

  private:
    struct Held {
        std::string label;  // empty for every web view
        std::string event;
        std::string payload_json;
    };

    Status deliver(const Held& held);
    Status emit_or_hold(Held held);

    host::Events& events_;
    const std::set<std::string> held_events_;
    mutable std::mutex mutex_;
    bool listening_ = false;
    std::deque<Held> held_;
    // Set once and never reset; copied out to be called without the lock.
    std::shared_ptr<const StandIn> stand_in_;
};

}  // namespace tarn::app
