#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/global_shortcuts.h"

namespace tarn::shortcuts::testing {

// Registrations in a map; combinations "held by another application" are refused.
class FakeGlobalShortcuts final : public host::GlobalShortcuts {
  public:
    bool is_registered(const host::Shortcut& shortcut) override {
        return handlers.count(shortcut) != 0;
    }
    Status register_shortcut(const host::Shortcut& shortcut,
                             host::ShortcutHandler handler) override {
        const std::string text = host::shortcut_text(shortcut);
        registrations.push_back(text);
        if (auto refused = held_elsewhere.find(text); refused != held_elsewhere.end()) {
            return fail(refused->second);
        }
        handlers[shortcut] = std::move(handler);
        return {};
    }
    Status unregister_all() override {
        ++removals;
        if (!removal_error.empty()) return fail(removal_error);
        handlers.clear();
        return {};
    }

    Status set_paused(bool now_paused) override {
        pauses.push_back(now_paused);
        paused = now_paused;
        return {};
    }

    // Presses the combination named by its canonical text; false when it is not registered or
    // the service is paused (the key then goes to the focused window).
    bool press(const std::string& text) {
        if (paused) return false;
        for (const auto& [shortcut, handler] : handlers) {
            if (host::shortcut_text(shortcut) != text) continue;
            handler(shortcut, host::KeyState::pressed);
            return true;
        }
        return false;
    }

    std::vector<std::string> registered_texts() const {
        std::vector<std::string> texts;
        for (const auto& [shortcut, handler] : handlers)
            texts.push_back(host::shortcut_text(shortcut));
        return texts;
    }

    std::map<host::Shortcut, host::ShortcutHandler> handlers;
    // Canonical text -> the service's refusal.
    std::map<std::string, std::string> held_elsewhere;
    std::string removal_error;
    std::vector<std::string> registrations;
    int removals = 0;
    bool paused = false;
    // Every set_paused call, in order.
    std::vector<bool> pauses;
};

}  // namespace tarn::shortcuts::testing
