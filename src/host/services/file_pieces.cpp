/*
 * Builds a file's content from a list of pieces, letting the caller name an earlier piece by key
 * rather than send its text again. write checks the list, turns it into views of the texts, hands
 * these to the writer, and on success keeps the keyed texts for the next call on the same file.
 * assemble is write with a writer that joins the parts into one string.
 */
#include "host/services/file_pieces.h"

#include <utility>
#include <vector>

#include "base/format.h"

namespace tarn::host::services {
namespace {

// Both pointers look into the caller's JSON, which must stay unchanged while the piece is in use.
struct Piece {
    const std::string* key = nullptr;
    const std::string* text = nullptr;
};

Result<Piece> piece_of(const base::Json& piece) {
    if (!piece.is_object()) return fail("a piece is not {text}, {key, text} or {key}");
    Piece out;
    for (const auto& [name, value] : piece.items()) {
        if ((name != "key" && name != "text") || !value.is_string())
            return fail("a piece is not {text}, {key, text} or {key}");
        (name == "key" ? out.key : out.text) = &value.get_ref<const std::string&>();
    }
    if (!out.key && !out.text) return fail("a piece is not {text}, {key, text} or {key}");
    return out;
}

}  // namespace

Result<std::string> FilePieces::assemble(const std::string& file, const base::Json& pieces) {
    std::string whole;
    auto joined = write(file, pieces, [&](std::span<const std::string_view> parts) -> Status {
        size_t size = 0;
        for (std::string_view part : parts) size += part.size();
        whole.reserve(size);
        for (std::string_view part : parts) whole += part;
        return {};
    });
    if (!joined) return std::move(joined).take_error();
    return whole;
}

Status FilePieces::write(const std::string& file, const base::Json& pieces,
                         const PartsWriter& writer) {
    if (!pieces.is_array()) return fail("the pieces are not a list");
    const std::lock_guard lock(mutex_);
    auto& before = kept_[file];
    // Checked whole first, so a refused list leaves what is kept as it was.
    std::vector<Piece> list;
    list.reserve(pieces.size());
    std::unordered_map<std::string, const std::string*> named;
    for (const auto& raw : pieces) {
        auto piece = piece_of(raw);
        if (!piece) return std::move(piece).take_error();
        // A text sent under a key also serves later pieces that give only the key: {a, "x"}
        // followed by {a} yields "xx".
        if (piece->key && piece->text) named[*piece->key] = piece->text;
        if (piece->key && !piece->text && !named.contains(*piece->key) &&
            !before.contains(*piece->key)) {
            return fail(fmt::format("the piece {} is not kept; send its text", *piece->key));
        }
        list.push_back(*piece);
    }
    // The parts look into the list and into what is kept, both unchanged until the write ends.
    std::vector<std::string_view> parts;
    parts.reserve(list.size());
    for (const Piece& piece : list) {
        if (piece.text) {
            parts.emplace_back(*piece.text);
        } else if (auto sent = named.find(*piece.key); sent != named.end()) {
            parts.emplace_back(*sent->second);
        } else {
            parts.emplace_back(before.at(*piece.key));
        }
    }
    // A failed write returns before the kept texts are touched, so the next list can still name
    // them.
    if (auto written = writer(parts); !written) return written;
    std::unordered_map<std::string, std::string> kept;
    for (const Piece& piece : list) {
        // A repeated key is taken once; a second pass would read a string already moved out of the
        // old map.
        if (!piece.key || kept.contains(*piece.key)) continue;
        if (auto sent = named.find(*piece.key); sent != named.end()) {
            kept.emplace(*piece.key, *sent->second);
        } else {
            // Moving is possible only now that the writer is done, since the parts may view this
            // very string.
            kept.emplace(*piece.key, std::move(before.at(*piece.key)));
        }
    }
    // Keys this list did not use are dropped here, and naming one later without its text is
    // refused.
    before = std::move(kept);
    return {};
}

}  // namespace tarn::host::services
