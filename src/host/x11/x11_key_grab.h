#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

struct _XDisplay;

namespace tarn::host::x11 {

// Where the keyboard's modifiers sit among X's eight modifier bits on this server.
struct ModifierMasks {
    unsigned alt = 0;
    unsigned super = 0;
    unsigned num_lock = 0;
    unsigned scroll_lock = 0;  // 0 when Scroll Lock is not a modifier
};

ModifierMasks read_modifier_masks(_XDisplay* display);

// The X modifier bits of a combination's modifiers (host::Modifier bits).
unsigned x_modifiers(uint8_t modifiers, const ModifierMasks& masks);

// Every combination of the lock keys that may be on while the user presses a combination.
std::vector<unsigned> lock_variants(const ModifierMasks& masks);

// The modifier bits of an event's state that decide which combination it is.
unsigned significant_modifiers(unsigned state, const ModifierMasks& masks);

struct KeyGrab {
    int keycode = 0;
    unsigned modifiers = 0;
};

// Grabs the key on the root window under every lock variant, all or nothing; `text` names the
// combination in the error.
Status grab_key(_XDisplay* display, const KeyGrab& grab, const ModifierMasks& masks,
                const std::string& text);
void ungrab_key(_XDisplay* display, const KeyGrab& grab, const ModifierMasks& masks);

}  // namespace tarn::host::x11
