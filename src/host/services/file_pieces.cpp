#include "host/services/file_pieces.h"

#include <utility>
#include <vector>

#include "base/format.h"

namespace tarn::host::services {
namespace {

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
        if (piece->key && piece->text) named[*piece->key] = piece->text;
        if (piece->key && !piece->text && !named.contains(*piece->key) &&
            !before.contains(*piece->key)) {
            return fail(fmt::format("the piece {} is not kept; send its text", *piece->key));
        }
        list.push_back(*piece);
    }
    std::string whole;
    std::unordered_map<std::string, std::string> kept;
    for (const Piece& piece : list) {
        const std::string* text = piece.text;
        if (!text) {
            auto sent = named.find(*piece.key);
            if (sent != named.end()) {
                text = sent->second;
            } else {
                auto found = kept.find(*piece.key);
                if (found == kept.end())
                    found = kept.emplace(*piece.key, std::move(before.at(*piece.key))).first;
                text = &found->second;
            }
        }
        whole += *text;
    }
    for (const auto& [key, text] : named) kept[key] = *text;
    before = std::move(kept);
    return whole;
}

}  // namespace tarn::host::services
