/*
 * Offers the Updater to pages as two commands and turns its results into JSON replies. Arguments
 * are checked on the calling thread; network and disk work runs on the TaskRuntime. A check that
 * finds an update stores it as JSON text in the resource table and answers with its id, and the
 * install command takes that id, parses the text back into an Update and installs it. The handlers
 * and their tasks share one Service, whose flag admits a single installation at a time.
 */
#include "host/updater/updater_service.h"

#include <atomic>
#include <memory>

#include "base/format.h"

namespace tarn::host::updater {
namespace {

constexpr std::chrono::milliseconds kDefaultCheckTimeout{30000};
constexpr std::chrono::milliseconds kLongestCheckTimeout{600000};

Error invalid_arg(const ServiceCall& call, std::string_view key, std::string_view cause) {
    return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, call.command, cause));
}

// No argument object, no "timeout" key or a null gives the default of 30000 ms. Anything that is
// not a number, or is below 1, is refused; fractions are cut, so 1500.7 becomes 1500.
Result<std::chrono::milliseconds> timeout_of(const ServiceCall& call) {
    const auto it = call.args.is_object() ? call.args.find("timeout") : call.args.end();
    if (!call.args.is_object() || it == call.args.end() || it->is_null()) {
        return kDefaultCheckTimeout;
    }
    if (!it->is_number() || it->get<double>() < 1) {
        return invalid_arg(call, "timeout", "expected a positive number of milliseconds");
    }
    // The cap is applied while the value is still a double, because converting one beyond the
    // range of int64_t is undefined. A request for 1e300 ends as 600000.
    const double ms = std::min(it->get<double>(), double(kLongestCheckTimeout.count()));
    return std::chrono::milliseconds(static_cast<int64_t>(ms));
}

Result<uint32_t> rid_of(const ServiceCall& call) {
    if (!call.args.is_object() || !call.args.contains("rid") ||
        !call.args["rid"].is_number_unsigned()) {
        return invalid_arg(call, "rid", "expected a resource id");
    }
    return call.args["rid"].get<uint32_t>();
}

// The id may belong to another kind of resource, so the content decides: text that is not JSON, or
// JSON that is not an update, gives one and the same error. An id the table cannot resolve keeps
// the table's own error.
Result<Update> update_of(const services::ResourceTable& resources, uint32_t rid) {
    auto kept = resources.get(rid);
    if (!kept) return std::move(kept).take_error();
    auto json = base::parse_json(**kept);
    // The empty error text is never shown; the line below replaces it with the message that names
    // the id.
    auto update = json ? update_from_json(*json) : Result<Update>(fail(""));
    if (!update) return fail(fmt::format("resource id {} is not an update", rid));
    return update;
}

// All five keys are present in the answer, with null for a missing date or body. The package's URL
// and signature stay out of it, since the page refers to the update by rid.
std::string check_answer(const Update& update, uint32_t rid) {
    auto optional = [](const std::optional<std::string>& text) {
        return text ? base::OrderedJson(*text) : base::OrderedJson(nullptr);
    };
    base::OrderedJson answer{{"rid", rid},
                             {"version", update.version},
                             {"currentVersion", update.current_version},
                             {"date", optional(update.date)},
                             {"body", optional(update.body)}};
    return answer.dump();
}

// Each event carries the rid, which ties it to the update the page asked for. "Progress" holds the
// length of one chunk, not a running total: chunks of 16384 and 4096 bytes mean 20480 received.
// "Started" has empty data when the server gave no length.
class EventProgress final : public InstallProgress {
  public:
    EventProgress(Events& events, uint32_t rid) : events_(events), rid_(rid) {}

    void started(std::optional<uint64_t> content_length) override {
        base::OrderedJson data = base::OrderedJson::object();
        if (content_length) data["contentLength"] = *content_length;
        send("Started", std::move(data));
    }
    void received(uint64_t chunk_length) override {
        send("Progress", base::OrderedJson{{"chunkLength", chunk_length}});
    }
    void finished() override { send("Finished", base::OrderedJson::object()); }

  private:
    void send(const char* event, base::OrderedJson data) {
        // A page that misses a progress event only shows a stale percentage.
        (void)events_.emit_record(kProgressEvent,
                                  {{"rid", rid_}, {"event", event}, {"data", std::move(data)}});
    }
    Events& events_;
    uint32_t rid_;
};

// What both commands share, kept alive by the registered handlers.
struct Service {
    // These four are references, so their owners must keep them alive for as long as a handler or
    // a task can run; the restart callback is held by value.
    const Updater& updater;
    TaskRuntime& runtime;
    Events& events;
    services::ResourceTable& resources;
    RestartFn restart;
    // One installation at a time: a second one would race for the same program file.
    std::atomic<bool> installing{false};
};

void start_check(const std::shared_ptr<Service>& service, const ServiceCall& call,
                 ServiceReply reply) {
    auto timeout = timeout_of(call);
    if (!timeout) {
        reply(std::move(timeout).take_error());
        return;
    }
    // The task outlives this call, so it takes its own shared_ptr, timeout and reply and does not
    // touch `call`.
    service->runtime.spawn([service, timeout = *timeout, reply = std::move(reply)] {
        auto found = service->updater.check(timeout);
        if (!found) {
            reply(std::move(found).take_error());
            return;
        }
        // The outer Result tells failure from success, the inner optional tells whether there is
        // an update; "null" is the JSON text of the answer.
        if (!*found) {
            reply(std::string("null"));
            return;
        }
        const Update& update = **found;
        // Each check that finds an update adds a new entry, so two checks give two ids.
        const uint32_t rid = service->resources.add(
            std::make_shared<const std::string>(update_to_json(update).dump()));
        reply(check_answer(update, rid));
    });
}

void start_install(const std::shared_ptr<Service>& service, const ServiceCall& call,
                   ServiceReply reply) {
    auto rid = rid_of(call);
    if (!rid) {
        reply(std::move(rid).take_error());
        return;
    }
    auto update = update_of(service->resources, *rid);
    if (!update) {
        reply(std::move(update).take_error());
        return;
    }
    // exchange tests and sets in one step, so of two simultaneous calls just one sees false. It
    // comes after the argument checks, whose early returns would otherwise leave the flag set; a
    // refused call leaves the flag to its holder.
    if (service->installing.exchange(true)) {
        reply(fail("an update is already being installed"));
        return;
    }
    // The task owns a copy of the update, so closing the resource during the download does not
    // affect it.
    service->runtime.spawn(
        [service, rid = *rid, update = std::move(update).value(), reply = std::move(reply)] {
            EventProgress progress(service->events, rid);
            auto installed = service->updater.download_and_install(update, progress);
            // Cleared on failure as on success, and before the reply, so a page may try again as
            // soon as it has its answer.
            service->installing.store(false);
            if (!installed) {
                reply(std::move(installed).take_error());
                return;
            }
            // The page is answered before the restart callback runs; with an empty callback the
            // update is installed without a restart.
            reply(std::string("null"));
            if (service->restart) service->restart(service->updater.program());
        });
}

}  // namespace

void register_updater_service(ServiceRegistry& registry, const Updater& updater,
                              TaskRuntime& runtime, Events& events,
                              services::ResourceTable& resources, RestartFn restart) {
    // Both handlers hold this one object, and so do the tasks they start.
    auto service = std::shared_ptr<Service>(
        new Service{updater, runtime, events, resources, std::move(restart)});
    registry.add("updater.check", [service](const ServiceCall& call, ServiceReply reply) {
        start_check(service, call, std::move(reply));
    });
    registry.add("updater.download_and_install",
                 [service](const ServiceCall& call, ServiceReply reply) {
                     start_install(service, call, std::move(reply));
                 });
}

}  // namespace tarn::host::updater
