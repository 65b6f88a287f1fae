#pragma once

#include "host/clipboard.h"
#include "host/service_registry.h"
#include "host/services/resource_table.h"

namespace tarn::host::services {

// image.from_bytes / image.size, resources.close, and the clipboard's text and image writes.
void register_image_services(ServiceRegistry& registry, ResourceTable& resources,
                             Clipboard& clipboard);

// Width and height from a PNG's header, or an error when the bytes are no PNG.
Result<std::pair<uint32_t, uint32_t>> png_size(std::string_view bytes);

}  // namespace tarn::host::services
