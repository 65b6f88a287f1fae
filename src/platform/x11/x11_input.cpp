/*
 * Sends synthetic pointer, button and key events through the XTest extension. Each public action
 * goes through move_pointer, send_button or send_key, which wrap one XTest request in an error
 * trap and wait for the server's answer. The press and release methods keep a held flag per button
 * or key, and the destructor uses these flags to release what is still down.
 */
#include "platform/x11/x11_input.h"

#include "base/format.h"
#include "platform/x11/x11_error_trap.h"
// Last: Xlib's Status macro is undone by xlib.h, after XTest's prototypes have used it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {
namespace {

constexpr unsigned kLeftButton = 1;
// The X core protocol has no wheel events for this: one wheel step is a click of button 4 or 5.
constexpr unsigned kWheelUpButton = 4;
constexpr unsigned kWheelDownButton = 5;

}  // namespace

Result<std::unique_ptr<Input>> X11Input::open() {
    auto connection = Connection::open("");
    if (!connection) return std::move(connection).take_error();
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection->display(), &event_base, &error_base, &major, &minor)) {
        return fail("the X server has no XTest extension");
    }
    return std::unique_ptr<Input>(new X11Input(std::move(connection).value()));
}

// The body runs before the members are destroyed, so the connection is still open for these
// releases. Their results are dropped because a destructor has nobody to report to.
X11Input::~X11Input() {
    // A key or button left down would stay down for the whole desktop.
    if (down_arrow_held_) (void)send_key(XK_Down, false);
    if (up_arrow_held_) (void)send_key(XK_Up, false);
    if (left_button_held_) (void)send_button(kLeftButton, false);
    if (wheel_button_held_) (void)send_button(kWheelDownButton, false);
    if (wheel_up_button_held_) (void)send_button(kWheelUpButton, false);
}

Status X11Input::move_pointer(int32_t x, int32_t y) {
    ErrorTrap trap(connection_.display());
    // Screen -1 means the one the pointer is on. The last argument is a delay, and CurrentTime is
    // 0, so the move happens at once.
    if (!XTestFakeMotionEvent(connection_.display(), -1, x, y, CurrentTime)) {
        return fail("the X server refused the pointer move");
    }
    // A zero return above means the request was not sent; errors from the server arrive later, and
    // take_error syncs to collect them. The sync also pushes the request out of Xlib's buffer
    // before returning.
    if (auto error = trap.take_error()) return fail(*error);
    return {};
}

Status X11Input::send_button(unsigned button, bool press) {
    ErrorTrap trap(connection_.display());
    if (!XTestFakeButtonEvent(connection_.display(), button, press ? True : False, CurrentTime)) {
        return fail(fmt::format("the X server refused button {}", button));
    }
    if (auto error = trap.take_error()) return fail(*error);
    return {};
}

Status X11Input::send_key(unsigned long keysym, bool press) {
    // XTest takes keycodes, so the keysym is looked up in the current keyboard map, which answers
    // 0 when no key carries it.
    const KeyCode code = XKeysymToKeycode(connection_.display(), keysym);
    if (code == 0) return fail("the keyboard map has no such key");
    ErrorTrap trap(connection_.display());
    if (!XTestFakeKeyEvent(connection_.display(), code, press ? True : False, CurrentTime)) {
        return fail("the X server refused the key event");
    }
    if (auto error = trap.take_error()) return fail(*error);
    return {};
}

Status X11Input::press_left_button() {
    auto sent = send_button(kLeftButton, true);
    // Set only after a successful press, so a refused one causes no stray release later.
    if (sent) left_button_held_ = true;
    return sent;
}

Status X11Input::release_left_button() {
    auto sent = send_button(kLeftButton, false);
    // A failed release leaves the flag set, and the destructor tries once more.
    if (sent) left_button_held_ = false;
    return sent;
}

Status X11Input::press_down_arrow() {
    auto sent = send_key(XK_Down, true);
    if (sent) down_arrow_held_ = true;
    return sent;
}

Status X11Input::release_down_arrow() {
    auto sent = send_key(XK_Down, false);
    if (sent) down_arrow_held_ = false;
    return sent;
}

Status X11Input::press_up_arrow() {
    auto sent = send_key(XK_Up, true);
    if (sent) up_arrow_held_ = true;
    return sent;
}

Status X11Input::release_up_arrow() {
    auto sent = send_key(XK_Up, false);
    if (sent) up_arrow_held_ = false;
    return sent;
}

// Presses and releases in one call, with `held` covering the gap between them. If the press
// succeeds and the release fails, `held` stays true, the error is returned and the destructor
// repeats the release. A failed press returns early and leaves `held` as it was.
Status X11Input::click_button(unsigned button, bool& held) {
    if (auto pressed = send_button(button, true); !pressed) return pressed;
    held = true;
    auto released = send_button(button, false);
    if (released) held = false;
    return released;
}

Status X11Input::scroll_wheel_down() {
    // Each wheel direction has its own flag, because the destructor must know which button to
    // release; this one belongs to button 5.
    return click_button(kWheelDownButton, wheel_button_held_);
}

Status X11Input::scroll_wheel_up() {
    return click_button(kWheelUpButton, wheel_up_button_held_);
}

}  // namespace tarn::platform::x11
