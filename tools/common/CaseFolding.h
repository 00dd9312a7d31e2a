#pragma once

#include <string_view>

namespace firepoint::tools {

/// Whether `a` and `b` are the same text when ASCII letters are folded to one case; other bytes
/// (UTF-8 included) must match exactly. Names of fields, options and extensions are compared so.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

/// Whether `text` ends with `suffix`, ASCII letters folded ("route.KML" ends with ".kml").
bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) noexcept;

}  // namespace firepoint::tools
