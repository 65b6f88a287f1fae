/*
 * Lets pages send events to one another through service commands. Each handler first checks the
 * event name with event_name and answers with an error if it is missing or malformed. The two emit
 * commands then pass the payload on to Events and hand back its error if sending fails. The listen
 * commands keep no record of who listens; they only check the name and answer null.
 */
#include "host/services/event_service.h"

#include "base/format.h"
#include "host/services/service_args.h"

namespace tarn::host::services {
namespace {

Result<std::string> event_name(const ServiceArgs& args) {
    auto name = args.text("event");
    if (!name) return name;
    if (!is_valid_event_name(*name)) {
        return fail(fmt::format(
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`: {}",
            *name));
    }
    return name;
}

// An absent payload, or arguments that are not an object, is sent as JSON null, so an emit without
// data still goes out.
base::Json payload_of(const ServiceCall& call) {
    if (!call.args.is_object()) return nullptr;
    auto it = call.args.find("payload");
    return it == call.args.end() ? base::Json(nullptr) : *it;
}

}  // namespace

// The length counts bytes: 256 pass, 257 do not. Letters outside ASCII fail, because each byte of
// their UTF-8 form lies outside the listed ranges.
bool is_valid_event_name(std::string_view name) {
    if (name.empty() || name.size() > 256) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '/' || c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

void register_event_service(ServiceRegistry& registry, Events& events) {
    // Delivery goes to every web view and pages filter, so listening only needs the grant.
    for (const char* name : {"event.listen", "event.unlisten"}) {
        registry.add_sync(name, [](const ServiceCall& call) -> Result<base::Json> {
            auto event = event_name(ServiceArgs(call.command, call.args));
            if (!event) return std::move(event).take_error();
            return base::Json(nullptr);
        });
    }
    registry.add_sync("event.emit", [&events](const ServiceCall& call) -> Result<base::Json> {
        auto event = event_name(ServiceArgs(call.command, call.args));
        if (!event) return std::move(event).take_error();
        if (auto sent = events.emit(*event, payload_of(call)); !sent) {
            return std::move(sent).take_error();
        }
        return base::Json(nullptr);
    });
    registry.add_sync("event.emit_to", [&events](const ServiceCall& call) -> Result<base::Json> {
        const ServiceArgs args(call.command, call.args);
        // The target is read before the event name, so a call lacking both reports the target.
        auto target = args.text("target");
        if (!target) return std::move(target).take_error();
        auto event = event_name(args);
        if (!event) return std::move(event).take_error();
        if (auto sent = events.emit_to(*target, *event, payload_of(call)); !sent) {
            return std::move(sent).take_error();
        }
        return base::Json(nullptr);
    });
}

}  // namespace tarn::host::services
