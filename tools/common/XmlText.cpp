/*
 * Replaces what XML 1.0 cannot carry, in one pass: `decode` tells whether the bytes form a
 * character, `allowedInXml` whether that character may stand.
 */
#include "common/XmlText.h"

namespace firepoint::tools {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool allowedInXml(char32_t code) {
    if (code < 0x20) return code == 0x09 || code == 0x0A || code == 0x0D;
    if (code >= 0xFDD0 && code <= 0xFDEF) return false;
    // The mask drops the plane and the lowest bit, so one test finds the last two code points of
    // every plane: 0x1FFFF & 0xFFFE is 0xFFFE.
    if ((code & 0xFFFE) == 0xFFFE) return false;
    return code <= 0x10FFFF;
}

// The length of the well-formed UTF-8 sequence at `at` and its code point, or 0 for a byte
// that starts none (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t decode(std::string_view text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t minimum = 0;
    // C0 and C1 could only start overlong forms, so they are refused as lead bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string xmlText(std::string_view text, bool* replaced) {
    std::string result;
    result.reserve(text.size());
    bool any = false;
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = decode(text, at, code);
        if (length == 0 || !allowedInXml(code)) {
            result += kReplacement;
            any = true;
            // A malformed byte is replaced alone, a disallowed character as a whole: the cut-off
            // sequence E2 82 gives two replacement characters, the three bytes of U+FFFE just one.
            at += length == 0 ? 1 : length;
            continue;
        }
        result.append(text.substr(at, length));
        at += length;
    }
    if (replaced != nullptr) *replaced = any;
    return result;
}

}  // namespace firepoint::tools
