// Plans on separate planners at the same time share nothing mutable: the failure lines' time
// stamps and the geodesy among them. Run under ThreadSanitizer, this is the race detector's
// test; in the other builds it checks that every thread gets its own lines.

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "PlannerTestSupport.h"

namespace firepoint_test {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 25;

struct ThreadOutcome {
    std::vector<ErrorLine> lines;
    std::vector<std::size_t> routeSizes;
};

void planOnThisThread(ThreadOutcome& outcome) {
    TestPlanner planner;
    GeoSpheroid& spheroid = planner.state->spheroid;
    const Coordinate fire = spheroid.fromGeographic(2.35, 48.86, 35.0);
    Plan plan = makePlan(spheroid.getDestination(fire, 2000.0, 180.0, 0.0),
                         spheroid.getDestination(fire, 2000.0, 0.0, 0.0));
    planner.setResult(plan);
    Target good = makeFireTarget(fire);
    Target bad = makeFireTarget(fire);
    bad.properties()[CPLString("rectWidth")] = "wide";

    ErrorLineCapture capture;  // GDAL keeps its handlers per thread
    for (int round = 0; round < kRounds; ++round) {
        outcome.routeSizes.push_back(planner.planNormalRoute(bad, failIfCalled()).size());
        outcome.routeSizes.push_back(planner.planNormalRoute(good, failIfCalled()).size());
    }
    outcome.lines = capture.lines();
}

TEST(ConcurrentPlanningTest, FailureLinesFromSeveralThreadsAtOnce) {
    std::vector<ThreadOutcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (ThreadOutcome& outcome : outcomes)
        threads.emplace_back(planOnThisThread, std::ref(outcome));
    for (std::thread& thread : threads) thread.join();

    const std::regex failureLine(std::string("^") + kStampPattern + R"( \[Failure\] -> .+ in )" +
                                 kHookName + "$");
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        const ThreadOutcome& outcome = outcomes[t];
        ASSERT_EQ(outcome.routeSizes.size(), 2u * kRounds);
        for (std::size_t i = 0; i < outcome.routeSizes.size(); ++i) {
            EXPECT_EQ(outcome.routeSizes[i], i % 2 == 0 ? 0u : 11u);
        }
        ASSERT_EQ(outcome.lines.size(), static_cast<std::size_t>(kRounds));
        for (const ErrorLine& line : outcome.lines) {
            EXPECT_EQ(line.errorClass, CE_Debug);
            EXPECT_TRUE(std::regex_match(line.message, failureLine)) << line.message;
        }
    }
}

}  // namespace
}  // namespace firepoint_test
