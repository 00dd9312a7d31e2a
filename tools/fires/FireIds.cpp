/*
 * Turns fire ids into file names, and refuses a list whose ids could not each name a file of their
 * own. The check makes every name with the same function that other code calls for a file name,
 * folds its case and looks it up among the rows before it, so a change to the naming rules also
 * changes which ids clash. Faults are gathered over the whole list and thrown as one message.
 */
#include "fires/FireIds.h"

#include <algorithm>
#include <unordered_map>

#include "common/PrintableText.h"

namespace firepoint::tools {
namespace {

// Faults named in the message; the rest are counted.
constexpr std::size_t kFaultsShown = 5;

// Compared by ranges, not by `isalnum`, so the locale has no say and a byte of a UTF-8 sequence is
// never kept.
bool keptInFileName(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// True for an empty text too, as `all_of` is over no characters.
bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string foldedAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Names Windows keeps for devices, whatever follows a dot: a folder of missions is copied to a
// ground station's laptop.
bool windowsDeviceName(const std::string& name) {
    // With no dot `find` gives `npos`, and `substr` takes the whole name.
    const std::string stem = foldedAscii(name.substr(0, name.find('.')));
    for (const char* device : {"con", "prn", "aux", "nul"}) {
        if (stem == device) return true;
    }
    // The length is tested first, so `stem[3]` exists: "com1" is a device, "com10" and "com0" are
    // not.
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
}

}  // namespace

std::string fireIdFileName(std::string_view id) {
    std::string name;
    name.reserve(id.size());
    for (const char c : id) {
        // A replaced byte adds nothing after a `_`, also one the id itself holds: "a / b" and "a_
        // b" both give "a_b", while "a__b" keeps its two.
        if (keptInFileName(c)) {
            name += c;
        } else if (name.empty() || name.back() != '_') {
            name += '_';
        }
    }
    if (!name.empty() && name.front() == '.') name.front() = '_';
    // Windows drops a name's trailing dot.
    if (!name.empty() && name.back() == '.') name.back() = '_';
    // Tested on the finished name: "con." is "con_" by now and needs no prefix.
    if (windowsDeviceName(name)) name.insert(name.begin(), '_');
    return name;
}

void checkFireIds(const std::vector<std::string>& ids, const std::string& what) {
    std::vector<std::string> faults;
    std::size_t count = 0;
    const auto fault = [&](std::string text) {
        // Counts on past the faults kept, so that the message can tell how many it leaves out.
        if (++count <= kFaultsShown) faults.push_back(std::move(text));
    };
    std::unordered_map<std::string, std::size_t> rowOfName;
    rowOfName.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string& id = ids[i];
        const std::string row = std::to_string(i + 1);
        if (blank(id)) {
            fault("row " + row + " has no id");
            continue;
        }
        // `c >= 0` keeps non-ASCII bytes, negative where `char` is signed, from passing for
        // control characters.
        if (const auto bad = std::find_if(id.begin(), id.end(),
                                          [](char c) { return c == ';' || (c >= 0 && c < ' ') || c == '\x7f'; });
            bad != id.end()) {
            fault("row " + row + " has the id \"" + printableText(id) + "\", which holds " +
                  (*bad == ';' ? std::string("a \";\" (the indexes' separator of ids)") : "a control character"));
            continue;
        }
        if (id.size() > kMaxFireIdBytes) {
            fault("row " + row + " has an id of " + std::to_string(id.size()) + " bytes, more than " +
                  std::to_string(kMaxFireIdBytes));
            continue;
        }
        // On a clash the map keeps the first row: one id in rows 1, 4 and 9 is reported as "rows 1
        // and 4" and "rows 1 and 9".
        const auto [taken, added] = rowOfName.try_emplace(foldedAscii(fireIdFileName(id)), i);
        if (added) continue;
        const std::string& other = ids[taken->second];
        const std::string rows = "rows " + std::to_string(taken->second + 1) + " and " + row;
        // From the narrowest cause to the widest: the same id, then ids such as "a b" and "a/b"
        // that give one name, then names that differ in case alone.
        if (other == id) {
            fault(rows + " have one id \"" + printableText(id) + "\"");
        } else if (fireIdFileName(other) == fireIdFileName(id)) {
            fault(rows + " have ids \"" + printableText(other) + "\" and \"" + printableText(id) +
                  "\", which name one file \"" + printableText(fireIdFileName(id)) + "\"");
        } else {
            fault(rows + " have ids \"" + printableText(other) + "\" and \"" + printableText(id) +
                  "\", which name one file where letter case is not told apart");
        }
    }
    if (count == 0) return;
    std::string message = what + ": ";
    for (std::size_t i = 0; i < faults.size(); ++i) message += (i == 0 ? "" : "; ") + faults[i];
    if (count > faults.size()) message += "; and " + std::to_string(count - faults.size()) + " more";
    throw FireIdsRefused(message);
}

}  // namespace firepoint::tools
