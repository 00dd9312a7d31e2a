#pragma once

#include <string>
#include <string_view>

namespace firepoint::tools {

/// `text` as XML 1.0 can hold it, for names and attribute values written into KML, GPX or SVG:
/// every character XML does not allow (C0 controls other than tab, line feed and carriage
/// return; U+FFFE, U+FFFF and the other non-characters, U+FDD0 to U+FDEF and the last two of
/// every plane) and every byte that is not part of well-formed UTF-8 becomes U+FFFD, the
/// replacement character. Sets `*replaced` to whether anything was replaced.
std::string xmlText(std::string_view text, bool* replaced = nullptr);

}  // namespace firepoint::tools
