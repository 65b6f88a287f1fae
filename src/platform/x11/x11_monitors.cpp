/*
 * Builds the monitor list from up to three sources, asked in turn until one gives a non-empty
 * list: the monitors of XRandR 1.5, the outputs and CRTCs of XRandR, and the root window's bounds
 * as a single monitor named "root". An X error while a list is read empties that list, so it
 * counts the same as a source with nothing to report. The caller gets an error only when the root
 * window's bounds are needed and can't be read either.
 */
#include "platform/x11/x11_monitors.h"

#include <string>

#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_root_copy.h"
#include "platform/x11/x11_text.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

namespace {

// An atom of None or a failed lookup gives an empty name, so the monitor stays in the list
// unnamed. Xlib allocates the string, which is why it goes back through XFree once copied.
std::string atom_name(Display* display, Atom atom) {
    if (atom == None) return {};
    char* name = XGetAtomName(display, atom);
    if (name == nullptr) return {};
    std::string text = to_valid_utf8(name);
    XFree(name);
    return text;
}

bool has_size(int width, int height) {
    return width > 0 && height > 0;
}

// XRandR 1.5: monitors as the user arranged them, tiled outputs already combined.
std::vector<Monitor> randr_monitors(Display* display, ::Window root) {
    std::vector<Monitor> monitors;
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* infos = XRRGetMonitors(display, root, True, &count);
    if (infos == nullptr) return monitors;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& info = infos[i];
        // Sizes are tested while still signed: the casts below would turn -1 into 4294967295.
        if (!has_size(info.width, info.height)) continue;
        monitors.push_back(Monitor{atom_name(display, info.name), info.x, info.y,
                                   static_cast<uint32_t>(info.width),
                                   static_cast<uint32_t>(info.height), info.primary != 0});
    }
    XRRFreeMonitors(infos);
    return monitors;
}

// Older servers: every connected output that drives a CRTC.
std::vector<Monitor> randr_outputs(Display* display, ::Window root) {
    std::vector<Monitor> monitors;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) return monitors;
    const RROutput primary = XRRGetOutputPrimary(display, root);
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (output == nullptr) continue;
        // A connected output without a CRTC shows nothing and has no place in the root window.
        if (output->connection == RR_Connected && output->crtc != 0) {
            XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
            if (crtc != nullptr &&
                has_size(static_cast<int>(crtc->width), static_cast<int>(crtc->height))) {
                monitors.push_back(Monitor{
                    to_valid_utf8(std::string(output->name, static_cast<size_t>(output->nameLen))),
                    crtc->x, crtc->y, crtc->width, crtc->height, resources->outputs[i] == primary});
            }
            if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
        }
        // Reached for skipped outputs too, so each one read is freed before the next.
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return monitors;
}

}  // namespace

Result<std::vector<Monitor>> list_x11_monitors(Display* display) {
    const ::Window root = DefaultRootWindow(display);
    std::vector<Monitor> monitors;
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (XRRQueryExtension(display, &event_base, &error_base) &&
        XRRQueryVersion(display, &major, &minor)) {
        // A configuration change between two requests may make one of them fail; a list read
        // half way is dropped and the next source tried.
        ErrorTrap trap(display);
        // 1.5 and 2.0 take this way; 1.4 goes straight to the outputs.
        if (major > 1 || (major == 1 && minor >= 5)) {
            monitors = randr_monitors(display, root);
            if (trap.take_error()) monitors.clear();
        }
        if (monitors.empty()) {
            monitors = randr_outputs(display, root);
            if (trap.take_error()) monitors.clear();
        }
    }
    if (!monitors.empty()) return monitors;

    // The trap above is out of scope here; root_bounds sets one of its own.
    auto bounds = root_bounds(display);
    if (!bounds) return std::move(bounds).take_error();
    return std::vector<Monitor>{Monitor{"root", 0, 0, bounds->width, bounds->height, true}};
}

}  // namespace tarn::platform::x11
