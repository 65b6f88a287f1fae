#include "app/main_page_events.h"

#include <utility>

#include "app/app_config.h"

namespace tarn::app {

MainPageEvents::MainPageEvents(host::Events& events, const std::vector<std::string>& held_events)
    : events_(events), held_events_(held_events.begin(), held_events.end()) {}

Status MainPageEvents::emit_json(const std::string& event, std::string payload_json) {
    return emit_or_hold({{}, event, std::move(payload_json)});
}

Status MainPageEvents::emit_json_to(const std::string& label, const std::string& event,
                                    std::string payload_json) {
    return emit_or_hold({label, event, std::move(payload_json)});
}

Status MainPageEvents::emit_or_hold(Held held) {
    std::shared_ptr<const StandIn> stand_in;
    {
        // Delivered under the lock too, so nothing overtakes what is being let out.
        std::lock_guard lock(mutex_);
        const bool for_main_page = held.label.empty() || held.label == kMainWindow.label;
        if (listening_ || !for_main_page || held_events_.count(held.event) == 0) {
            return deliver(held);
        }
        if (!stand_in_) {
            held_.push_back(std::move(held));
            return {};
        }
        stand_in = stand_in_;
    }
    // Outside the lock: the stand-in may emit itself.
    (*stand_in)(held.event, held.payload_json);
    return {};
}

Status MainPageEvents::page_listening() {
    std::lock_guard lock(mutex_);
    listening_ = true;
    Status first_failure;
    for (; !held_.empty(); held_.pop_front()) {
        // A failed delivery does not stop the rest and is not kept for another try; first_failure
        // stays a success until the first error replaces it.
        if (auto sent = deliver(held_.front()); !sent && first_failure) {
            first_failure = std::move(sent);
        }
    }
    return first_failure;
}

void MainPageEvents::page_loading() {
    std::lock_guard lock(mutex_);
    listening_ = false;
}

bool MainPageEvents::page_listens() const {
    std::lock_guard lock(mutex_);
    return listening_;
}

void MainPageEvents::give_up(StandIn stand_in) {
    std::deque<Held> held;
    std::shared_ptr<const StandIn> taker;
    {
        std::lock_guard lock(mutex_);
        if (stand_in_) return;
        stand_in_ = std::make_shared<const StandIn>(std::move(stand_in));
        taker = stand_in_;
        if (!listening_) held.swap(held_);
    }
    for (const auto& event : held) (*taker)(event.event, event.payload_json);
}

bool MainPageEvents::given_up() const {
    std::lock_guard lock(mutex_);
    return stand_in_ != nullptr;
}

Status MainPageEvents::deliver(const Held& held) {
    if (held.label.empty()) return events_.emit_json(held.event, held.payload_json);
    return events_.emit_json_to(held.label, held.event, held.payload_json);
}

}  // namespace tarn::app
