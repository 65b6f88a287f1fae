#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"

namespace tarn::host::services {

// Encoded pictures the pages made with image.from_bytes, by resource id, until they close them.
class ResourceTable {
public:
    uint32_t add(std::shared_ptr<const std::string> bytes);
    Result<std::shared_ptr<const std::string>> get(uint32_t rid) const;
    bool close(uint32_t rid);

private:
    mutable std::mutex mutex_;
    uint32_t next_ = 1;
    std::map<uint32_t, std::shared_ptr<const std::string>> entries_;
};

}  // namespace tarn::host::services
