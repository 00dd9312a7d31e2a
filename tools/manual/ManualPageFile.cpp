/*
 * Builds the manual page, writes it to an output file's work path and commits it only once the
 * text is complete; a standard exception on the way becomes a message and the result 1.
 */
#include <cstdio>
#include <exception>

#include "files/OutputFile.h"
#include "manual/ManualPage.h"

namespace firepoint::tools {

int writeManualPageFile(const std::string& path, const ManualPageSetting& setting) {
    try {
        OutputFile page(path);
        writeWholeText(page.workPath(), manualPage(commandHelp(), setting));
        page.commit();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot write the manual page: %s\n", error.what());
        return 1;
    }
}

}  // namespace firepoint::tools
