/*
 * Lays out help text word by word: breaks become single spaces or new indented lines, with a
 * running column deciding which.
 */
#include "cli/HelpText.h"

namespace firepoint::tools {

void appendWrapped(std::string& out, std::string_view text, std::size_t indent, std::size_t column) {
    bool lineHasWords = false;
    const auto newLine = [&] {
        out += '\n';
        out.append(indent, ' ');
        column = indent;
        lineHasWords = false;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            newLine();
            ++at;
            continue;
        }
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t end = text.find_first_of(" \n", at);
        const std::string_view word =
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // A 9-character word at column 80 ends at 90 and stays; a 10-character one moves down. The
        // first word of a line is exempt, so an overlong word cannot leave an empty line before
        // it.
        if (lineHasWords && column + 1 + word.size() > kHelpWidth) newLine();
        if (lineHasWords) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineHasWords = true;
        at += word.size();
    }
    out += '\n';
}

}  // namespace firepoint::tools
