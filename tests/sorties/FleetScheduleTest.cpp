// A fleet's schedule against the best of every assignment of sorties to aircraft, and the times
// it gives each sortie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "sorties/FleetSchedule.h"

namespace firepoint::tools {
namespace {

std::vector<FleetSortie> randomSorties(unsigned seed, std::size_t count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> flight(600.0, 2400.0);
    std::uniform_real_distribution<double> share(0.1, 0.9);
    std::uniform_real_distribution<double> priority(0.0, 50.0);
    std::vector<FleetSortie> sorties(count);
    for (FleetSortie& sortie : sorties) {
        sortie.flightSeconds = flight(random);
        const int fires = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < fires; ++f) {
            sortie.firstPhotoSeconds.push_back(share(random) * sortie.flightSeconds);
            sortie.priorities.push_back(priority(random));
        }
        std::sort(sortie.firstPhotoSeconds.begin(), sortie.firstPhotoSeconds.end());
    }
    return sorties;
}

// The objective of a schedule, as its settings ask.
double objectiveOf(const FleetPlan& plan, const FleetSettings& settings) {
    return settings.byPriority ? plan.weightedPhotoSeconds : plan.lastPhotoSeconds;
}

// Every assignment of the sorties to the aircraft, each aircraft's sorties in every order.
double bestOfAll(const std::vector<FleetSortie>& sorties, const FleetSettings& settings) {
    double best = 1e300;
    std::vector<std::size_t> owner(sorties.size(), 0);
    for (;;) {
        std::vector<std::vector<std::size_t>> flights(settings.aircraft);
        for (std::size_t s = 0; s < sorties.size(); ++s) flights[owner[s]].push_back(s);
        // Every order of every aircraft: the product of permutations, tried aircraft by aircraft.
        std::vector<std::vector<std::size_t>> ordered = flights;
        for (auto& own : ordered) std::sort(own.begin(), own.end());
        std::size_t a = 0;
        for (;;) {
            best = std::min(best, objectiveOf(timeFleet(sorties, ordered, settings.turnaroundSeconds), settings));
            for (a = 0; a < ordered.size(); ++a) {
                if (std::next_permutation(ordered[a].begin(), ordered[a].end())) break;
            }
            if (a == ordered.size()) break;
        }
        std::size_t k = 0;
        while (k < owner.size() && ++owner[k] == settings.aircraft) owner[k++] = 0;
        if (k == owner.size()) break;
    }
    return best;
}

TEST(FleetSchedule, WithinOnePercentOfTheBestOfEveryAssignmentAndOrder) {
    double worst = 0.0;
    int cases = 0;
    for (const bool byPriority : {false, true}) {
        for (const std::size_t aircraft : {1u, 2u, 3u}) {
            for (unsigned seed = 1; seed <= 6; ++seed) {
                const std::vector<FleetSortie> sorties = randomSorties(seed * 31 + aircraft, 6);
                const FleetSettings settings{aircraft, 600.0, byPriority};
                SCOPED_TRACE(std::string(byPriority ? "by priority" : "by the last photograph") + ", " +
                             std::to_string(aircraft) + " aircraft, seed " + std::to_string(seed));
                const double planned = objectiveOf(scheduleFleet(sorties, settings), settings);
                const double best = bestOfAll(sorties, settings);
                EXPECT_GE(planned, best - 1e-6);
                EXPECT_LE(planned, best * 1.01);
                worst = std::max(worst, planned / best - 1.0);
                ++cases;
            }
        }
    }
    std::printf("%d fleets of 6 sorties: worst %.3f %% over the best schedule\n", cases, 100.0 * worst);
}

// Each aircraft flies its sorties one after another with the turnaround between, every sortie
// exactly once, and a second aircraft halves what one flies alone.
TEST(FleetSchedule, EachAircraftFliesItsSortiesInTurnWithTheTurnaroundBetween) {
    const std::vector<FleetSortie> sorties = randomSorties(7, 40);
    const FleetSettings one{1, 900.0, false};
    const FleetPlan alone = scheduleFleet(sorties, one);
    double flown = 0.0;
    for (const FleetSortie& sortie : sorties) flown += sortie.flightSeconds + 900.0;
    EXPECT_NEAR(alone.lastLandingSeconds, flown - 900.0, 1e-6);

    for (const std::size_t aircraft : {2u, 3u, 5u}) {
        SCOPED_TRACE(std::to_string(aircraft) + " aircraft");
        const FleetPlan plan = scheduleFleet(sorties, FleetSettings{aircraft, 900.0, false});
        ASSERT_EQ(plan.flights.size(), aircraft);
        std::vector<int> seen(sorties.size(), 0);
        for (std::size_t a = 0; a < aircraft; ++a) {
            double free = 0.0;
            for (std::size_t turn = 0; turn < plan.flights[a].size(); ++turn) {
                const std::size_t s = plan.flights[a][turn];
                ++seen[s];
                const FlightSlot& slot = plan.slots[s];
                EXPECT_EQ(slot.aircraft, a);
                EXPECT_EQ(slot.turn, turn);
                EXPECT_NEAR(slot.takeOffSeconds, free, 1e-6);
                EXPECT_NEAR(slot.landingSeconds - slot.takeOffSeconds, sorties[s].flightSeconds, 1e-6);
                free = slot.landingSeconds + 900.0;
            }
        }
        for (const int count : seen) EXPECT_EQ(count, 1);
        // Never worse than the aircraft's share of the whole flight plus one sortie.
        EXPECT_LE(plan.lastPhotoSeconds, flown / static_cast<double>(aircraft) + 2400.0 + 900.0);
        EXPECT_LT(plan.lastPhotoSeconds, alone.lastPhotoSeconds / static_cast<double>(aircraft) * 1.25);
    }
}

TEST(FleetSchedule, ByPriorityTheMostUrgentFiresAreFlownFirst) {
    // Four equal sorties, one aircraft: the one whose fire weighs most flies first, the
    // unweighted one last.
    std::vector<FleetSortie> sorties(4);
    const double weights[] = {1.0, 0.0, 100.0, 10.0};
    for (std::size_t s = 0; s < 4; ++s) sorties[s] = FleetSortie{1200.0, {400.0}, {weights[s]}};
    const FleetPlan plan = scheduleFleet(sorties, FleetSettings{1, 600.0, true});
    EXPECT_EQ(plan.flights.front(), (std::vector<std::size_t>{2, 3, 0, 1}));
    EXPECT_NEAR(plan.weightedPhotoSeconds, 100.0 * 400.0 + 10.0 * 2200.0 + 1.0 * 4000.0, 1e-6);
}

}  // namespace
}  // namespace firepoint::tools
