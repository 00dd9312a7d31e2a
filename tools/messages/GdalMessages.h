#pragma once

#include <cpl_error.h>

#include <cstdio>
#include <string>
#include <vector>

namespace firepoint::tools {

/// While it exists, GDAL's messages go to `stream` (standard error): the planner's failure
/// lines, which come as debug messages, and GDAL's own warnings and errors; GDAL's ordinary
/// debug messages only when CPL_DEBUG is set. The planner's lines are also kept, so that the
/// program can say why a route is empty.
class GdalMessages {
public:
    explicit GdalMessages(std::FILE* stream);
    GdalMessages(const GdalMessages&) = delete;
    GdalMessages& operator=(const GdalMessages&) = delete;
    ~GdalMessages();

    /// The planner's failure lines so far, as it wrote them.
    const std::vector<std::string>& plannerFailures() const noexcept { return plannerFailures_; }

    /// Whether `message` is one of the planner's time-stamped failure lines.
    static bool isPlannerFailure(const char* message);

private:
    static void CPL_STDCALL handle(CPLErr type, CPLErrorNum number, const char* message);

    std::FILE* stream_;
    std::vector<std::string> plannerFailures_;
};

}  // namespace firepoint::tools
