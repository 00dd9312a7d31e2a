#pragma once

#include <string>
#include <string_view>

#include "cli/CommandOptions.h"

namespace firepoint::tools {

/// Where the installed program's files lie, and the page's own version and date.
struct ManualPageSetting {
    std::string version;
    /// The page's date, as "2027-01-04".
    std::string date;
    std::string moduleFile;
    std::string examplesDirectory;
    std::string documentationDirectory;
};

/// A command of the page's EXAMPLES: the arguments after the program's name, with the
/// installed examples' folder written as `kExamplesFolderMark`, and what it does.
struct ManualExample {
    const char* arguments;
    const char* purpose;
};

/// Where an example's arguments name the installed examples' folder.
constexpr char kExamplesFolderMark[] = "{examples}";

extern const ManualExample kManualExamples[3];

/// `text` as roff prints it, character for character, within a line of text: a backslash as
/// itself, every '-' a minus a reader can copy into a shell, quotes and accents as their ASCII
/// selves, characters beyond ASCII by their code point (groff reads its input as Latin-1 unless
/// told otherwise).
std::string roffText(std::string_view text);

/// The manual page of `firepoint-plan` (roff with the man macros, section 1): its name,
/// synopsis, description, options and exit status from `help`, then the environment, the
/// installed files, examples and where the reference is.
std::string manualPage(const CommandHelp& help, const ManualPageSetting& setting);

/// Writes the manual page of the program's own help to `path`, whole or not at all. Returns 0,
/// or 1 with the reason on standard error.
int writeManualPageFile(const std::string& path, const ManualPageSetting& setting);

}  // namespace firepoint::tools
