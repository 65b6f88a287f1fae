/*
 * Keeps pictures for pages by id and writes texts and pictures to the clipboard. A picture enters
 * through image.from_bytes, which checks its PNG header and stores the bytes in the ResourceTable;
 * the id it answers then stands for them in image.size and clipboard.write_image until
 * resources.close drops it. The handlers refer to the table and the clipboard, so both must
 * outlive them.
 */
#include "host/services/image_service.h"

#include <cstring>

#include "base/format.h"
#include "host/services/service_args.h"

namespace tarn::host::services {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The first byte is the highest: 0, 0, 2, 128 give 2 * 256 + 128 = 640. The bytes are widened
// before the shift because a plain int could overflow at 24 bits.
uint32_t big_endian(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

Result<uint32_t> rid_of(const ServiceCall& call, std::string_view key) {
    // The key must be known to exist before it is indexed, so the order of these tests matters. A
    // negative number, a fraction or a text such as "3" is refused.
    if (!call.args.is_object() || !call.args.contains(key) ||
        !call.args[std::string(key)].is_number_unsigned()) {
        return fail(fmt::format("invalid args `{}` for command `{}`: expected a resource id", key,
                                call.command));
    }
    return call.args[std::string(key)].get<uint32_t>();
}

}  // namespace

Result<std::pair<uint32_t, uint32_t>> png_size(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // 24 bytes reach just to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then width at 16 and height at 20. The length is tested first so that no read below
    // goes past the end.
    if (bytes.size() < 24 || std::memcmp(data, kPngSignature, 8) != 0 ||
        std::memcmp(data + 12, "IHDR", 4) != 0) {
        return fail("unsupported image format: expected a PNG picture");
    }
    return std::pair{big_endian(data + 16), big_endian(data + 20)};
}

void register_image_services(ServiceRegistry& registry, ResourceTable& resources,
                             Clipboard& clipboard) {
    registry.add_sync("image.from_bytes", [&resources](const ServiceCall& call) -> Result<base::Json> {
        auto bytes = ServiceArgs(call.command, call.args).bytes("bytes");
        if (!bytes) return std::move(bytes).take_error();
        auto encoded = std::make_shared<const std::string>(bytes->begin(), bytes->end());
        // Checked before the table is touched, so bytes that fail get no id. Only the header is
        // read; the picture is not decoded.
        if (auto size = png_size(*encoded); !size) return std::move(size).take_error();
        return base::Json(resources.add(std::move(encoded)));
    });
    registry.add_sync("image.size", [&resources](const ServiceCall& call) -> Result<base::Json> {
        auto rid = rid_of(call, "rid");
        if (!rid) return std::move(rid).take_error();
        // This shares ownership of the bytes, so they stay valid here even if the id is closed
        // meanwhile.
        auto image = resources.get(*rid);
        if (!image) return std::move(image).take_error();
        auto size = png_size(**image);
        if (!size) return std::move(size).take_error();
        return base::Json{{"height", size->second}, {"width", size->first}};
    });
    registry.add_sync("resources.close", [&resources](const ServiceCall& call) -> Result<base::Json> {
        auto rid = rid_of(call, "rid");
        if (!rid) return std::move(rid).take_error();
        // Whether the id was still open is not reported, so closing it a second time answers null
        // as well.
        resources.close(*rid);
        return base::Json(nullptr);
    });
    registry.add_sync("clipboard.write_text", [&clipboard](const ServiceCall& call) -> Result<base::Json> {
        auto text = ServiceArgs(call.command, call.args).text("text");
        if (!text) return std::move(text).take_error();
        if (auto written = clipboard.write_text(*text); !written) {
            return std::move(written).take_error();
        }
        return base::Json(nullptr);
    });
    registry.add_sync("clipboard.write_image", [&resources, &clipboard](const ServiceCall& call) -> Result<base::Json> {
        std::shared_ptr<const std::string> png;
        // `image` wins when both keys are there, and `bytes` is then not looked at. An `image`
        // that is no resource id is an error, not a reason to fall back.
        if (call.args.is_object() && call.args.contains("image")) {
            auto rid = rid_of(call, "image");
            if (!rid) return std::move(rid).take_error();
            auto image = resources.get(*rid);
            if (!image) return std::move(image).take_error();
            png = *image;
        } else {
            auto bytes = ServiceArgs(call.command, call.args).bytes("bytes");
            if (!bytes) return std::move(bytes).take_error();
            png = std::make_shared<const std::string>(bytes->begin(), bytes->end());
        }
        // The view borrows from `png`, which keeps the bytes alive until the clipboard call
        // returns.
        const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(png->data()),
                                            png->size());
        if (auto written = clipboard.write_png(view); !written) {
            return std::move(written).take_error();
        }
        return base::Json(nullptr);
    });
}

}  // namespace tarn::host::services
