/*
 * Acts as an X11 clipboard client that first empties the clipboard, then repeatedly asks a new
 * owner for image/png until a PNG arrives or time runs out. clear makes the probe's own window the
 * owner, which lets wait_for_png tell the placeholder from another program. Transfers go through
 * one property on that window, either whole or in pieces by the INCR protocol. No thread runs in
 * the background, so requests from other clients are answered only while clear or wait_for_png is
 * running.
 */
#pragma once

// Reads the desktop clipboard as a pasting program does, to time when a picture can be pasted.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

namespace tarn::bench {

class ClipboardProbe {
  public:
    ClipboardProbe() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        // INCR transfers are followed through PropertyNotify events, which arrive only with this
        // mask. Selection events need no mask.
        XSelectInput(display_, window_, PropertyChangeMask);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        png_ = XInternAtom(display_, "image/png", False);
        incr_ = XInternAtom(display_, "INCR", False);
        property_ = XInternAtom(display_, "TARN_BENCH_CLIPBOARD", False);
    }
    ~ClipboardProbe() {
        if (display_) XCloseDisplay(display_);
    }
    ClipboardProbe(const ClipboardProbe&) = delete;
    ClipboardProbe& operator=(const ClipboardProbe&) = delete;

    // To be checked before clear or wait_for_png: without a display the constructor returns early
    // and those methods would pass a null display to Xlib.
    bool ok() const { return display_ != nullptr; }

    // Takes the clipboard with nothing on it, so the next owner is the program under test.
    void clear() {
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        // Waits until the server has handled the ownership change, so an owner seen after clear
        // returns is this window or a later one.
        XSync(display_, False);
        drain();
    }

    // Waits until another client owns the clipboard and hands over a PNG; false when the time
    // is up first.
    bool wait_for_png(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            drain();
            const Window owner = XGetSelectionOwner(display_, clipboard_);
            if (owner != None && owner != window_) {
                const std::string bytes = read_png(deadline);
                // A PNG starts with an 8-byte signature whose bytes 1 to 3 spell "PNG". A refusal,
                // an empty answer or other data fails the test and leads to another try.
                if (bytes.size() > 8 && bytes.compare(1, 3, "PNG") == 0) return true;
            }
            // A change of owner between two other clients sends no event here, so the wait is
            // capped at 1 ms before the owner is asked for again.
            pollfd entry{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&entry, 1, 1);
        }
        return false;
    }

  private:
    // Answers requests for our empty clipboard with a refusal; drops everything else.
    void drain() {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == SelectionRequest) refuse(event.xselectionrequest);
        }
    }

    void refuse(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        // None as the property is how a selection owner says no. Without any reply the requestor
        // would wait until its own timeout.
        reply.xselection.property = None;
        reply.xselection.time = request.time;
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    bool next_event(XEvent& event, std::chrono::steady_clock::time_point deadline) {
        // XPending comes before poll because Xlib may already have read events into its queue,
        // where poll on the socket cannot see them.
        while (!XPending(display_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd entry{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&entry, 1, static_cast<int>(left.count()));
        }
        XNextEvent(display_, &event);
        return true;
    }

    // The whole property, deleted after reading; `type` is set to its type.
    std::string take_property(Atom& type) {
        std::string bytes;
        // Offsets and lengths count 32-bit units, so one request reads up to 4 MiB. A 10 MiB
        // property of 8-bit items takes three: after the first the offset is 1048576 and 6291456
        // bytes remain.
        long offset = 0;
        for (;;) {
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, window_, property_, offset, 1 << 20, False,
                                   AnyPropertyType, &type, &format, &count, &after,
                                   &data) != Success) {
                break;
            }
            const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
            if (data) {
                bytes.append(reinterpret_cast<char*>(data), count * unit);
                XFree(data);
            }
            offset += static_cast<long>(count * unit / 4);
            if (after == 0) break;
        }
        // Deleted only once it is read to the end: in an INCR transfer the deletion tells the
        // owner to write the next piece.
        XDeleteProperty(display_, window_, property_);
        XFlush(display_);
        return bytes;
    }

    // Returns an empty string both for a refusal and for a passed deadline; a partly received
    // picture is dropped.
    std::string read_png(std::chrono::steady_clock::time_point deadline) {
        XConvertSelection(display_, clipboard_, png_, property_, window_, CurrentTime);
        XFlush(display_);
        XEvent event;
        for (;;) {
            if (!next_event(event, deadline)) return {};
            if (event.type == SelectionRequest) refuse(event.xselectionrequest);
            if (event.type == SelectionNotify) break;
        }
        if (event.xselection.property == None) return {};
        Atom type = None;
        std::string bytes = take_property(type);
        // An INCR value holds a size hint, not picture data. take_property has already deleted it,
        // which starts the transfer.
        if (type != incr_) return bytes;
        // Large pictures come in pieces: each new value of the property is the next one.
        bytes.clear();
        for (;;) {
            if (!next_event(event, deadline)) return {};
            // The probe's own deletions raise PropertyNotify too. Reading after one of those could
            // find no property and be mistaken for the end.
            if (event.type != PropertyNotify || event.xproperty.atom != property_ ||
                event.xproperty.state != PropertyNewValue) {
                continue;
            }
            Atom piece_type = None;
            const std::string piece = take_property(piece_type);
            // A piece of zero length is the owner's mark that the transfer is complete.
            if (piece.empty()) return bytes;
            bytes += piece;
        }
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = None;
    Atom png_ = None;
    Atom incr_ = None;
    Atom property_ = None;
};

}  // namespace tarn::bench
