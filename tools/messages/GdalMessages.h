#pragma once

#include <cpl_error.h>

#include <cstdio>
#include <string>
#include <vector>

namespace firepoint::tools {

/// The error number with which this program's own code reports a warning through GDAL's
/// handlers, so that it reaches the stream or log of the thread it concerns: shown as the
/// program's own ("warning: ..."), not as GDAL's. GDAL's own numbers stay below 100.
constexpr CPLErrorNum kOwnGdalMessage = 0x4650;

/// While it lives, GDAL's messages on this thread are said to concern `file` (a name as messages
/// show it): "firepoint-plan: routes.kml: GDAL warning: ...". The innermost one holds.
class GdalMessageSubject {
public:
    explicit GdalMessageSubject(std::string file);
    GdalMessageSubject(const GdalMessageSubject&) = delete;
    GdalMessageSubject& operator=(const GdalMessageSubject&) = delete;
    ~GdalMessageSubject();

private:
    std::string file_;
    const GdalMessageSubject* outer_;
};

/// While it exists, GDAL's messages on the creating thread go to `stream` (standard error):
/// the planner's failure lines, which come as debug messages, and GDAL's own warnings and
/// errors; GDAL's ordinary debug messages only when CPL_DEBUG is set. The planner's lines are
/// also kept, so that the program can say why a route is empty.
///
/// GDAL keeps its handler stack per thread: a thread that plans creates its own instance, and
/// the lines it keeps are that thread's alone.
class GdalMessages {
public:
    /// Whether the planner's lines are also written to the stream as they come, or only kept
    /// for the caller to report in its own words.
    enum class PlannerLines { Echo, KeepOnly };

    explicit GdalMessages(std::FILE* stream, PlannerLines plannerLines = PlannerLines::Echo);
    GdalMessages(const GdalMessages&) = delete;
    GdalMessages& operator=(const GdalMessages&) = delete;
    ~GdalMessages();

    /// The planner's failure lines so far, as it wrote them.
    const std::vector<std::string>& plannerFailures() const noexcept { return plannerFailures_; }
    /// Forgets the lines kept so far, so that the next plan starts with none.
    void clearPlannerFailures() noexcept { plannerFailures_.clear(); }

    /// Whether `message` is one of the planner's time-stamped failure lines.
    static bool isPlannerFailure(const char* message);

private:
    static void CPL_STDCALL handle(CPLErr type, CPLErrorNum number, const char* message);

    std::FILE* stream_;
    PlannerLines plannerLines_;
    std::vector<std::string> plannerFailures_;
};

}  // namespace firepoint::tools
