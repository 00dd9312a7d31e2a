#include "routetext/text/JsonText.h"

#include <nlohmann/json.hpp>

#include <array>

namespace firepoint::tools::text {
namespace {

// The escape of every byte JSON requires escaped, as nlohmann-json writes it; empty for the
// bytes that stand for themselves. Only ASCII bytes are ever escaped, and no byte of a
// multi-byte UTF-8 sequence is ASCII, so escaping byte by byte keeps every sequence whole.
std::array<std::string, 128> makeEscapes() {
    std::array<std::string, 128> escapes;
    for (int byte = 0; byte < 128; ++byte) {
        const std::string written = nlohmann::json(std::string(1, static_cast<char>(byte))).dump();
        // The dump is the quoted string: the character alone, or its escape.
        const std::string inner = written.substr(1, written.size() - 2);
        if (inner.size() != 1) escapes[static_cast<std::size_t>(byte)] = inner;
    }
    return escapes;
}

const std::array<std::string, 128>& escapes() {
    static const std::array<std::string, 128> table = makeEscapes();
    return table;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    const std::array<std::string, 128>& escape = escapes();
    out += '"';
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= escape.size() || escape[byte].empty()) continue;
        out.append(text.data() + plainFrom, i - plainFrom);
        out += escape[byte];
        plainFrom = i + 1;
    }
    out.append(text.data() + plainFrom, text.size() - plainFrom);
    out += '"';
}

}  // namespace firepoint::tools::text
