#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace firepoint::tools {

/// The longest id a list's id column may give (bytes): its file name with an extension and a
/// pattern's other letters stays well within the 255 bytes of a name on common file systems.
inline constexpr std::size_t kMaxFireIdBytes = 120;

/// What a fire id becomes in a `{fireId}` file name: ASCII letters, digits, `-`, `_` and `.`
/// as they are, every run of other bytes (a space, `/`, `\`, `:`, a control or non-ASCII byte)
/// one `_`, a leading or trailing `.` `_` (no hidden file, no `..`, nothing Windows drops), and
/// a name Windows keeps for a device (`CON`, `nul.x`, `COM1`) gets a leading `_`. Ids that are
/// numbers, as feature ids are, stay as they are.
std::string fireIdFileName(std::string_view id);

/// A list's ids that cannot name its fires' files.
class FireIdsRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Checks the ids a list's column gives its fires, `ids[i]` the id of row `i + 1`: none empty
/// (or blank) or longer than `kMaxFireIdBytes`, none holding a `;` (which a sortie index puts
/// between the ids of a sortie's fires) or a control character, and no two the same, or naming
/// one file as
/// `fireIdFileName` makes them, in any letter case (a folder of missions is copied to file
/// systems that ignore it). Throws `FireIdsRefused` with `what` ("cannot take fire ids from
/// column \"name\" of list.csv") and the first few faults by row, and how many there are.
void checkFireIds(const std::vector<std::string>& ids, const std::string& what);

}  // namespace firepoint::tools
