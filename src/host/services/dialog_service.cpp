#include "host/services/dialog_service.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/services/service_args.h"

namespace tarn::host::services {
namespace {

std::string text_or_empty(const base::Json& args, const char* key) {
    if (!args.is_object()) return {};
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

MessageKind kind_of(const base::Json& args) {
    const std::string kind = text_or_empty(args, "kind");
    if (kind == "warning") return MessageKind::warning;
    if (kind == "error") return MessageKind::error;
    return MessageKind::info;
}

Result<MessageDialogOptions> message_options(const ServiceCall& call) {
    auto message = ServiceArgs(call.command, call.args).text("message");
    if (!message) return std::move(message).take_error();
    MessageDialogOptions options;
    options.message = *message;
    options.title = text_or_empty(call.args, "title");
    options.kind = kind_of(call.args);
    options.ok_label = text_or_empty(call.args, "okLabel");
    options.cancel_label = text_or_empty(call.args, "cancelLabel");
    options.parent = call.window_label;
    return options;
}

// The name the user chose may be written with one of the offered extensions added, as the page
// does when the name has none: "png", ".png" and "*.png" give ".png"; "*" and anything that is
// not a plain word give nothing.
std::vector<std::string> added_extensions(const std::vector<FileFilter>& filters) {
    std::vector<std::string> out;
    for (const FileFilter& filter : filters) {
        for (std::string bare : filter.extensions) {
            if (bare.rfind("*.", 0) == 0) {
                bare.erase(0, 2);
            } else if (bare.rfind(".", 0) == 0) {
                bare.erase(0, 1);
            }
            const bool plain = !bare.empty() && std::all_of(bare.begin(), bare.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0;
            });
            if (plain) out.push_back("." + bare);
        }
    }
    return out;
}

// A path that names no folder would open the dialog where the program was started: it starts
// in the Downloads folder instead, made the way file managers and browsers make it.
std::string in_downloads(const std::string& default_path, const std::filesystem::path& downloads) {
    if (downloads.empty() || std::filesystem::path(default_path).is_absolute()) return default_path;
    std::error_code
        ignored;  // Where it cannot be made, the dialog opens in the nearest folder above.
    std::filesystem::create_directories(downloads, ignored);
    return default_path.empty() ? downloads.string() : (downloads / default_path).string();
}

}  // namespace

void register_dialog_service(ServiceRegistry& registry, Dialogs& dialogs, FileScope& scope,
                             std::filesystem::path downloads, HoldForward hold) {
    registry.add("dialog.save", [&dialogs, &scope, downloads = std::move(downloads)](
                                    const ServiceCall& call, ServiceReply reply) {
        SaveDialogOptions options;
        options.title = text_or_empty(call.args, "title");
        options.default_path = text_or_empty(call.args, "defaultPath");
        if (auto clean = check_no_nul(options.default_path); !clean) {
            reply(std::move(clean).take_error());
            return;
        }
        options.default_path = in_downloads(options.default_path, downloads);
        options.parent = call.window_label;
        if (call.args.is_object() && call.args.contains("filters") &&
            call.args["filters"].is_array()) {
            for (const auto& filter : call.args["filters"]) {
                if (!filter.is_object()) continue;
                FileFilter entry;
                entry.name = text_or_empty(filter, "name");
                if (filter.contains("extensions") && filter["extensions"].is_array()) {
                    for (const auto& ext : filter["extensions"]) {
                        if (ext.is_string()) entry.extensions.push_back(ext.get<std::string>());
                    }
                }
                options.filters.push_back(std::move(entry));
            }
        }
        dialogs.save_file(options, [&scope, reply, extensions = added_extensions(options.filters)](
                                       Result<std::optional<std::string>> picked) {
            if (!picked) {
                reply(std::move(picked).take_error());
                return;
            }
            if (!*picked) {
                reply(std::string("null"));
                return;
            }
            scope.allow_file(**picked);
            for (const std::string& extension : extensions) scope.allow_file(**picked + extension);
            reply(base::Json(**picked).dump());
        });
    });
    // A question, like a message, about a capture that ended waits until the selection open now
    // has ended: shown at once it would sit over that selection and take its keyboard.
    registry.add("dialog.ask", [&dialogs, hold](const ServiceCall& call, ServiceReply reply) {
        auto options = message_options(call);
        if (!options) {
            reply(std::move(options).take_error());
            return;
        }
        auto show = [&dialogs, options = std::move(*options), reply] {
            dialogs.ask(options, [reply](bool yes) { reply(std::string(yes ? "true" : "false")); });
        };
        if (hold && hold(call.window_label, show)) return;
        show();
    });
    registry.add("dialog.message", [&dialogs, hold](const ServiceCall& call, ServiceReply reply) {
        auto options = message_options(call);
        if (!options) {
            reply(std::move(options).take_error());
            return;
        }
        auto show = [&dialogs, options = std::move(*options), reply] {
            dialogs.message(options, [reply] { reply(std::string("null")); });
        };
        if (hold && hold(call.window_label, show)) return;
        show();
    });
}

}  // namespace tarn::host::services
