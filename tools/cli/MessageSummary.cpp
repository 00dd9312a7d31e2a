/*
 * Groups messages that differ only in numbers, quoted texts or given names, and counts them per
 * group. The text from messageKind can serve as the key for record, whose answer tells the caller
 * whether to show the message whole.
 */
#include "cli/MessageSummary.h"

#include <algorithm>

namespace firepoint::tools {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNameCharacter(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

bool MessageSummary::record(const std::string& kind) {
    ++total_;
    // The map holds positions in kinds_, so that vector may only grow at its end. For a known kind
    // emplace changes nothing and yields the old position.
    const auto [at, added] = index_.emplace(kind, kinds_.size());
    if (added) kinds_.push_back({kind, 0});
    const std::size_t count = ++kinds_[at->second].count;
    if (count <= kShownPerKind) return true;
    ++hidden_;
    return false;
}

std::vector<MessageSummary::Kind> MessageSummary::kinds() const {
    return kinds_;
}

std::string messageKind(const std::string& message, const std::vector<std::string>& names) {
    std::vector<std::string> longestFirst;
    for (const std::string& name : names)
        if (!name.empty()) longestFirst.push_back(name);
    // Longest first, so that where one name begins another the longer is tried before it.
    std::sort(longestFirst.begin(), longestFirst.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });

    // What follows the first "; " backs the message up (the points that are too low, what a
    // mission does instead) and differs from fire to fire; the kind is what comes before.
    const std::string text = message.substr(0, message.find("; "));
    std::string kind;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '"') {
            const std::size_t close = text.find('"', at + 1);
            // A quote with no partner is copied like other text.
            if (close != std::string::npos) {
                kind += "\"...\"";
                at = close + 1;
                continue;
            }
        }
        const bool wordStart = at == 0 || !isNameCharacter(text[at - 1]);
        // A number: its sign when it stands before one, its digits and decimals.
        const bool signedNumber = text[at] == '-' && at + 1 < text.size() && isDigit(text[at + 1]) &&
                                  (at == 0 || !isNameCharacter(text[at - 1]));
        // Only whole numbers are replaced: "-3.5" becomes "#", "WP-7" becomes "WP-#", but "120m"
        // stays as it is because a letter follows the digits. A full stop after a number is kept,
        // since no digit follows it.
        if (wordStart && (isDigit(text[at]) || signedNumber)) {
            std::size_t end = at + 1;
            while (end < text.size() &&
                   (isDigit(text[end]) || (text[end] == '.' && end + 1 < text.size() && isDigit(text[end + 1])))) {
                ++end;
            }
            if (end == text.size() || !isNameCharacter(text[end])) {
                kind += '#';
                at = end;
                continue;
            }
        }
        if (wordStart) {
            // A name must end where a word ends, so "P1" is not found inside "P12".
            const auto name = std::find_if(longestFirst.begin(), longestFirst.end(), [&](const std::string& n) {
                const std::size_t end = at + n.size();
                return text.compare(at, n.size(), n) == 0 && (end == text.size() || !isNameCharacter(text[end]));
            });
            if (name != longestFirst.end()) {
                kind += "...";
                at += name->size();
                continue;
            }
        }
        kind += text[at++];
    }
    return kind;
}

}  // namespace firepoint::tools
