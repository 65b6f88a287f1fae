#include "diagnostics/support_diagnostics.h"

#include "base/json.h"

namespace tarn::diagnostics {

std::string support_diagnostics_text(const Record& record, bool persistence_available) {
    // Json keeps its keys sorted, which is the order this text promises.
    base::Json runs = base::Json::array();
    for (const Run& run : record.runs) runs.push_back(run_json<base::Json>(run));
    base::Json text = base::Json::object();
    text["persistenceAvailable"] = persistence_available;
    text["runs"] = std::move(runs);
    text["schemaVersion"] = record.schema_version;
    return base::to_pretty_json(text);
}

}  // namespace tarn::diagnostics
