// Sorties against the optimum found by trying every grouping and order, and against the
// nearest-neighbour plan a crew would fly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ExactSorties.h"
#include "SortieLists.h"
#include "sorties/SortiePlanner.h"
#include "sorties/TourSplit.h"

namespace firepoint::tools {
namespace {

using testing::scatteredFires;

// Every fire either in exactly one sortie or left out, every sortie within the limit, and the
// plan's total the sum of its sorties.
void expectSound(const SortieCosts& costs, const SortiePlan& plan, double limit) {
    std::vector<int> seen(costs.fireCount(), 0);
    for (const Sortie& sortie : plan.sorties) {
        EXPECT_FALSE(sortie.empty());
        EXPECT_LE(costs.sortieSeconds(sortie), limit + kLimitSlackSeconds);
        for (const int fire : sortie) ++seen[static_cast<std::size_t>(fire)];
    }
    for (const int fire : plan.leftOut) {
        EXPECT_GT(costs.aloneSeconds(fire), limit);
        ++seen[static_cast<std::size_t>(fire)];
    }
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << "fire " << i;
    EXPECT_NEAR(plan.totalSeconds, totalSeconds(costs, plan.sorties), 1e-6);
}

std::string describe(const SortiePlan& plan) {
    std::string text;
    for (const Sortie& sortie : plan.sorties) {
        text += "(";
        for (const int fire : sortie) text += (text.back() == '(' ? "" : " ") + std::to_string(fire);
        text += ")";
    }
    return text;
}

TEST(SortiePlanner, WithinOnePercentOfTheOptimumOnInstancesSolvedExactly) {
    double worst = 0.0;
    double sum = 0.0;
    // A tenth of the default search, which the benchmark measures.
    SortieSearchSettings settings;
    settings.threads = 4;
    settings.effort = 0.1;
    const std::vector<testing::ExactComparison> comparisons = testing::compareOnExactInstances(settings);
    for (const testing::ExactComparison& c : comparisons) {
        SCOPED_TRACE(c.what);
        expectSound(c.costs, c.planned, c.limitSeconds);
        expectSound(c.costs, c.exact, c.limitSeconds);
        EXPECT_GE(c.gap(), -1e-9) << "better than the optimum: the exact search missed a plan";
        EXPECT_LE(c.gap(), 0.01) << c.planned.totalSeconds << " s in " << describe(c.planned)
                                 << " against the optimum's " << c.exact.totalSeconds << " s in " << describe(c.exact);
        worst = std::max(worst, c.gap());
        sum += c.gap();
    }
    std::printf("%zu instances of 2 to 9 fires solved exactly: mean gap %.4f %%, worst %.4f %%\n", comparisons.size(),
                100.0 * sum / static_cast<double>(comparisons.size()), 100.0 * worst);
}

TEST(SortiePlanner, FiresNoSortieCanFlyAreLeftOutAndTheOthersPlanned) {
    SortieCosts costs = scatteredFires(5, 6, 10000.0, 300.0);
    // Fire 2 far out and fire 4 with a long hold: each alone over the limit.
    costs.outbound[2] += 5000.0;
    costs.work[4] += 5000.0;
    const double limit = 3000.0;
    const SortiePlan plan = planSorties(costs, limit);
    expectSound(costs, plan, limit);
    EXPECT_EQ(plan.leftOut, (std::vector<int>{2, 4}));

    const SortiePlan none = planSorties(costs, 10.0);
    EXPECT_TRUE(none.sorties.empty());
    EXPECT_EQ(none.leftOut.size(), costs.fireCount());
    EXPECT_EQ(none.totalSeconds, 0.0);
}

TEST(SortiePlanner, TheFlightsDirectionFollowsTheCheaperWay) {
    // Three fires on a line; the legs outwards are cheap, those back expensive, so the one
    // sortie flies them in the cheap order whatever the tour's heuristics did.
    SortieCosts costs;
    costs.outbound = {100.0, 200.0, 300.0};
    costs.inbound = {100.0, 200.0, 300.0};
    costs.work = {10.0, 10.0, 10.0};
    costs.between = {0.0,   50.0,  100.0,  //
                     500.0, 0.0,   50.0,   //
                     900.0, 500.0, 0.0};
    const SortiePlan plan = planSorties(costs, 1000.0);
    ASSERT_EQ(plan.sorties.size(), 1u);
    EXPECT_EQ(plan.sorties.front(), (Sortie{0, 1, 2}));
    EXPECT_DOUBLE_EQ(plan.totalSeconds, 100.0 + 50.0 + 50.0 + 300.0 + 30.0);
}

TEST(TourSplit, CutsWhereTheSumIsLeastNotWhereTheBatteryRunsOut) {
    // Along the tour 0 1 2 3: filling each sortie as far as it goes takes {0 1 2} {3} (1660 s);
    // the best cut is {0 1} {2 3} (1000 s), since fires 2 and 3 lie together far out.
    SortieCosts costs;
    costs.outbound = {100.0, 100.0, 400.0, 400.0};
    costs.inbound = {100.0, 100.0, 400.0, 400.0};
    costs.work = {0.0, 0.0, 0.0, 0.0};
    costs.between = {0.0,   10.0,  350.0, 350.0,  //
                     10.0,  0.0,   350.0, 350.0,  //
                     350.0, 350.0, 0.0,   10.0,   //
                     350.0, 350.0, 10.0,  0.0};
    const std::vector<Sortie> sorties = splitTour(costs, {0, 1, 2, 3}, 860.0);
    EXPECT_EQ(sorties, (std::vector<Sortie>{{0, 1}, {2, 3}}));
    EXPECT_DOUBLE_EQ(totalSeconds(costs, sorties), 210.0 + 810.0);
}

// Every shape of list, with both batteries: every fire flown once or left out because no sortie
// reaches it, every sortie within the battery, shorter than the crew's nearest-neighbour plan.
TEST(SortiePlanner, EveryListShapeIsPlannedSoundlyAndBeatsTheNearestNeighbourPlan) {
    for (const testing::ListKind& kind : testing::everyListKind()) {
        const testing::SortieList list = testing::sortieList(kind.shape, 120, kind.longEndurance, 11);
        SCOPED_TRACE(list.what);
        SortieSearchSettings quick;
        quick.threads = 4;
        quick.effort = 0.1;
        const SortiePlan plan = planSorties(list.costs, list.limitSeconds, quick);
        expectSound(list.costs, plan, list.limitSeconds);
        const SortiePlan nearest = nearestNeighbourSorties(list.costs, list.limitSeconds);
        EXPECT_EQ(plan.leftOut, nearest.leftOut);
        if (!plan.sorties.empty()) {
            EXPECT_LT(plan.totalSeconds, nearest.totalSeconds);
        }
    }
}

// Enough fires for several regions searched at once: the same sorties on two threads and on
// four, and the progress told in rising shares up to the whole.
TEST(SortiePlanner, RegionsSearchedOnManyThreadsGiveTheSortiesOfOne) {
    const testing::SortieList list = testing::sortieList(testing::ListShape::Line, 450, false, 3);
    SortieSearchSettings one;
    one.threads = 2;
    one.effort = 0.05;
    std::vector<double> told;
    one.progress = [&told](double share) { told.push_back(share); };
    const SortiePlan alone = planSorties(list.costs, list.limitSeconds, one);
    expectSound(list.costs, alone, list.limitSeconds);
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.front(), 0.0);
    EXPECT_DOUBLE_EQ(told.back(), 1.0);

    SortieSearchSettings four = one;
    four.threads = 4;
    four.progress = nullptr;
    const SortiePlan together = planSorties(list.costs, list.limitSeconds, four);
    EXPECT_EQ(together.sorties, alone.sorties);
    EXPECT_DOUBLE_EQ(together.totalSeconds, alone.totalSeconds);
}

TEST(SortiePlanner, BeatsTheNearestNeighbourPlanOnManyFires) {
    const SortieCosts costs = scatteredFires(2026, 200, 40000.0, 180.0);
    const double limit = 3 * 3600.0 * 0.8;
    SortieSearchSettings settings;
    settings.threads = 4;
    settings.effort = 0.3;
    const SortiePlan plan = planSorties(costs, limit, settings);
    const SortiePlan nearest = nearestNeighbourSorties(costs, limit);
    expectSound(costs, plan, limit);
    expectSound(costs, nearest, limit);
    EXPECT_LT(plan.totalSeconds, nearest.totalSeconds);
    std::printf("200 fires: %zu sorties, %.0f s; nearest neighbour %zu sorties, %.0f s (%.1f %% saved)\n",
                plan.sorties.size(), plan.totalSeconds, nearest.sorties.size(), nearest.totalSeconds,
                100.0 * (1.0 - plan.totalSeconds / nearest.totalSeconds));
}

}  // namespace
}  // namespace firepoint::tools
