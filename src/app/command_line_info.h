#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::app {

// What a launch asks that is answered on the spot, before anything starts or a running
// instance is contacted.
enum class InfoRequest { none, help, version };

// The first of "--help" (or "-h") and "--version" among the arguments after the program's path.
InfoRequest info_request(const std::vector<std::string>& args);

// For the first "--capture=" argument whose word is no capture mode, the error that names it and
// every mode, as one line for standard error; nothing when each such argument names a mode.
std::optional<std::string> capture_mode_error(const std::vector<std::string>& args,
                                              std::string_view program_name);

// The capture mode error when there is one; else, for the first argument after the program's
// path that the program does not take, the error that names it followed by the usage. The
// arguments taken are "--capture=MODE", "--startup", "--help", "-h" and "--version".
std::optional<std::string> command_line_error(const std::vector<std::string>& args,
                                              std::string_view program_name);

// The exit code of a launch whose command line cannot be carried out.
inline constexpr int kUsageError = 2;

// The usage, naming every "--capture=" mode, for the program started as `program_name`.
std::string usage_text(std::string_view program_name);

// "Tarn Screenshot {version}".
std::string version_text();

}  // namespace tarn::app
