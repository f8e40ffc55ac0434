// The panels that device pages name by a short class ("LightSetControlUI",
// "KeySetControlUI", …) and that are built from layout files of their own.
// The main window builds them so; the skin preview does the same.
#pragma once

#include <optional>
#include <string_view>

namespace ririr {

// The layout file of a panel's short class name (exact match), or nothing.
std::optional<std::string_view> PanelLayoutFile(std::string_view className);

}  // namespace ririr
