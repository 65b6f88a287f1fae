#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/login_items.h"

namespace tarn::platform::linux_desktop {

// What the login entry starts and how the session lists it.
struct AutostartEntry {
    std::string id;                 // file name without ".desktop", e.g. "com.tarn.screenshot"
    std::string name;               // shown by the desktop's start-up settings
    std::filesystem::path program;  // absolute
    std::vector<std::string> args;  // passed after the program
};

// The login entry as an XDG autostart file, "<config home>/autostart/<id>.desktop". The entry is
// enabled while that file exists and does not switch itself off (see autostart_text_enabled); it
// is written by atomic replace and removed to disable.
class XdgAutostart final : public LoginItems {
  public:
    XdgAutostart(const std::filesystem::path& config_home, AutostartEntry entry);

    Result<bool> is_enabled() override;
    Status enable() override;
    Status disable() override;

    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    AutostartEntry entry_;
};

// The Exec value of a desktop entry as written in the file: each argument quoted by the Exec
// rules where needed, literal '%' doubled, then escaped as a string value. Fails for text that a
// desktop entry cannot hold (invalid UTF-8, control characters other than tab and line breaks).
Result<std::string> desktop_exec_value(const std::vector<std::string>& argv);

// Whether a session starts the entry of this file text, as desktops read it: not when its
// "[Desktop Entry]" group says Hidden=true or X-GNOME-Autostart-enabled=false (a desktop's
// start-up settings switch an entry off that way, leaving the file in place).
bool autostart_text_enabled(std::string_view text);

// The whole autostart file for `entry`.
Result<std::string> autostart_file_text(const AutostartEntry& entry);

// The absolute path of the running program's executable.
Result<std::filesystem::path> running_program_path();

}  // namespace tarn::platform::linux_desktop
