#pragma once

#include <optional>
#include <string>

namespace tarn::element_detection {

// The element kind the rankings know ("Button", "Edit", "List", "Window" …) for an
// accessibility role name ("push button", "text", "list box", "frame" …). A role without a kind
// of its own gives "Element({role})"; an unreadable role gives "Element".
std::string accessible_kind(const std::optional<std::string>& role);

}  // namespace tarn::element_detection
