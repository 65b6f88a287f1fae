// PNG writing with the rows split into bands that are filtered and deflated side by side, then
// joined into the one zlib stream the format asks for: every band but the last ends with a sync
// flush (on a byte boundary, stream still open) and the checksums are combined. A screenshot's
// encode time is then bound by the cores rather than by one deflate stream.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "base/format.h"
#include "base/png_codec.h"
#include "base/png_scanlines.h"

namespace tarn::base {
namespace {

// Scanline bytes per band: enough to keep deflate's window losses at the seams negligible,
// few enough that a 1920 x 1080 picture keeps eight cores busy to the end. Fixed, so that the
// file's bytes do not depend on the machine that wrote it.
constexpr size_t kBandBytes = size_t{1} << 19;
// Scanline bytes filtered before each hand-over to deflate.
constexpr size_t kStepBytes = size_t{64} << 10;
constexpr size_t kIdatBytes = size_t{1} << 20;
// deflate takes 32-bit lengths; no real picture comes near.
constexpr size_t kMaxScanlineBytes = size_t{1} << 30;
constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Band {
    uint32_t first_row = 0;
    uint32_t rows = 0;
    std::vector<uint8_t> deflated;
    uLong adler = 1;  // adler32 of nothing
    size_t raw_bytes = 0;
    std::string error;
};

void put_be32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void append_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    const auto* type_bytes = reinterpret_cast<const uint8_t*>(type);
    out.insert(out.end(), type_bytes, type_bytes + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32_z(0, type_bytes, 4);
    // crc32 of a null buffer restarts at 0, and an empty vector's data() may be null.
    if (!data.empty()) crc = crc32_z(crc, data.data(), data.size());
    put_be32(out, static_cast<uint32_t>(crc));
}

// Writes a byte stream as IDAT chunks of at most kIdatBytes each.
class IdatWriter {
  public:
    explicit IdatWriter(std::vector<uint8_t>& out) : out_(out) {}

    void append(const uint8_t* data, size_t size) {
        while (size > 0) {
            if (!open_) begin();
            const size_t take = std::min(size, kIdatBytes - in_chunk_);
            out_.insert(out_.end(), data, data + take);
            crc_ = crc32_z(crc_, data, take);
            in_chunk_ += take;
            data += take;
            size -= take;
            if (in_chunk_ == kIdatBytes) finish();
        }
    }

    void finish() {
        if (!open_) return;
        const auto length = static_cast<uint32_t>(in_chunk_);
        for (int i = 0; i < 4; ++i) {
            out_[length_at_ + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
        }
        put_be32(out_, static_cast<uint32_t>(crc_));
        open_ = false;
    }

  private:
    void begin() {
        length_at_ = out_.size();
        put_be32(out_, 0);
        static constexpr uint8_t kType[] = {'I', 'D', 'A', 'T'};
        out_.insert(out_.end(), kType, kType + 4);
        crc_ = crc32_z(0, kType, 4);
        in_chunk_ = 0;
        open_ = true;
    }

    std::vector<uint8_t>& out_;
    size_t length_at_ = 0;
    size_t in_chunk_ = 0;
    uLong crc_ = 0;
    bool open_ = false;
};

// Filters and deflates one band as raw deflate data at the fast level.
void deflate_band(const RgbaView& image, const PngOptions& options, bool last, Band& band) {
    PngScanlineWriter writer(image, options);
    const size_t scanline = png_scanline_size(image.width, options.color);
    const auto step_rows = static_cast<uint32_t>(std::max<size_t>(1, kStepBytes / scanline));
    std::vector<uint8_t> scanlines(step_rows * scanline);
    std::vector<uint8_t> output(kStepBytes);

    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        band.error = "cannot start deflate";
        return;
    }
    const uint32_t end = band.first_row + band.rows;
    for (uint32_t y = band.first_row; y < end && band.error.empty();) {
        const uint32_t rows = std::min(step_rows, end - y);
        const size_t size = rows * scanline;
        writer.write(y, rows, scanlines.data());
        band.adler = adler32_z(band.adler, scanlines.data(), size);
        band.raw_bytes += size;
        y += rows;
        const int flush = y < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;

        stream.next_in = scanlines.data();
        stream.avail_in = static_cast<uInt>(size);
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            // Z_BUF_ERROR only says a repeated flush had nothing more to do.
            const int status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) {
                band.error = "deflate failed";
                break;
            }
            band.deflated.insert(band.deflated.end(), output.data(),
                                 output.data() + (output.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
}

// Runs every band, on as many threads as there are cores and bands; the caller's thread works
// too. Threads that cannot be started leave their share to the others.
void deflate_bands(const RgbaView& image, const PngOptions& options, std::vector<Band>& bands) {
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < bands.size();) {
            try {
                deflate_band(image, options, i + 1 == bands.size(), bands[i]);
            } catch (const std::bad_alloc&) {
                bands[i].error = "out of memory";
            }
        }
    };
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t helpers = std::min(bands.size(), cores) - 1;
    std::vector<std::thread> threads;
    try {
        threads.reserve(helpers);
        for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    work();
    for (std::thread& thread : threads) thread.join();
}

std::vector<uint8_t> header_data(const RgbaView& image, PngColor color) {
    std::vector<uint8_t> data;
    put_be32(data, image.width);
    put_be32(data, image.height);
    data.push_back(8);                               // bits per channel
    data.push_back(color == PngColor::rgb ? 2 : 6);  // RGB or RGBA
    data.insert(data.end(), {0, 0, 0});              // deflate, adaptive filtering, no interlace
    return data;
}

}  // namespace

Result<std::vector<uint8_t>> encode_png(const RgbaView& image, const PngOptions& options) {
    if (auto valid = check_view(image); !valid) return std::move(valid).take_error();
    // PNG stores sides as 31-bit numbers.
    constexpr uint32_t kMaxSide = 0x7FFFFFFFu;
    const size_t scanline = png_scanline_size(image.width, options.color);
    if (image.width > kMaxSide || image.height > kMaxSide || scanline > kMaxScanlineBytes) {
        return fail(
            fmt::format("picture of {}x{} pixels is too large for PNG", image.width, image.height));
    }

    try {
        const auto band_rows = static_cast<uint32_t>(std::max<size_t>(1, kBandBytes / scanline));
        std::vector<Band> bands((image.height + band_rows - 1) / band_rows);
        for (size_t i = 0; i < bands.size(); ++i) {
            bands[i].first_row = static_cast<uint32_t>(i * band_rows);
            bands[i].rows = std::min(band_rows, image.height - bands[i].first_row);
        }
        deflate_bands(image, options, bands);

        size_t stream_bytes = 6;
        uLong adler = adler32_z(0, nullptr, 0);
        for (const Band& band : bands) {
            if (!band.error.empty())
                return fail(fmt::format("PNG encoding failed: {}", band.error));
            stream_bytes += band.deflated.size();
            adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.raw_bytes));
        }

        std::vector<uint8_t> out;
        out.reserve(sizeof kSignature + 25 + stream_bytes + 12 * (stream_bytes / kIdatBytes + 1) +
                    12);
        out.insert(out.end(), kSignature, kSignature + sizeof kSignature);
        append_chunk(out, "IHDR", header_data(image, options.color));
        IdatWriter idat(out);
        // zlib header: deflate with a 32 KiB window, the "fastest" level hint, no dictionary.
        static constexpr uint8_t kZlibHeader[] = {0x78, 0x01};
        idat.append(kZlibHeader, sizeof kZlibHeader);
        for (Band& band : bands) {
            idat.append(band.deflated.data(), band.deflated.size());
            std::vector<uint8_t>().swap(band.deflated);
        }
        const uint8_t trailer[] = {static_cast<uint8_t>(adler >> 24),
                                   static_cast<uint8_t>(adler >> 16),
                                   static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)};
        idat.append(trailer, sizeof trailer);
        idat.finish();
        append_chunk(out, "IEND", {});
        return out;
    } catch (const std::bad_alloc&) {
        return fail("PNG encoding failed: out of memory");
    }
}

}  // namespace tarn::base
