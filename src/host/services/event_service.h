#pragma once

#include "host/events.h"
#include "host/service_registry.h"

namespace tarn::host::services {

// Events between pages: every emit reaches every web view, the sender's included.
void register_event_service(ServiceRegistry& registry, Events& events);

// Event names are short texts of letters, digits and "-/:_"; anything else is refused.
bool is_valid_event_name(std::string_view name);

}  // namespace tarn::host::services
