/*
 * Carries a session's frozen pictures between the shared selection state, the overlay windows and
 * BMP files on disk. Pictures are either cut from the session's one big capture or read back from
 * the windows, and write_overlay_bmps puts them in files and publishes the paths in the cache that
 * get_overlay_screenshot looks in first. A session counts as ended once session_counter differs
 * from the number passed in, so the writer compares them again between slow steps.
 */
#include "overlay/overlay_pictures.h"

#include "base/format.h"
#include "capture/temp_capture.h"
#include "overlay/overlay_bmp.h"
#include "overlay/overlay_screenshot.h"

namespace tarn::overlay {

namespace fs = std::filesystem;

Result<std::vector<OverlayPicture>> crop_overlay_pictures(SelectionState& state,
                                                          const OverlayPlan& plan) {
    // Held through all the cuts, because each one reads the pixels inside the slot. The first
    // failing cut drops the pictures made so far.
    auto slot = state.screenshot.lock();
    if (!slot) return fail(lock_error_text());
    if (!(*slot)->has_value()) return fail("No overlay screenshot available");
    std::vector<OverlayPicture> pictures;
    for (const auto& [label, place] : plan) {
        auto crop = cut_overlay_crop(***slot, place);
        if (!crop) return std::move(crop).take_error();
        pictures.push_back({label, place, std::make_shared<base::RgbaImage>(std::move(*crop))});
    }
    return pictures;
}

Result<std::vector<capture::FrozenMonitor>> read_frozen_monitor_pictures(
    SelectionState& state, host::OverlaySurfaces& surfaces) {
    // The plan is copied so that the metadata lock is free again before the windows are read.
    OverlayPlan plan;
    {
        auto metadata = state.metadata.lock();
        if (!metadata) return fail(lock_error_text());
        plan = **metadata;
    }
    if (plan.empty()) return fail("No selection session is open");
    std::vector<capture::FrozenMonitor> monitors;
    for (const auto& [label, place] : plan) {
        auto backdrop = surfaces.read_backdrop(label);
        if (!backdrop) return std::move(backdrop).take_error();
        auto picture = std::make_shared<platform::RgbaImage>();
        // The size comes from the window's picture and the place from the metadata; only the pixel
        // buffer is moved, not copied.
        picture->width = backdrop->width;
        picture->height = backdrop->height;
        picture->rgba = std::move(backdrop->rgba);
        monitors.push_back({{place.x, place.y, place.width, place.height}, std::move(picture)});
    }
    return monitors;
}

Status write_overlay_bmps(SelectionState& state, uint64_t session,
                          const std::vector<OverlayPicture>& pictures, const fs::path& folder) {
    // Holds the finished files only, so it serves both as the list to undo and as the new cache
    // content.
    std::map<std::string, OverlayBmpEntry> entries;
    const auto remove_written = [&] {
        for (const auto& [label, entry] : entries) {
            std::error_code ignored;
            fs::remove(entry.path, ignored);
        }
    };
    for (const OverlayPicture& overlay : pictures) {
        // An ended session is not an error: the files go and the result is success, so success
        // alone does not tell the caller that the cache was filled.
        if (state.session_counter.load() != session) {
            remove_written();
            return {};
        }
        const std::string name = overlay_bmp_name(session, overlay.label);
        // An existing file of the name is replaced, never written through.
        std::error_code ignored;
        fs::remove(folder / name, ignored);
        auto written =
            capture::write_private_file_streamed(folder, name, [&](const capture::ByteSink& sink) {
                return write_bmp(base::view_of(*overlay.picture), sink);
            });
        if (!written) {
            remove_written();
            const std::string& why = written.error();
            // The size errors of bmp_layout start with "BMP " and pass unchanged; other errors get
            // the file's path in front.
            if (why.starts_with("BMP ")) return fail(why);
            return fail(
                fmt::format("Failed to create overlay BMP {}: {}", (folder / name).string(), why));
        }
        entries[overlay.label] = {*written, overlay.picture->width, overlay.picture->height,
                                  overlay.place.x, overlay.place.y};
    }
    auto cache = state.bmp_cache.lock();
    if (!cache) {
        remove_written();
        return fail(lock_error_text());
    }
    // A session end since the last check has emptied the cache: these files are not for it.
    if (state.session_counter.load() != session) {
        remove_written();
        return {};
    }
    **cache = std::move(entries);
    return {};
}

void remove_leftover_overlay_bmps(const fs::path& folder) {
    std::error_code error;
    // If the folder cannot be opened, the loop has no items. Files are matched by name, not by
    // session, so this must not run on a folder whose pictures are still in use.
    for (const auto& item : fs::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().string();
        // One left half-written by a run that ended mid-session, under its hidden name.
        const std::string inner = name.size() > 6 ? name.substr(1, name.size() - 6) : "";
        // The inner name is the file name less its first character and last five. Building the
        // partial name from it again and comparing proves that the cut-off parts were the expected
        // ones.
        const bool partial =
            is_overlay_bmp_name(inner) && name == capture::partial_file_name(inner);
        if (!is_overlay_bmp_name(name) && !partial) continue;
        std::error_code ignored;
        fs::remove(item.path(), ignored);
    }
}

}  // namespace tarn::overlay
