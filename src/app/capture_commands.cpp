/*
 * Turns page commands into replies. A picture command takes raw pixels through deps_.capture,
 * encodes them to PNG, offers the PNG to the intake, may put it on the clipboard, and answers with
 * the payload as text. That order matters: the intake record and the clipboard mark are written
 * into the payload, so both steps come before it becomes text. A failed capture or encoding ends
 * the command, while a failed intake or clipboard write on that path is only logged. add_to binds
 * the methods through this, so the object must outlive the table it fills.
 */
#include "app/capture_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>

#include "app/app_config.h"
#include "app/main_window.h"
#include "app/screen_auto_save.h"
#include "base/base64.h"
#include "base/byte_envelope.h"
#include "base/format.h"
#include "base/image_decode.h"
#include "capture/auto_save.h"
#include "capture/capture_payload.h"
#include "capture/clipboard_output.h"
#include "capture/export_encode.h"
#include "capture/fullscreen_capture.h"
#include "capture/image_output.h"
#include "capture/monitor_capture.h"
#include "capture/monitor_list.h"
#include "capture/rect_capture.h"
#include "capture/window_capture.h"
#include "capture/window_list.h"

namespace tarn::app {
namespace {

Reply payload_reply(const capture::CaptureDataPayload& payload) {
    return capture::capture_payload_text(capture::CapturePayload(payload));
}

// Flushed on each call, since stdout is usually buffered when it goes to a file or pipe; stderr is
// not fully buffered, so err_line does without.
void out_line(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void err_line(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

// Takes only "fullscreen" and "monitor" itself. The other modes are refused first, before the gate
// is asked or the main window is touched.
Reply CaptureCommands::capture_screen(const CaptureScreenArgs& args) {
    out_line(fmt::format("📸 [DEBUG/capture] capture_screen: mode={}, copy_to_cb={}, restore={}",
                         args.mode, args.copy_to_cb, args.restore_window));
    bool whole_desktop = false;
    if (args.mode == "fullscreen") {
        whole_desktop = true;
    } else if (args.mode == "monitor") {
        whole_desktop = false;
    } else if (args.mode == "region") {
        return fail("Use capture_region for region mode");
    } else if (args.mode == "window") {
        return fail("Use capture_window for window mode");
    } else if (args.mode == "scrolling") {
        return fail("Scrolling capture coming soon! The engine is being built.");
    } else {
        return fail(fmt::format("Unknown capture mode: {}", args.mode));
    }

    // Asked before the main window is put away, so a capture turned away leaves the screen as it
    // was. With the overlays open, mode "monitor" answers "The region selection is open".
    if (deps_.gate && deps_.gate->turns_away(args.mode, "capture command")) {
        return fail(fmt::format("The {} is open", open_session_name(deps_.gate->open())));
    }
    // Has to come before the picture is taken, or the main window could be in it. The result is
    // kept for main_window_put_away(), which other threads may read, hence the atomic.
    main_window_put_away_ = prepare_main_window_for_capture(
        deps_.windows, deps_.sleeper, deps_.main_window_on_screen, FocusedMainWindow::goes);
    auto captured = whole_desktop ? capture::capture_fullscreen(deps_.capture)
                                  : capture::capture_cursor_monitor(deps_.capture);
    // A failed capture shows the window whatever restore_window says. After a good one with
    // restore_window false it is left as it is, for the page to bring back.
    if (!captured || args.restore_window) show_main_window(deps_.windows);
    if (!captured) return std::move(captured).take_error();

    ScreenAutoSave auto_save(deps_.auto_save_settings, deps_.clock);
    // Offered while captured still owns its pixels: the encoding below moves them out.
    auto_save.offer_pixels(base::RgbaView{captured->rgba, captured->width, captured->height});
    // Encoded once: the clipboard and the saved file get the very bytes the answer carries.
    auto payload =
        capture::to_data_payload(std::move(captured).value(), capture::kFilteredCapturePng);
    // The error carries no picture to a page, so the window is shown here even when restore_window
    // is false.
    if (!payload) {
        show_main_window(deps_.windows);
        return std::move(payload).take_error();
    }
    // Before the clipboard, so a clipboard failure cannot cost the kept copy.
    keep_in_intake(*payload, args.mode);
    if (args.copy_to_cb) {
        out_line("[DEBUG/capture] Triggering copy_to_clipboard");
        // A failure here does not fail the command: the payload still holds the picture, and
        // on_clipboard is simply not set.
        if (auto copied = capture::write_clipboard_png(deps_.clipboard, payload->png); !copied) {
            out_line(
                fmt::format("[DEBUG/capture] ERROR: copy_to_clipboard failed: {}", copied.error()));
            err_line(fmt::format("Backend clipboard copy failed: {}", copied.error()));
        } else {
            payload->on_clipboard = true;
        }
    }
    // Comes before answer, which builds the reply here in place of payload_reply.
    auto_save.offer_png(payload->png);
    return auto_save.answer(*payload);
}

// A width or height of 0 is refused here; capture_region_png hands the size to capture_rect as it
// gets it.
Reply CaptureCommands::capture_region(const RegionArgs& args) {
    if (args.width == 0 || args.height == 0) return fail("Invalid region size");
    return capture_region_png(args);
}

// Unlike capture_screen, neither asks the gate nor puts the main window away; a caller that needs
// either does it beforehand.
Reply CaptureCommands::capture_region_png(const RegionArgs& args) {
    auto captured = capture::capture_rect(deps_.capture, {args.x, args.y, args.width, args.height});
    if (!captured) return std::move(captured).take_error();
    return region_png_of(std::move(captured).value(), args.copy_to_cb);
}

// Takes the picture by value so its pixels can be moved into the encoder. It is encoded with the
// unfiltered PNG setting, where capture_screen uses the filtered one.
Reply CaptureCommands::region_png_of(capture::RawCapture picture, bool copy_to_cb) {
    auto payload = capture::to_data_payload(std::move(picture), capture::kUnfilteredCapturePng);
    if (!payload) return std::move(payload).take_error();
    keep_in_intake(*payload, "region");
    if (copy_to_cb) {
        if (auto copied = capture::write_clipboard_png(deps_.clipboard, payload->png); !copied) {
            err_line(fmt::format("[capture/region] clipboard copy failed: {}", copied.error()));
        } else {
            payload->on_clipboard = true;
        }
    }
    return payload_reply(*payload);
}

// Writes payload.intake only on success; with no intake, or after a failure, the payload is left
// untouched. Call it before the payload is turned into text, or the answer lacks the record.
void CaptureCommands::keep_in_intake(capture::CaptureDataPayload& payload,
                                     std::string_view capture_mode) {
    if (!deps_.intake) return;
    auto kept = deps_.intake->keep(payload.png, payload.width, payload.height, capture_mode);
    if (!kept) {
        err_line(fmt::format(
            "[capture/intake] the capture is not kept before the page takes it: {}", kept.error()));
        return;
    }
    payload.intake = std::move(kept).value();
}

Reply CaptureCommands::capture_window(uint32_t window_id, WindowPicture use) {
    // Read before the picture is taken, so a time measured from it covers the capture as well as
    // the encoding.
    const auto started = deps_.clock.now();
    auto captured = capture::capture_window_image(deps_.capture, window_id);
    if (!captured) return std::move(captured).take_error();
    auto payload =
        capture::encode_capture_png(std::move(captured).value(), "window", started, deps_.clock);
    if (!payload) return std::move(payload).take_error();
    // A picker's preview is no capture: it never becomes a library entry.
    if (use == WindowPicture::capture) keep_in_intake(*payload, "window");
    return payload_reply(*payload);
}

// Takes the monitor with the given id, where capture_screen's "monitor" mode is given none. Both
// file the picture in the intake under "monitor".
Reply CaptureCommands::capture_monitor(uint64_t monitor_id) {
    const auto started = deps_.clock.now();
    auto captured = capture::capture_monitor_image(deps_.capture, monitor_id);
    if (!captured) return std::move(captured).take_error();
    auto payload =
        capture::encode_capture_png(std::move(captured).value(), "monitor", started, deps_.clock);
    if (!payload) return std::move(payload).take_error();
    keep_in_intake(*payload, "monitor");
    return payload_reply(*payload);
}

Reply CaptureCommands::get_monitors() {
    auto monitors = capture::list_monitors(deps_.capture);
    if (!monitors) return std::move(monitors).take_error();
    return reply_json(capture::monitors_json(*monitors));
}

Reply CaptureCommands::get_windows() {
    auto windows = capture::list_windows(deps_.capture);
    if (!windows) return std::move(windows).take_error();
    return reply_json(capture::windows_json(*windows));
}

// The request's bytes are a span over args.bytes, not a copy, so args must stay alive until the
// save returns. Path and bytes are each optional and are passed on only when present.
Reply CaptureCommands::auto_save_image(const AutoSaveImageArgs& args) {
    capture::AutoSaveRequest request;
    if (args.source_path) request.source_path = *args.source_path;
    if (args.bytes) request.bytes = std::span<const uint8_t>(*args.bytes);
    request.dir = args.dir;
    request.file_stem = args.file_stem;
    request.format = args.format;
    request.quality = args.quality;
    // Without a save_folders callback the list is empty.
    const auto save_folders =
        deps_.save_folders ? deps_.save_folders() : std::vector<std::filesystem::path>();
    auto written = capture::auto_save_image(request, deps_.source_roots, save_folders);
    if (!written) return std::move(written).take_error();
    return reply_json(base::Json(*written));
}

// Expects an encoded image file, not raw pixels: it is decoded here, and the pixels are moved into
// a RawCapture for the clipboard.
Reply CaptureCommands::write_image_to_clipboard(const std::vector<uint8_t>& data) {
    auto decoded = base::decode_image(data);
    if (!decoded) return fail(fmt::format("Failed to load image from memory: {}", decoded.error()));
    capture::RawCapture picture;
    picture.width = decoded->image.width;
    picture.height = decoded->image.height;
    picture.rgba = std::move(decoded->image.rgba);
    if (auto written = capture::write_clipboard_image(deps_.clipboard, picture); !written) {
        return std::move(written).take_error();
    }
    return reply_null();
}

// Builds the one-member object by hand: the bytes 1, 2, 3 give the envelope key with the value
// "AQID".
Reply CaptureCommands::encode_export_image(const EncodeExportArgs& args) {
    auto encoded = capture::encode_export_image(args.bytes, args.format, args.quality);
    if (!encoded) return std::move(encoded).take_error();
    // Base64 needs no escaping: written straight in, without the JSON writer's pass over it.
    std::string text = R"({")";
    // Also written without escaping, so the key must stay free of quotes, backslashes and control
    // characters.
    text += base::kBytesEnvelopeKey;
    text += R"(":")";
    text += base::base64::encode(*encoded);
    text += R"("})";
    return text;
}

Reply CaptureCommands::keep_handed_capture(const HandedCaptureArgs& args) {
    if (args.width == 0 || args.height == 0) return fail("Invalid region size");
    static constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size test comes first, so the comparison cannot read past the end. With `<=`, the 8
    // signature bytes alone are refused; at least 9 bytes are needed. Only the signature is
    // compared, and the picture is not decoded.
    if (args.png.size() <= sizeof kPngSignature ||
        !std::equal(std::begin(kPngSignature), std::end(kPngSignature), args.png.begin())) {
        return fail("The handed picture is not a PNG");
    }
    // The array test is needed because iterating a JSON object visits its values, so {"a": {}}
    // would pass the second test alone. An empty list passes; [{}, 1] does not.
    const bool listed = args.annotations.is_array() &&
                        std::all_of(args.annotations.begin(), args.annotations.end(),
                                    [](const base::Json& item) { return item.is_object(); });
    if (!listed) return fail("The handed annotations are not a list of annotations");
    // An error here, unlike in keep_in_intake, because keeping the picture is the whole of this
    // command.
    if (!deps_.intake) return fail("The library intake is not available");
    // Keys as the page sent them; the parser took only valid text.
    capture::IntakeDetails details{"region", {}, base::OrderedJson::parse(args.annotations.dump())};
    auto kept = deps_.intake->keep(args.png, args.width, args.height, std::move(details));
    if (!kept) return std::move(kept).take_error();
    return reply_json(capture::intake_record_json(*kept));
}

void CaptureCommands::add_to(CommandBodies& bodies) {
    bodies.capture_screen = [this](const CaptureScreenArgs& a) { return capture_screen(a); };
    bodies.capture_region = [this](const RegionArgs& a) { return capture_region(a); };
    // The table's plain bool becomes the enum here: true means a preview, which stays out of the
    // intake.
    bodies.capture_window = [this](uint32_t id, bool preview) {
        return capture_window(id, preview ? WindowPicture::preview : WindowPicture::capture);
    };
    bodies.capture_monitor = [this](uint64_t id) { return capture_monitor(id); };
    bodies.get_monitors = [this] { return get_monitors(); };
    bodies.get_windows = [this] { return get_windows(); };
    bodies.auto_save_image = [this](const AutoSaveImageArgs& a) { return auto_save_image(a); };
    bodies.write_image_to_clipboard = [this](const std::vector<uint8_t>& d) {
        return write_image_to_clipboard(d);
    };
    bodies.encode_export_image = [this](const EncodeExportArgs& a) {
        return encode_export_image(a);
    };
    bodies.keep_handed_capture = [this](const HandedCaptureArgs& a) {
        return keep_handed_capture(a);
    };
}

}  // namespace tarn::app
