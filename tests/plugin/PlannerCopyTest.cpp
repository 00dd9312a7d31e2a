// Copies of the fire-point planner behave as the host's planners do: the context is copied and
// the working state shared, never duplicated.

#include "PlannerTestSupport.h"

namespace firepoint_test {
namespace {

TEST(PlannerCopyTest, CopyCarriesTheContextAndSharesTheState) {
    int hostContext = 0;
    FirepointPlanner original;
    original.context = &hostContext;

    const FirepointPlanner copy(original);
    EXPECT_EQ(copy.context, &hostContext);
    EXPECT_EQ(copy.state, original.state);
    EXPECT_EQ(original.state.use_count(), 2);
}

TEST(PlannerCopyTest, AssignmentTakesTheOthersStateAndReleasesItsOwn) {
    int hostContext = 0;
    FirepointPlanner source;
    source.context = &hostContext;
    FirepointPlanner target;
    const std::weak_ptr<vek::qor::msn::PlannerState> targetsOwn = target.state;

    target = source;
    EXPECT_EQ(target.context, &hostContext);
    EXPECT_EQ(target.state, source.state);
    EXPECT_TRUE(targetsOwn.expired());

    FirepointPlanner& alias = target;
    target = alias;
    EXPECT_EQ(target.state, source.state) << "assigning a planner to itself keeps its state";
    EXPECT_EQ(source.state.use_count(), 2);
}

}  // namespace
}  // namespace firepoint_test
