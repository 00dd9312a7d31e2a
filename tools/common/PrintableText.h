#pragma once

#include <string>
#include <string_view>

namespace firepoint::tools {

/// `text` as it may be shown on a terminal inside a message: valid UTF-8 is kept as it is
/// ("höhe" stays "höhe"); control characters (C0, DEL, C1) and bytes that are not UTF-8 are
/// written as escapes ("\x1b", "\u0085", "\xff"), so quoting input never moves the cursor,
/// recolours the terminal or breaks the line.
std::string printableText(std::string_view text);

}  // namespace firepoint::tools
