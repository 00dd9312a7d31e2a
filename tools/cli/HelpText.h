#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace firepoint::tools {

/// The width of the help's lines, in characters.
constexpr std::size_t kHelpWidth = 90;

/// Appends `text` broken at spaces into lines of at most `kHelpWidth` characters (a word longer
/// than a line stands alone), each line after the first indented by `indent` spaces; `column` is
/// where the first line starts, as the caller has already written it. A newline in `text` starts
/// a new line there. Ends with a newline.
void appendWrapped(std::string& out, std::string_view text, std::size_t indent, std::size_t column);

}  // namespace firepoint::tools
