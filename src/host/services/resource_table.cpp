/*
 * Hands out ids counted up from 1 for shared bytes, with one mutex around the counter and the map.
 * Lookups copy the shared pointer, so bytes a caller still holds survive a close.
 */
#include "host/services/resource_table.h"

#include "base/format.h"

namespace tarn::host::services {

uint32_t ResourceTable::add(std::shared_ptr<const std::string> bytes) {
    std::lock_guard lock(mutex_);
    const uint32_t rid = next_++;
    entries_[rid] = std::move(bytes);
    return rid;
}

Result<std::shared_ptr<const std::string>> ResourceTable::get(uint32_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(rid);
    if (it == entries_.end()) return fail(fmt::format("resource id {} is invalid", rid));
    return it->second;
}

bool ResourceTable::close(uint32_t rid) {
    std::lock_guard lock(mutex_);
    return entries_.erase(rid) > 0;
}

}  // namespace tarn::host::services
