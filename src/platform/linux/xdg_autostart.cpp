/*
 * Turns starting at login on and off through a desktop entry file in the autostart folder under
 * the configuration home. Enabling builds the whole text from the stored entry and replaces the
 * file, disabling removes it, and the query reads the file back, since a file that exists can
 * still be switched off by its keys. No state is cached, so the answer follows changes that other
 * programs make to the file. The command line passes through two layers of escaping, first per
 * argument and then for the value as a whole.
 */
#include "platform/linux/xdg_autostart.h"

#include <optional>
#include <system_error>
#include <utility>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/utf8.h"

namespace tarn::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// Characters that make an Exec argument need quotes (Desktop Entry Specification, "The Exec key").
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters that must be escaped with a backslash inside a quoted argument.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// Tab, newline and carriage return are let through because escape_string_value has an escape for
// each. The parameter is unsigned so that UTF-8 bytes from 0x80 up do not turn negative and count
// as below 0x20.
bool is_unescapable_control(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f;
}

Status check_value_text(std::string_view text, std::string_view what) {
    if (!base::is_valid_utf8(text)) return fail(fmt::format("{} is not valid UTF-8 text", what));
    for (unsigned char c : text) {
        if (is_unescapable_control(c)) {
            return fail(fmt::format("{} contains a control character", what));
        }
    }
    return {};
}

// An empty argument becomes "" because it would otherwise vanish when the line is split. A percent
// sign starts a field code in Exec, so it is doubled, with or without quotes: 100% gives 100%%,
// and a b$c gives "a b\$c".
std::string quote_exec_argument(std::string_view arg) {
    const bool quoted = arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos;
    std::string out;
    if (quoted) out += '"';
    for (char c : arg) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quoted && kEscapedInQuotes.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    if (quoted) out += '"';
    return out;
}

// The escapes of a string value, which readers undo before they split the Exec line.
std::string escape_string_value(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        switch (value[i]) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            // Readers drop blanks after the equals sign, so only a leading space needs its escape
            // to survive.
            case ' ':
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out += value[i];
        }
    }
    return out;
}

// Entries are a few hundred bytes; a far larger file is no entry of ours.
constexpr size_t kMaxEntryBytes = 64 << 10;

// The carriage return counts as a blank so that lines ending in CR LF compare like the others.
std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A desktop entry boolean as key-file readers take it; anything else is no value at all.
std::optional<bool> boolean_value(std::string_view value) {
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return std::nullopt;
}

}  // namespace

// Enabled is the default: text with neither key, even an empty one, gives true. Either key alone
// can switch the entry off.
bool autostart_text_enabled(std::string_view text) {
    bool in_main_group = false;
    bool hidden = false;
    bool gnome_enabled = true;
    size_t start = 0;
    // Equality gives one last empty line for text that ends in a newline, which is skipped; start
    // then moves past the size and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim_blanks(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Each group header decides anew, so the same keys in another group, such as a desktop
            // action, have no effect.
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_main_group) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim_blanks(line.substr(0, equals));
        const auto value = boolean_value(trim_blanks(line.substr(equals + 1)));
        // The last occurrence of a key wins; a value that is no boolean leaves the default.
        if (key == "Hidden") hidden = value.value_or(false);
        if (key == "X-GNOME-Autostart-enabled") gnome_enabled = value.value_or(true);
    }
    return !hidden && gnome_enabled;
}

// Quoting comes before the value escapes because readers undo them in the opposite order. The
// argument $x is quoted to "\$x" and then stored as "\\$x".
Result<std::string> desktop_exec_value(const std::vector<std::string>& argv) {
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        // The text itself stays out of the error: it may not be printable.
        if (auto checked = check_value_text(argv[i], i == 0 ? "the program path" : "an argument");
            !checked) {
            return std::move(checked).take_error();
        }
        if (i > 0) line += ' ';
        line += quote_exec_argument(argv[i]);
    }
    return escape_string_value(line);
}

Result<std::string> autostart_file_text(const AutostartEntry& entry) {
    if (auto checked = check_value_text(entry.name, "the entry name"); !checked) {
        return std::move(checked).take_error();
    }
    std::vector<std::string> argv{entry.program.string()};
    argv.insert(argv.end(), entry.args.begin(), entry.args.end());
    auto exec = desktop_exec_value(argv);
    if (!exec) return exec;
    // Checked after desktop_exec_value, which has by then refused a path with invalid text or
    // control characters, so the message can print it.
    if (!entry.program.is_absolute()) {
        return fail(fmt::format("the program path {} is not absolute", entry.program.string()));
    }
    // Only the name is escaped here; the Exec value already is, and a second pass would double its
    // backslashes.
    return fmt::format(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name={}\n"
        "Exec={}\n"
        "Terminal=false\n",
        escape_string_value(entry.name), *exec);
}

// The id is read from entry before entry is moved from, which relies on file_ being declared ahead
// of entry_ in the class.
XdgAutostart::XdgAutostart(const fs::path& config_home, AutostartEntry entry)
    : file_(config_home / "autostart" / (entry.id + ".desktop")), entry_(std::move(entry)) {}

Result<bool> XdgAutostart::is_enabled() {
    std::error_code error;
    const fs::file_status status = fs::status(file_, error);
    // Tested before the error code, which may be set for a missing file too. Links are followed,
    // so a dangling one counts as not enabled.
    if (status.type() == fs::file_type::not_found) return false;
    if (error)
        return fail(fmt::format("Failed to inspect {}: {}", file_.string(), error.message()));
    if (!fs::is_regular_file(status)) {
        return fail(fmt::format("{} is not a regular file", file_.string()));
    }
    auto text = base::read_file(file_, kMaxEntryBytes);
    if (!text) return std::move(text).take_error();
    return autostart_text_enabled(*text);
}

// An existing file is replaced whole, which also drops a Hidden or X-GNOME-Autostart-enabled key
// that had switched the entry off.
Status XdgAutostart::enable() {
    auto text = autostart_file_text(entry_);
    if (!text) return std::move(text).take_error();
    std::error_code error;
    fs::create_directories(file_.parent_path(), error);
    if (error) {
        return fail(
            fmt::format("Failed to create {}: {}", file_.parent_path().string(), error.message()));
    }
    return base::write_file_atomically(file_, *text);
}

Status XdgAutostart::disable() {
    std::error_code error;
    // A file that does not exist is no error for remove, so disabling twice succeeds.
    fs::remove(file_, error);
    if (error) return fail(fmt::format("Failed to remove {}: {}", file_.string(), error.message()));
    return {};
}

// The kernel's link names the executable itself, whatever argv[0] or the working directory say,
// and gives the absolute path that autostart_file_text demands.
Result<fs::path> running_program_path() {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return fail(fmt::format("Failed to find the running program: {}", error.message()));
    if (!program.is_absolute()) {
        return fail(fmt::format("Failed to find the running program: {} is not absolute",
                                program.string()));
    }
    return program;
}

}  // namespace tarn::platform::linux_desktop
