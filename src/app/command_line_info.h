#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn::app {

// What a launch asks that is answered on the spot, before anything starts or a running
// instance is contacted.
enum class InfoRequest { none, help, version };

// The first of "--help" (or "-h") and "--version" among the arguments after the program's path.
InfoRequest info_request(const std::vector<std::string>& args);

// The usage, naming every "--capture=" mode, for the program started as `program_name`.
std::string usage_text(std::string_view program_name);

// "Tarn Screenshot {version}".
std::string version_text();

}  // namespace tarn::app
