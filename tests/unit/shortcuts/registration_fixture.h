#pragma once

#include <string>
#include <vector>

#include "app/settings_file.h"
#include "shortcuts/fake_global_shortcuts.h"
#include "shortcuts/registration.h"

namespace tarn::shortcuts::testing {

// A registration context over a fake service whose handlers record their mode word, with the
// hotkeys the test sets and every line in one log ("out: ...", "err: ...").
class RegistrationFixture {
  protected:
    RegistrationContext context() {
        ModeHandlers handlers;
        for (size_t mode = 0; mode < handlers.size(); ++mode) {
            handlers[mode] = [this, mode](const host::Shortcut&, host::KeyState) {
                ran.push_back(app::kCaptureModes[mode]);
            };
        }
        return RegistrationContext{
            service,
            [this] {
                ++loads;
                if (queued.empty()) return hotkeys;
                app::CaptureHotkeys next = queued.front();
                queued.erase(queued.begin());
                return next;
            },
            handlers,
            lock,
            {[this](const std::string& line) { log.push_back("out: " + line); },
             [this](const std::string& line) { log.push_back("err: " + line); }},
            &failures};
    }

    FakeGlobalShortcuts service;
    app::CaptureHotkeys hotkeys = app::default_capture_hotkeys();
    // Read by the next passes, one each, before `hotkeys`.
    std::vector<app::CaptureHotkeys> queued;
    RegistrationLock lock;
    FailureRecord failures;
    std::vector<std::string> log;
    std::vector<std::string> ran;
    int loads = 0;
};

}  // namespace tarn::shortcuts::testing
