/*
 * Reads windows and their properties from the X server and turns them into the program's own
 * records. Listings start from the window manager's properties on the root window, and a shared
 * description step adds the frame and decides what counts as minimized. Lookups by point or by
 * focus search the window tree for a window that carries WM_STATE. A window can vanish between two
 * requests, so window requests run under an ErrorTrap, and each public function decides whether a
 * trapped error is reported, turned into an empty result or ignored. Nothing is kept between
 * calls, and atoms are looked up anew in each function that needs them.
 */
#include "platform/x11/x11_windows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "base/format.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_text.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

namespace {

// A generous bound on a property's length; anything longer is cut off rather than allocated.
constexpr long kMaxPropertyLongs = 1 << 20;

// The fields are filled by position, so their order has to match the name table in intern_atoms; a
// new atom needs an entry here, in that table and in the returned initializer.
struct Atoms {
    Atom client_list_stacking;
    Atom client_list;
    Atom wm_name;
    Atom utf8_string;
    Atom wm_pid;
    Atom wm_state;
    Atom state_hidden;
    Atom window_type;
    Atom type_desktop;
    Atom type_dock;
    Atom frame_extents;
    Atom icccm_state;
};

Atoms intern_atoms(Display* display) {
    const char* names[] = {
        "_NET_CLIENT_LIST_STACKING",
        "_NET_CLIENT_LIST",
        "_NET_WM_NAME",
        "UTF8_STRING",
        "_NET_WM_PID",
        "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_DESKTOP",
        "_NET_WM_WINDOW_TYPE_DOCK",
        "_NET_FRAME_EXTENTS",
        "WM_STATE",
    };
    Atom values[std::size(names)] = {};
    // The whole table goes out in one call instead of a round trip per name. False lets the server
    // create names it does not know yet, so a name nobody has used still gets a valid atom.
    XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False,
                 values);
    return Atoms{values[0], values[1], values[2], values[3], values[4],  values[5],
                 values[6], values[7], values[8], values[9], values[10], values[11]};
}

// The raw bytes of a property of the expected type, or nothing.
std::optional<std::string> read_bytes(Display* display, ::Window window, Atom property, Atom type) {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, kMaxPropertyLongs, False, type,
                           &actual_type, &format, &count, &remaining, &data) != Success) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    // A property that is absent or of another type still returns Success, so the type has to be
    // compared here. Format 8 makes count a number of bytes. A property that exists with no
    // content gives an empty string, not nothing.
    if (data != nullptr && actual_type == type && format == 8) {
        bytes.emplace(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    return bytes;
}

// A property of 32-bit items (CARDINAL, ATOM, WINDOW); Xlib hands each one over as a long.
std::vector<unsigned long> read_longs(Display* display, ::Window window, Atom property, Atom type) {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, kMaxPropertyLongs, False, type,
                           &actual_type, &format, &count, &remaining, &data) != Success) {
        return values;
    }
    // An absent property, one of another type and a failed request all leave the vector empty, so
    // callers cannot tell these cases apart. Here count is in items, not bytes.
    if (data != nullptr && actual_type == type && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    return values;
}

bool contains(const std::vector<unsigned long>& values, Atom atom) {
    return std::find(values.begin(), values.end(), atom) != values.end();
}

// Reads WM_NAME, the older title property, which states its own encoding: STRING is Latin-1,
// UTF8_STRING is UTF-8, and others such as COMPOUND_TEXT go through Xlib's converter. Without a
// usable value the title is empty.
std::string legacy_title(Display* display, ::Window window, const Atoms& atoms) {
    XTextProperty property{};
    if (!XGetWMName(display, window, &property) || property.value == nullptr) return {};
    std::string title;
    const std::string_view raw(reinterpret_cast<const char*>(property.value), property.nitems);
    if (property.encoding == XA_STRING) {
        title = latin1_to_utf8(raw);
    } else if (property.encoding == atoms.utf8_string) {
        title = to_valid_utf8(raw);
    } else {
        char** list = nullptr;
        int count = 0;
        // A positive result counts characters that could not be converted and still comes with a
        // list, so only negative codes are rejected. The property may hold several strings; the
        // first becomes the title.
        if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success &&
            list != nullptr) {
            if (count > 0 && list[0] != nullptr) title = to_valid_utf8(list[0]);
            XFreeStringList(list);
        }
    }
    XFree(property.value);
    return title;
}

// Prefers the UTF-8 name and turns to the older property when that name is absent or empty. The
// result is empty when neither gives any text.
std::string window_title(Display* display, ::Window window, const Atoms& atoms) {
    if (auto name = read_bytes(display, window, atoms.wm_name, atoms.utf8_string)) {
        if (!name->empty()) return to_valid_utf8(*name);
    }
    return legacy_title(display, window, atoms);
}

// Saturates instead of wrapping: 2147483648 becomes 2147483647, not a negative coordinate.
int32_t clamp_i32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Negative values become 0, so a size cannot turn into a huge unsigned number.
uint32_t clamp_u32(int64_t value) {
    return static_cast<uint32_t>(
        std::clamp<int64_t>(value, 0, std::numeric_limits<uint32_t>::max()));
}

// Holds a window together with the facts its callers filter on or pass along. The pid stays empty
// when the window does not state one.
struct Described {
    TopLevelWindow window;
    std::optional<pid_t> pid;
    bool desktop_or_dock = false;
};

// Nothing when the window has gone away meanwhile.
std::optional<Described> describe(Display* display, ::Window root, ::Window window,
                                  const Atoms& atoms) {
    ErrorTrap trap(display);
    XWindowAttributes attributes{};
    // Stops early for a window that is already gone. The second check, at the end, covers one
    // destroyed while its properties were being read, whose entry would be only partly filled.
    if (!XGetWindowAttributes(display, window, &attributes) || trap.take_error()) {
        return std::nullopt;
    }
    int root_x = 0;
    int root_y = 0;
    ::Window child = 0;
    // The point 0,0 is the corner of the contents, inside the border. The position in the
    // attributes would not do, as it is relative to the parent, which is the frame once a window
    // manager has reparented the window.
    if (!XTranslateCoordinates(display, window, root, 0, 0, &root_x, &root_y, &child)) {
        return std::nullopt;
    }

    Described described;
    TopLevelWindow& entry = described.window;
    entry.id = static_cast<uint32_t>(window);
    entry.title = window_title(display, window, atoms);

    // The frame the window manager draws around the client belongs to the window as users see it.
    int64_t left = attributes.border_width;
    int64_t right = attributes.border_width;
    int64_t top = attributes.border_width;
    int64_t bottom = attributes.border_width;
    const auto extents = read_longs(display, window, atoms.frame_extents, XA_CARDINAL);
    // The order is left, right, top, bottom; any other count keeps the plain border widths.
    // Extents of 4, 4, 28, 4 around an 800x600 window whose contents start at 100,130 give an
    // entry at 96,102 sized 808x632. The cap of 65536 keeps absurd values out of the sums.
    if (extents.size() == 4) {
        left = static_cast<int64_t>(std::min<unsigned long>(extents[0], 1 << 16));
        right = static_cast<int64_t>(std::min<unsigned long>(extents[1], 1 << 16));
        top = static_cast<int64_t>(std::min<unsigned long>(extents[2], 1 << 16));
        bottom = static_cast<int64_t>(std::min<unsigned long>(extents[3], 1 << 16));
    }
    entry.x = clamp_i32(int64_t{root_x} - left);
    entry.y = clamp_i32(int64_t{root_y} - top);
    entry.width = clamp_u32(int64_t{attributes.width} + left + right);
    entry.height = clamp_u32(int64_t{attributes.height} + top + bottom);

    const auto state = read_longs(display, window, atoms.wm_state, XA_ATOM);
    // A window is viewable only if it and all its ancestors are mapped, so one whose frame is
    // unmapped counts as minimized too. The hidden state covers window managers that keep
    // minimized windows mapped.
    entry.minimized = attributes.map_state != IsViewable || contains(state, atoms.state_hidden);

    const auto pid = read_longs(display, window, atoms.wm_pid, XA_CARDINAL);
    if (!pid.empty()) described.pid = static_cast<pid_t>(pid.front());
    const auto types = read_longs(display, window, atoms.window_type, XA_ATOM);
    described.desktop_or_dock =
        contains(types, atoms.type_desktop) || contains(types, atoms.type_dock);

    if (trap.take_error()) return std::nullopt;
    return described;
}

// Bottom to top, as the window manager keeps them; without one, the root's mapped children.
std::vector<unsigned long> client_windows(Display* display, ::Window root, const Atoms& atoms) {
    // Callers must hold an ErrorTrap, since none is set here. The stacking list comes first
    // because its order is the one wanted; the plain client list is the next choice, and the
    // window tree is read only when both are empty.
    auto clients = read_longs(display, root, atoms.client_list_stacking, XA_WINDOW);
    if (clients.empty()) clients = read_longs(display, root, atoms.client_list, XA_WINDOW);
    if (!clients.empty()) return clients;

    ::Window root_return = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root_return, &parent, &children, &count) && children) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            // Override-redirect windows, such as menus and tooltips, bypass the window manager,
            // and input-only windows have no pixels, so neither kind stands for a client window.
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                !attributes.override_redirect && attributes.c_class == InputOutput) {
                clients.push_back(children[i]);
            }
        }
    }
    if (children != nullptr) XFree(children);
    return clients;
}

}  // namespace

Result<std::vector<TopLevelWindow>> list_x11_windows(Display* display,
                                                     std::optional<pid_t> excluded_pid) {
    const ::Window root = DefaultRootWindow(display);
    const Atoms atoms = intern_atoms(display);
    std::vector<unsigned long> clients;
    {
        // This trap covers reading the list alone and ends with the block. From there on describe
        // sets its own for each window, so one that disappears is skipped instead of failing the
        // whole list.
        ErrorTrap trap(display);
        clients = client_windows(display, root, atoms);
        if (auto error = trap.take_error()) {
            return fail(fmt::format("Reading the window list failed: {}", *error));
        }
    }

    std::vector<TopLevelWindow> windows;
    // The last client is the topmost, so walking backwards puts it first.
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
        auto described = describe(display, root, *it, atoms);
        if (!described || described->desktop_or_dock) continue;
        // A window that states no pid never equals the excluded one and stays in the list.
        if (excluded_pid && described->pid == excluded_pid) continue;
        windows.push_back(std::move(described->window));
    }
    return windows;
}

// Unlike the list, this keeps desktop and dock windows and marks them as shell. A process id of 0
// means the window states none.
std::optional<WindowFacts> x11_window_facts(Display* display, uint32_t id) {
    const Atoms atoms = intern_atoms(display);
    auto described = describe(display, DefaultRootWindow(display), id, atoms);
    if (!described) return std::nullopt;
    WindowFacts facts;
    facts.id = id;
    facts.title = std::move(described->window.title);
    facts.rect = {described->window.x, described->window.y, described->window.width,
                  described->window.height};
    facts.process_id = described->pid ? static_cast<uint32_t>(*described->pid) : 0;
    facts.visible = !described->window.minimized;
    facts.shell = described->desktop_or_dock;
    // The trap inside describe ended when it returned, so the class request needs another. If that
    // request fails, the class name stays empty and the other facts are still returned.
    ErrorTrap trap(display);
    XClassHint hint{};
    if (XGetClassHint(display, id, &hint)) {
        if (hint.res_class) facts.class_name = to_valid_utf8(hint.res_class);
        // Xlib allocates both strings, so the name has to be freed even though it is not used.
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    (void)trap.take_error();
    return facts;
}

std::optional<uint32_t> x11_client_of(Display* display, uint32_t window) {
    const Atoms atoms = intern_atoms(display);
    ErrorTrap trap(display);
    // Breadth first below the window: the client is the first window carrying WM_STATE, which
    // the window manager sets on every window it manages.
    std::vector<::Window> pending{window};
    // The vector serves as a queue: it grows while it is read, which is why it is walked by index
    // and not by iterator. The starting window is tested first, so a managed window yields itself.
    // At most 4096 windows are examined.
    for (size_t i = 0; i < pending.size() && i < 4096; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // A requested length of 0 transfers no content and only asks whether the property exists;
        // the type comes back as None when it does not.
        const bool has_state =
            XGetWindowProperty(display, pending[i], atoms.icccm_state, 0, 0, False, AnyPropertyType,
                               &type, &format, &count, &remaining, &data) == Success &&
            type != None;
        if (data) XFree(data);
        if (has_state) return static_cast<uint32_t>(pending[i]);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned child_count = 0;
        // A window that has vanished fails this query and adds no children, and the search goes on
        // with the rest of the queue.
        if (XQueryTree(display, pending[i], &root, &parent, &children, &child_count) && children) {
            pending.insert(pending.end(), children, children + child_count);
        }
        if (children) XFree(children);
    }
    (void)trap.take_error();
    return std::nullopt;
}

Result<std::optional<uint32_t>> x11_window_at(Display* display, int32_t x, int32_t y) {
    const ::Window root = DefaultRootWindow(display);
    ErrorTrap trap(display);
    int local_x = 0, local_y = 0;
    ::Window child = 0;
    // Translating from the root to the root leaves the point as it is; the call is made for the
    // child it reports, the topmost mapped child of the root at that point.
    if (!XTranslateCoordinates(display, root, root, x, y, &local_x, &local_y, &child)) {
        return fail("the point lies on no screen of the display");
    }
    if (auto error = trap.take_error()) return fail(*error);
    // The point is over the bare root. That is a success without a window, distinct from the
    // errors above.
    if (child == 0) return std::optional<uint32_t>{};
    // The child is often a frame, so the client is searched for below it. A child with no managed
    // window inside, such as a menu, gives an empty result even if a client lies beneath it on
    // screen.
    return x11_client_of(display, static_cast<uint32_t>(child));
}

// Takes the same client list as list_x11_windows but describes none of the windows, so desktops,
// docks and minimized windows stay in.
Result<std::vector<uint32_t>> x11_stacking_top_down(Display* display) {
    const Atoms atoms = intern_atoms(display);
    ErrorTrap trap(display);
    const auto clients = client_windows(display, DefaultRootWindow(display), atoms);
    if (auto error = trap.take_error()) {
        return fail(fmt::format("Reading the window list failed: {}", *error));
    }
    return std::vector<uint32_t>(clients.rbegin(), clients.rend());
}

std::optional<ScreenRect> x11_client_rect(Display* display, uint32_t id) {
    ErrorTrap trap(display);
    XWindowAttributes attributes{};
    int root_x = 0, root_y = 0;
    ::Window child = 0;
    if (!XGetWindowAttributes(display, id, &attributes) ||
        !XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &root_x, &root_y,
                               &child)) {
        (void)trap.take_error();
        return std::nullopt;
    }
    if (trap.take_error()) return std::nullopt;
    // Neither the border nor the frame extents are added, unlike in describe: a window with
    // contents at 100,130 sized 800x600 gives exactly those numbers, whatever its frame.
    return ScreenRect{root_x, root_y, clamp_u32(attributes.width), clamp_u32(attributes.height)};
}

Result<std::optional<uint32_t>> x11_focused_client(Display* display) {
    const Atoms atoms = intern_atoms(display);
    ErrorTrap trap(display);
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const ::Window root = DefaultRootWindow(display);
    // None means keyboard input is discarded and PointerRoot that it follows the pointer, so
    // neither names a window to start from.
    if (focus == None || focus == PointerRoot || focus == root) return std::optional<uint32_t>{};
    // Up from the focus to the first window the window manager manages.
    for (::Window window = focus; window != 0 && window != root;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // Tested before moving up, so a focused client yields itself. With the focus on a text
        // field inside a client inside a frame, the field has no WM_STATE, its parent does, and
        // the climb stops there.
        const bool has_state =
            XGetWindowProperty(display, window, atoms.icccm_state, 0, 0, False, AnyPropertyType,
                               &type, &format, &count, &remaining, &data) == Success &&
            type != None;
        if (data) XFree(data);
        if (has_state) return std::optional<uint32_t>(static_cast<uint32_t>(window));
        ::Window window_root = 0, parent = 0, *children = nullptr;
        unsigned child_count = 0;
        if (!XQueryTree(display, window, &window_root, &parent, &children, &child_count)) break;
        if (children) XFree(children);
        window = parent;
    }
    // Reported before the downward search, so a window lost during the climb is an error and not
    // an absent focus.
    if (auto error = trap.take_error()) return fail(*error);
    // The focus on a frame: the client inside it.
    return x11_client_of(display, static_cast<uint32_t>(focus));
}

std::vector<WindowFacts> x11_descendants(Display* display, uint32_t id) {
    // A bound on what one lookup reads; toolkits that keep a window per widget stay far below.
    constexpr size_t kMaxDescendants = 4096;
    const Atoms atoms = intern_atoms(display);
    const ::Window root = DefaultRootWindow(display);
    ErrorTrap trap(display);
    // Read once from the starting window and copied to each descendant; 0 when it is not set.
    const auto pid = read_longs(display, id, atoms.wm_pid, XA_CARDINAL);
    const uint32_t process_id = pid.empty() ? 0 : static_cast<uint32_t>(pid.front());
    std::vector<WindowFacts> found;
    std::vector<::Window> pending{id};
    // Each recorded child is also queued, so results come level by level, parents first. The
    // starting window is queued but not recorded. The limit is tested in the inner loop as well,
    // because a single parent could have more children than are left to record.
    for (size_t i = 0; i < pending.size() && found.size() < kMaxDescendants; ++i) {
        ::Window window_root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, pending[i], &window_root, &parent, &children, &count)) continue;
        for (unsigned c = 0; c < count && found.size() < kMaxDescendants; ++c) {
            XWindowAttributes attributes{};
            int root_x = 0, root_y = 0;
            ::Window unused = 0;
            // A child that vanished is neither recorded nor queued, so its subtree is left out
            // with it.
            if (!XGetWindowAttributes(display, children[c], &attributes) ||
                !XTranslateCoordinates(display, children[c], root, 0, 0, &root_x, &root_y,
                                       &unused)) {
                continue;
            }
            WindowFacts facts;
            facts.id = static_cast<uint32_t>(children[c]);
            facts.title = window_title(display, children[c], atoms);
            XClassHint hint{};
            if (XGetClassHint(display, children[c], &hint)) {
                if (hint.res_class) facts.class_name = to_valid_utf8(hint.res_class);
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
            }
            facts.rect = {root_x, root_y, clamp_u32(attributes.width),
                          clamp_u32(attributes.height)};
            facts.process_id = process_id;
            // A mapped child of an unmapped parent is not viewable and so is not marked visible.
            facts.visible = attributes.map_state == IsViewable;
            found.push_back(std::move(facts));
            pending.push_back(children[c]);
        }
        if (children) XFree(children);
    }
    (void)trap.take_error();
    // Errors along the way do not fail the call: the result holds what could be read, and is empty
    // when the starting window is gone.
    return found;
}

// Desktop and dock windows are described too, and a window that vanishes during the reading gets
// the same error as an id that never existed.
Result<TopLevelWindow> describe_x11_window(Display* display, uint32_t id) {
    const Atoms atoms = intern_atoms(display);
    auto described = describe(display, DefaultRootWindow(display), id, atoms);
    if (!described) return fail(fmt::format("Window {} does not exist", id));
    return std::move(described->window);
}

}  // namespace tarn::platform::x11
