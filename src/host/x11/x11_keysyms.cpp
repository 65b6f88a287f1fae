/*
 * Finds the X symbol for a key name in three steps: a single printable character gives its own
 * code, f1 to f24 are computed, and other names are looked up in a table. Names must match
 * exactly, and the table's are in lower case.
 */
#include "host/x11/x11_keysyms.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace tarn::host::x11 {
namespace {

// The size must follow the entries: too small does not compile, too large leaves empty names at
// the end that an empty key would match, giving symbol 0.
constexpr std::array<std::pair<std::string_view, unsigned long>, 29> kNamed = {{
    {"printscreen", XK_Print},
    {"space", XK_space},
    {"plus", XK_plus},
    {"tab", XK_Tab},
    {"enter", XK_Return},
    {"backspace", XK_BackSpace},
    {"delete", XK_Delete},
    {"insert", XK_Insert},
    {"home", XK_Home},
    {"end", XK_End},
    {"pageup", XK_Prior},
    {"pagedown", XK_Next},
    {"up", XK_Up},
    {"down", XK_Down},
    {"left", XK_Left},
    {"right", XK_Right},
    {"escape", XK_Escape},
    {"capslock", XK_Caps_Lock},
    {"numlock", XK_Num_Lock},
    {"scrolllock", XK_Scroll_Lock},
    {"pause", XK_Pause},
    {"contextmenu", XK_Menu},
    {"audiovolumeup", XF86XK_AudioRaiseVolume},
    {"audiovolumedown", XF86XK_AudioLowerVolume},
    {"audiovolumemute", XF86XK_AudioMute},
    {"mediaplaypause", XF86XK_AudioPlay},
    {"mediatracknext", XF86XK_AudioNext},
    {"mediatrackprevious", XF86XK_AudioPrev},
    {"mediastop", XF86XK_AudioStop},
}};

}  // namespace

std::optional<unsigned long> keysym_for_key(std::string_view key) {
    // Printable ASCII: X's Latin-1 symbols carry the character's own code.
    if (key.size() == 1 && key[0] > ' ' && key[0] < 0x7f && key[0] != '+') {
        // "a" gives 0x61 and "A" gives 0x41, so case is kept.
        return static_cast<unsigned char>(key[0]);
    }
    // f1 ... f24; the F symbols are consecutive.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f' && key[1] >= '1' && key[1] <= '9') {
        unsigned number = static_cast<unsigned>(key[1] - '0');
        if (key.size() == 3) {
            if (key[2] < '0' || key[2] > '9') return std::nullopt;
            // "f12" starts as 1 and becomes 1 * 10 + 2 = 12, which is XK_F1 + 11.
            number = number * 10 + static_cast<unsigned>(key[2] - '0');
        }
        if (number >= 1 && number <= 24) return XK_F1 + (number - 1);
        // Names such as "f25" fit the pattern but end here.
        return std::nullopt;
    }
    for (const auto& [name, keysym] : kNamed) {
        if (name == key) return keysym;
    }
    return std::nullopt;
}

}  // namespace tarn::host::x11
