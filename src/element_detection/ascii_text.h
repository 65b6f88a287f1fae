#pragma once

#include <string>
#include <string_view>

namespace tarn::element_detection {

// Only the letters A to Z change; every other byte stays as it is.
inline std::string ascii_lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

inline bool contains_text(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace tarn::element_detection
