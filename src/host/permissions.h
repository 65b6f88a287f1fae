#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tarn::host {

// "overlay", or "overlay-" followed by one or more ASCII digits: the overlay window of any monitor.
bool is_overlay_label(std::string_view label);

// The calling windows that one grant admits, matched against the label of the web view that
// received the call.
struct CommandGrant {
    std::vector<std::string> labels;  // exact labels
    bool overlay_windows = false;     // every label is_overlay_label accepts

    bool admits(std::string_view window_label) const;
};

// Which service commands ("<service>.<command>") each window may invoke. Built once at start-up
// and never changed; a command without a grant is refused.
struct AccessList {
    std::map<std::string, std::vector<CommandGrant>, std::less<>> granted;
};

// The record compiled into the application: every grant admits "main" and the overlay windows.
AccessList default_access_list();

// Admission of one call. A name without "." is an application command, admitted from our own
// origin without consulting the record; a service command needs a grant for the calling window
// and our own origin. Refusals read "Command {name} not allowed by ACL".
Status admit(const AccessList& access, std::string_view command, std::string_view window_label,
             bool from_own_origin);

}  // namespace tarn::host
