// A clipboard manager for the tests: it owns CLIPBOARD_MANAGER and writes one line to its log for
// each request to take the clipboard (SAVE_TARGETS), which it answers after the given time, or
// never. Usage: tarn-test-clipboard-manager LOG (MILLISECONDS|never)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

using Clock = std::chrono::steady_clock;

// A request held back until its time comes. Each one gets the same delay, so a queue filled in
// order of arrival is also in order of answer_at, and main has to look only at the front.
struct Pending {
    XSelectionRequestEvent request;
    Clock::time_point answer_at;
};

// Opens and closes the log for each line, so the line is out of stdio's buffer on return and a
// reader following the file can see it. If the log can't be opened, the line is dropped.
void log_line(const char* path, const char* line) {
    if (FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s\n", line);
        std::fclose(log);
    }
}

// Copies the request's own fields into the SelectionNotify, so the caller decides the outcome
// through property: None refuses, anything else reports success. The flush matters because main
// may go straight to poll, which doesn't send what Xlib has buffered.
void answer(Display* display, const XSelectionRequestEvent& request) {
    XEvent notice{};
    notice.xselection.type = SelectionNotify;
    notice.xselection.display = display;
    notice.xselection.requestor = request.requestor;
    notice.xselection.selection = request.selection;
    notice.xselection.target = request.target;
    notice.xselection.property = request.property;
    notice.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &notice);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const char* log = argv[1];
    const bool never = std::strcmp(argv[2], "never") == 0;
    const auto delay = std::chrono::milliseconds(never ? 0 : std::atoi(argv[2]));
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    const Atom save_targets = XInternAtom(display, "SAVE_TARGETS", False);
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, manager, window, CurrentTime);
    // XSetSelectionOwner returns no verdict, so the owner is read back. The round trip also means
    // the server has settled the ownership before "owner" is logged.
    if (XGetSelectionOwner(display, manager) != window) return 1;
    log_line(log, "owner");

    std::deque<Pending> pending;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // Another client has taken the selection over; requests still pending are left
            // unanswered.
            if (event.type == SelectionClear) return 0;
            if (event.type != SelectionRequest) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (request.selection != manager || request.target != save_targets) {
                XSelectionRequestEvent refused = request;
                refused.property = None;
                answer(display, refused);
                continue;
            }
            // Logged on arrival, before any delay, so the request shows even when it is never
            // answered.
            log_line(log, "save_targets");
            if (!never) pending.push_back({request, Clock::now() + delay});
        }
        while (!pending.empty() && pending.front().answer_at <= Clock::now()) {
            answer(display, pending.front().request);
            log_line(log, "answered");
            pending.pop_front();
        }
        int wait_ms = -1;
        if (!pending.empty()) {
            // The cast drops the fraction, so 1 is added to avoid waking early: 2.7 ms left gives
            // 3. An answer 3.5 ms overdue gives -2, raised to 0 below because poll takes a
            // negative timeout as no limit.
            wait_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           pending.front().answer_at - Clock::now())
                                           .count()) +
                      1;
            if (wait_ms < 0) wait_ms = 0;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, wait_ms);
    }
}
