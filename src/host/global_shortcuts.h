#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tarn::host {

// Modifier bits of a key combination.
enum Modifier : uint8_t {
    kControl = 1 << 0,
    kAlt = 1 << 1,
    kShift = 1 << 2,
    kSuper = 1 << 3,
};

// One key combination: a set of modifiers and one main key, named by its canonical key name
// ("a", "printscreen", "f5", "!").
struct Shortcut {
    uint8_t modifiers = 0;
    std::string key;

    auto operator<=>(const Shortcut&) const = default;
};

// The combination as one text, modifiers in a fixed order: "ctrl+alt+shift+super+a".
inline std::string shortcut_text(const Shortcut& shortcut) {
    std::string text;
    if (shortcut.modifiers & kControl) text += "ctrl+";
    if (shortcut.modifiers & kAlt) text += "alt+";
    if (shortcut.modifiers & kShift) text += "shift+";
    if (shortcut.modifiers & kSuper) text += "super+";
    return text + shortcut.key;
}

enum class KeyState { pressed, released };

// Part of a registration's error text when another application (often the window manager)
// holds the combination.
inline constexpr std::string_view kHeldByAnotherApplication =
    "is already grabbed by another application";

using ShortcutHandler = std::function<void(const Shortcut&, KeyState)>;

// System-wide key combinations. Handlers run on the main loop, once when the main key goes down
// and once when it comes up again; holding the key does not repeat them.
class GlobalShortcuts {
  public:
    virtual ~GlobalShortcuts() = default;
    // Answered from the service's own record, at once, on the calling thread.
    virtual bool is_registered(const Shortcut& shortcut) = 0;
    // Fails when the combination cannot be taken (for example another application holds it);
    // a failure leaves nothing registered.
    virtual Status register_shortcut(const Shortcut& shortcut, ShortcutHandler handler) = 0;
    virtual Status unregister_all() = 0;
    // While paused the keys of every registered combination reach the focused window instead;
    // the registrations stay, and one made meanwhile takes effect on resume. Resuming fails,
    // naming them, for combinations that could not be taken back; those are then unregistered.
    virtual Status set_paused(bool paused) = 0;
};

}  // namespace tarn::host
