// GDAL's messages on the thread that plans: what reaches the stream, what is kept of the
// planner's failure lines, and the reason a message gives for a file.
#include <cpl_conv.h>
#include <cpl_error.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "CapturedStream.h"
#include "ScratchFiles.h"
#include "messages/GdalMessages.h"
#include "messages/GdalReason.h"

namespace firepoint::tools {
namespace {

// The timestamp, the [Failure] mark and the function name around the message matter:
// isPlannerFailure accepts this whole line further down but refuses the bare text "rectWidth is
// not a number".
const char kPlannerLine[] =
    "2026/12/24 21:40:00 [Failure] -> rectWidth is not a number in vek::qor::msn::FirepointPlanner::planNormalRoute";

using firepoint::testing::CapturedStream;

TEST(GdalMessages, LabelsWhatReachesTheStreamAndKeepsThePlannersLines) {
    struct Case {
        GdalMessages::PlannerLines lines;
        const char* debug;  // CPL_DEBUG
        std::string expected;
    };
    const std::string warningAndError =
        "firepoint-plan: GDAL warning: a warning\nfirepoint-plan: GDAL error: an error\n";
    // The planner's line is sent at debug level yet is echoed with CPL_DEBUG at NO, while the
    // ordinary debug line appears only with YES. KeepOnly leaves the planner's line off the stream
    // under both settings.
    const Case cases[] = {
        {GdalMessages::PlannerLines::Echo, "NO",
         std::string("firepoint-plan: planner: ") + kPlannerLine + "\n" + warningAndError},
        {GdalMessages::PlannerLines::KeepOnly, "NO", warningAndError},
        {GdalMessages::PlannerLines::KeepOnly, "YES",
         "firepoint-plan: GDAL debug: its own debug line\n" + warningAndError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debug);
        CPLSetThreadLocalConfigOption("CPL_DEBUG", c.debug);
        CapturedStream stream;
        {
            GdalMessages messages(stream.stream(), c.lines);
            CPLError(CE_Debug, CPLE_AppDefined, "%s", kPlannerLine);
            CPLError(CE_Debug, CPLE_AppDefined, "its own debug line");
            CPLError(CE_Warning, CPLE_AppDefined, "a warning");
            CPLError(CE_Failure, CPLE_AppDefined, "an error");
            // One line is kept out of four messages: the ordinary debug line, the warning and the
            // error do not count. The assertion also guards front(), which needs an element.
            ASSERT_EQ(messages.plannerFailures().size(), 1u);
            EXPECT_NE(messages.plannerFailures().front().find(kPlannerLine), std::string::npos);
            messages.clearPlannerFailures();
            EXPECT_TRUE(messages.plannerFailures().empty());
        }
        // A null value removes this thread's setting, so that the next case and later tests do not
        // inherit it.
        CPLSetThreadLocalConfigOption("CPL_DEBUG", nullptr);
        // Handled on this thread only while the object lives: nothing after it.
        CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
        CPLError(CE_Warning, CPLE_AppDefined, "after");
        EXPECT_EQ(stream.text(), c.expected);
    }
}

// A message while a file is written names the file (as a terminal may show it), innermost first;
// this program's own warnings through GDAL's handlers are not labelled as GDAL's.
TEST(GdalMessages, MessagesNameTheFileTheyConcern) {
    CapturedStream stream;
    {
        GdalMessages messages(stream.stream());
        // Subjects nest by scope: the inner one names the error, and once its block closes the
        // last message is back to routes.kml.
        const GdalMessageSubject outer("routes.kml");
        CPLError(CE_Warning, CPLE_AppDefined, "a warning");
        {
            // The name holds a real escape byte that begins a clear-screen sequence; the stream
            // must show that byte as the four characters \x1b.
            const GdalMessageSubject inner("odd\x1b[2J.gpx");
            CPLError(CE_Failure, CPLE_AppDefined, "an error");
        }
        // Passed as the error number, kOwnGdalMessage turns "GDAL warning:" into plain "warning:",
        // while the file's name still leads.
        CPLError(CE_Warning, kOwnGdalMessage, "its own");
    }
    EXPECT_EQ(stream.text(),
              "firepoint-plan: routes.kml: GDAL warning: a warning\n"
              "firepoint-plan: odd\\x1b[2J.gpx: GDAL error: an error\n"
              "firepoint-plan: routes.kml: warning: its own\n");
}

// GDAL keeps its handlers per thread: another thread's messages are not this one's.
TEST(GdalMessages, EachThreadKeepsItsOwnLines) {
    CapturedStream stream;
    GdalMessages messages(stream.stream(), GdalMessages::PlannerLines::KeepOnly);
    std::thread other([] {
        CapturedStream own;
        GdalMessages theirs(own.stream(), GdalMessages::PlannerLines::KeepOnly);
        CPLError(CE_Debug, CPLE_AppDefined, "%s", kPlannerLine);
        EXPECT_EQ(theirs.plannerFailures().size(), 1u);
    });
    // Joined before the check, so that the other thread's planner line has been sent by then;
    // destroying a joinable thread would also end the program.
    other.join();
    EXPECT_TRUE(messages.plannerFailures().empty());
    EXPECT_FALSE(GdalMessages::isPlannerFailure("rectWidth is not a number"));
    EXPECT_TRUE(GdalMessages::isPlannerFailure(kPlannerLine));
}

TEST(GdalReason, TheMessageWithoutTheFileElseTheSystemsReasonElseTheFallback) {
    const std::filesystem::path scratch = firepoint::testing::makeScratchDirectory("gdal-reason");
    ASSERT_FALSE(scratch.empty());
    const std::string there = (scratch / "there.txt").string();
    firepoint::testing::writeFile(there, "text");
    const std::string missing = (scratch / "missing.tif").string();

    // Keeps the errors off stderr; GDAL still records the last message, which gdalReason depends
    // on here.
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    CPLError(CE_Failure, CPLE_OpenFailed, "%s: not recognized as a supported file format", there.c_str());
    EXPECT_EQ(gdalReason(there, "unknown"), "not recognized as a supported file format");
    CPLError(CE_Failure, CPLE_OpenFailed, "the driver gave up");
    EXPECT_EQ(gdalReason(there, "unknown"), "the driver gave up");
    // Without this, "the driver gave up" would remain the last message and be the reason for both
    // calls below. With none left, the missing file gives the system's reason, and the existing
    // file has none, so its fallback is returned.
    CPLErrorReset();
    EXPECT_EQ(gdalReason(missing, "unknown"), "No such file or directory");
    EXPECT_EQ(gdalReason(there, "not a raster GDAL reads"), "not a raster GDAL reads");
    std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace firepoint::tools
