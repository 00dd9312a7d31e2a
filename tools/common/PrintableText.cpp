/*
 * Makes text fit to show in a message by walking it one UTF-8 sequence at a time. `sequenceAt`
 * checks and decodes each sequence, and `printableText` then copies it unchanged or writes an
 * escape.
 */
#include "common/PrintableText.h"

#include <cstdio>

namespace firepoint::tools {
namespace {

void appendEscape(std::string& shown, const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    shown += escape;
}

// Length of the well-formed UTF-8 sequence at `text[at]` and its code point, or 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t sequenceAt(std::string_view text, std::size_t at, unsigned& codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned minimum = 0;
    if (lead < 0x80u) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0u) == 0xC0u) {
        length = 2, minimum = 0x80u, codePoint = lead & 0x1Fu;
    } else if ((lead & 0xF0u) == 0xE0u) {
        length = 3, minimum = 0x800u, codePoint = lead & 0x0Fu;
    } else if ((lead & 0xF8u) == 0xF0u) {
        length = 4, minimum = 0x10000u, codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0u) != 0x80u) return 0;
        // Each further byte adds six bits: for "ö", bytes C3 B6, 0x03 becomes (0x03 << 6) | 0x36 =
        // 0xF6.
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    // `minimum` catches overlong forms: C0 AF decodes to 0x2F, which needs only one byte.
    if (codePoint < minimum || codePoint > 0x10FFFFu || (codePoint >= 0xD800u && codePoint <= 0xDFFFu)) return 0;
    return length;
}

}  // namespace

std::string printableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        unsigned codePoint = 0;
        const std::size_t length = sequenceAt(text, at, codePoint);
        if (length == 0) {
            appendEscape(shown, "\\x%02x", static_cast<unsigned char>(text[at]));
            // Only one byte is skipped, so a valid sequence starting right after a bad byte is
            // still recognised.
            ++at;
            continue;
        }
        if (codePoint < 0x20u || codePoint == 0x7Fu) {
            appendEscape(shown, "\\x%02x", codePoint);
        } else if (codePoint >= 0x80u && codePoint <= 0x9Fu) {
            appendEscape(shown, "\\u%04x", codePoint);
        } else {
            shown.append(text.substr(at, length));
        }
        at += length;
    }
    return shown;
}

}  // namespace firepoint::tools
