/*
 * Follows the pointer during a region selection and tells the overlay pages which elements lie
 * under it. Each session gets a thread that polls the cursor, searches when it has moved and emits
 * the answer. A loop ends when its stop flag is set or the shared selection state shows that its
 * session is over; both are polled, so a search under way is finished first.
 */
#include "overlay/hover_detection.h"

#include <chrono>
#include <optional>

#include "base/format.h"
#include "overlay/selection_session.h"

namespace tarn::overlay {
namespace {

constexpr std::chrono::milliseconds kPollPause{28};
constexpr std::chrono::milliseconds kIdlePause{40};

// A changed counter means the session is no longer the current one. A mode that cannot be read
// counts as the end too.
bool session_goes_on(SelectionState& state, uint64_t session) {
    if (state.session_counter.load() != session) return false;
    if (!overlays_active(state)) return false;
    const auto mode = read_selector_mode(state);
    return mode && *mode == "region";
}

}  // namespace

// A failed search still carries an empty "elements" array beside "error", so the field is there
// either way.
base::Json hover_detection_payload(int32_t x, int32_t y, const Result<base::Json>& elements) {
    base::Json payload{{"screenX", x}, {"screenY", y}};
    if (elements) {
        payload["elements"] = *elements;
    } else {
        payload["elements"] = base::Json::array();
        payload["error"] = elements.error();
    }
    return payload;
}

void emit_to_overlay_at_point(const HoverDeps& deps, int32_t x, int32_t y, const std::string& event,
                              const base::Json& payload) {
    // The name is copied out so that the metadata lock is released before the window check and the
    // emit.
    std::optional<std::string> label;
    {
        auto metadata = deps.state.metadata.lock();
        if (!metadata) return;
        for (const auto& [name, m] : **metadata) {
            // The far edges are exclusive: an overlay at x 0 with width 1920 takes 0 to 1919, and
            // 1920 falls to its neighbour. The sum is 64-bit so that it cannot overflow.
            if (x >= m.x && x < int64_t{m.x} + m.width && y >= m.y && y < int64_t{m.y} + m.height) {
                label = name;
                break;
            }
        }
    }
    if (!label || !deps.windows.exists(*label)) return;
    // Every page receives it; each overlay keeps what lies on its own monitor.
    if (auto sent = deps.events.emit(event, payload); !sent) {
        deps.err_line(fmt::format("Failed to emit {} to {}: {}", event, *label, sent.error()));
    }
}

void overlay_hover_loop(const HoverDeps& deps, uint64_t session, const std::atomic<bool>& stop) {
    // Nothing remembered at first, and after a pause.
    bool has_point = false;
    platform::ScreenPoint remembered{};
    while (!stop.load() && session_goes_on(deps.state, session)) {
        // Its searches would only hold up theirs.
        if (deps.state.pages_ask_on_hover.load()) break;
        if (deps.state.hover_detection_paused.load()) {
            // Forgetting the point makes the first pass after the pause search again, even if the
            // pointer has not moved.
            has_point = false;
            deps.sleeper.sleep_for(kIdlePause);
            continue;
        }
        auto cursor = deps.cursor_position();
        if (!cursor) {
            deps.sleeper.sleep_for(kIdlePause);
            continue;
        }
        if (has_point && remembered.x == cursor->x && remembered.y == cursor->y) {
            deps.sleeper.sleep_for(kPollPause);
            continue;
        }
        auto elements = deps.elements_at_point(cursor->x, cursor->y);
        // A search can outlast its session: its answer is for overlays that may be gone.
        if (stop.load() || !session_goes_on(deps.state, session)) break;
        emit_to_overlay_at_point(deps, cursor->x, cursor->y, kOverlayHoverDetectedEvent,
                                 hover_detection_payload(cursor->x, cursor->y, elements));
        deps.sleeper.sleep_for(kPollPause);
        // Also after a failure: the same point is tried again only once the pointer has moved.
        remembered = *cursor;
        has_point = true;
    }
}

HoverDetectionThread::HoverDetectionThread(HoverDeps deps) : deps_(std::move(deps)) {}

// The threads use deps_ through this object, and destroying a std::thread that is still joinable
// ends the program.
HoverDetectionThread::~HoverDetectionThread() {
    stop();
}

// Earlier loops are told to stop but not waited for, so a slow search does not delay the new
// session. Those still running stay in the list for a later start or stop to join.
void HoverDetectionThread::start(uint64_t session) {
    std::lock_guard lock(mutex_);
    std::erase_if(loops_, [](Loop& loop) {
        loop.stop->store(true);
        if (!loop.ended->load()) return false;
        loop.thread.join();  // its body has returned
        return true;
    });
    // The flags are shared with the thread, so they stay put when the Loop is moved into the list.
    Loop loop{
        {}, std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false)};
    loop.thread = std::thread([this, session, stop = loop.stop, ended = loop.ended] {
        overlay_hover_loop(deps_, session, *stop);
        ended->store(true);
    });
    loops_.push_back(std::move(loop));
}

void HoverDetectionThread::stop() {
    std::lock_guard lock(mutex_);
    // All flags are set before the first join, so the loops wind down together rather than in
    // turn. A second call finds an empty list.
    for (auto& loop : loops_) loop.stop->store(true);
    for (auto& loop : loops_) loop.thread.join();
    loops_.clear();
}

}  // namespace tarn::overlay
