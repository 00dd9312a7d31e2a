/*
 * Compares text byte by byte with only A to Z folded to lower case, so the result does not depend
 * on the locale.
 */
#include "common/CaseFolding.h"

namespace firepoint::tools {
namespace {

constexpr char foldAscii(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    }
    return true;
}

bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) noexcept {
    // The size test comes first, as the subtraction would wrap around for a suffix longer than the
    // text.
    return text.size() >= suffix.size() && equalsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace firepoint::tools
