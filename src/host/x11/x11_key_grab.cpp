/*
 * Turns a combination's modifiers into this server's bits and takes or releases its key grabs on
 * the root window. The masks read from the server feed every other step: they give the bits to
 * grab, the lock states to grab them under, and the bits to strip from an event's state before
 * comparing. A grab and its release need the same masks, or the release names other combinations
 * and leaves the old ones held.
 */
#include "host/x11/x11_key_grab.h"

#include "base/format.h"
#include "host/global_shortcuts.h"
#include "host/x11/xkb.h"
#include "platform/x11/x11_error_trap.h"

namespace tarn::host::x11 {

ModifierMasks read_modifier_masks(Display* display) {
    ModifierMasks masks;
    if (XModifierKeymap* map = XGetModifierMapping(display)) {
        // Mod1 ... Mod5 are rows 3 to 7 of the table.
        for (int row = Mod1MapIndex; row <= Mod5MapIndex; ++row) {
            for (int column = 0; column < map->max_keypermod; ++column) {
                const KeyCode code = map->modifiermap[row * map->max_keypermod + column];
                if (code == 0) continue;
                const KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
                // The row number is also the bit number: Num Lock in row 4 gives 1 << 4 = 16,
                // which is Mod2Mask.
                const unsigned bit = 1u << row;
                if (sym == XK_Num_Lock) masks.num_lock = bit;
                if (sym == XK_Scroll_Lock) masks.scroll_lock = bit;
                // The first row with an Alt or Super key wins, while for the two locks the last
                // one does.
                if ((sym == XK_Alt_L || sym == XK_Alt_R) && masks.alt == 0) masks.alt = bit;
                if ((sym == XK_Super_L || sym == XK_Super_R) && masks.super == 0) {
                    masks.super = bit;
                }
            }
        }
        XFreeModifiermap(map);
    }
    // The usual places, for keyboards that do not say.
    if (masks.alt == 0) masks.alt = Mod1Mask;
    if (masks.super == 0) masks.super = Mod4Mask;
    if (masks.num_lock == 0) masks.num_lock = Mod2Mask;
    return masks;
}

unsigned x_modifiers(uint8_t modifiers, const ModifierMasks& masks) {
    unsigned bits = 0;
    if (modifiers & kControl) bits |= ControlMask;
    if (modifiers & kShift) bits |= ShiftMask;
    if (modifiers & kAlt) bits |= masks.alt;
    if (modifiers & kSuper) bits |= masks.super;
    return bits;
}

// A passive grab matches modifiers exactly, so with Num Lock on a grab of the plain combination
// would not fire.
std::vector<unsigned> lock_variants(const ModifierMasks& masks) {
    std::vector<unsigned> locks = {LockMask, masks.num_lock};
    // A Scroll Lock that shares Num Lock's bit would only repeat variants.
    if (masks.scroll_lock != 0 && masks.scroll_lock != masks.num_lock) {
        locks.push_back(masks.scroll_lock);
    }
    std::vector<unsigned> variants;
    // Each bit of subset switches one lock: locks {2, 16} yield 0, 2, 16 and 18, and a third lock
    // makes it eight.
    for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
        unsigned bits = 0;
        for (size_t i = 0; i < locks.size(); ++i) {
            if (subset & (1u << i)) bits |= locks[i];
        }
        variants.push_back(bits);
    }
    return variants;
}

// Caps Lock and the pointer buttons go too, as `all` leaves them out. Control with Num Lock on, 4
// | 16 = 20, becomes 4.
unsigned significant_modifiers(unsigned state, const ModifierMasks& masks) {
    const unsigned all =
        ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    return state & all & ~(masks.num_lock | masks.scroll_lock);
}

Status grab_key(Display* display, const KeyGrab& grab, const ModifierMasks& masks,
                const std::string& text) {
    const Window root = DefaultRootWindow(display);
    // XGrabKey returns no verdict; a refusal comes later as an X error, so the trap must stand
    // before the first request.
    platform::x11::ErrorTrap trap(display);
    for (unsigned locks : lock_variants(masks)) {
        XGrabKey(display, grab.keycode, grab.modifiers | locks, root, False, GrabModeAsync,
                 GrabModeAsync);
    }
    const auto error = trap.take_error();
    if (!error) return {};
    // Some variants may have been granted before one was refused.
    ungrab_key(display, grab, masks);
    (void)trap.take_error();
    // The only error a grab of a valid key on the root window meets is BadAccess: another
    // client holds the combination.
    if (error->find("BadAccess") != std::string::npos) {
        return fail(fmt::format("Key combination {} {}", text, kHeldByAnotherApplication));
    }
    return fail(fmt::format("Failed to grab key combination {}: {}", text, *error));
}

void ungrab_key(Display* display, const KeyGrab& grab, const ModifierMasks& masks) {
    const Window root = DefaultRootWindow(display);
    for (unsigned locks : lock_variants(masks)) {
        XUngrabKey(display, grab.keycode, grab.modifiers | locks, root);
    }
}

}  // namespace tarn::host::x11
