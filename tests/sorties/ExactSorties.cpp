/*
 * Measures the sortie planner against a brute-force optimum on instances small enough to solve.
 * The exact solver works on bit sets of fires: a depth-first search fills two tables, the least
 * seconds of each set and the order that reaches them, and a second pass joins those sets into the
 * cheapest partition. The comparison builds costs from fixed seeds, hands the same costs and limit
 * to the planner and the solver, and keeps both plans beside the costs so that a caller can check
 * either.
 */
#include "ExactSorties.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "SortieLists.h"
#include "sorties/SortiePlanner.h"

namespace firepoint::tools::testing {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Every ordered sequence that starts with `flown` (its set `used`, `seconds` to leaving its last
// fire `at`), each fitting one recorded with its set.
void flyEveryOrder(const SortieCosts& costs, const std::vector<int>& fires, double limit, std::uint32_t used, int at,
                   double seconds, Sortie& flown, std::vector<double>& bestOfSet, std::vector<Sortie>& orderOfSet) {
    for (std::size_t k = 0; k < fires.size(); ++k) {
        // Bit k stands for `fires[k]`, the position in this list, which differs from the fire's
        // number in `costs` once a fire has been left out.
        if (used & (1u << k)) continue;
        const int fire = fires[k];
        const double reached = seconds + costs.leg(at, fire) + costs.work[static_cast<std::size_t>(fire)];
        // The way home is not counted yet, and further legs and work only add to `reached`, so
        // with costs of zero or more no longer sequence could fit either.
        if (reached > limit) continue;
        const std::uint32_t set = used | (1u << k);
        const double sortie = reached + costs.leg(fire, kBase);
        flown.push_back(fire);
        // A sequence that cannot get home in time is not recorded but is still extended below,
        // since a later fire may have a shorter way home. On equal times the order found first
        // stays.
        if (sortie <= limit && sortie < bestOfSet[set]) {
            bestOfSet[set] = sortie;
            orderOfSet[set] = flown;
        }
        flyEveryOrder(costs, fires, limit, set, fire, reached, flown, bestOfSet, orderOfSet);
        flown.pop_back();
    }
}

}  // namespace

SortiePlan exactSorties(const SortieCosts& costs, double limitSeconds) {
    // The slack goes in once, so that leaving fires out and the search judge by the same bound.
    const double limit = limitSeconds + kLimitSlackSeconds;
    SortiePlan plan;
    std::vector<int> fires;
    for (std::size_t i = 0; i < costs.fireCount(); ++i) {
        (costs.aloneSeconds(static_cast<int>(i)) <= limit ? fires : plan.leftOut).push_back(static_cast<int>(i));
    }
    // The tables stay small, 4096 entries for 12 fires, but the ordered sequences grow
    // factorially: about 1.3 billion for 12 when the limit prunes none.
    if (fires.size() > 12) throw std::invalid_argument("too many fires to try every grouping and order");
    // Three fires give 0b111, hence tables of 8 entries indexed by set. With no fires this is 0,
    // the loops below do nothing and the total is 0.
    const std::uint32_t all = (1u << fires.size()) - 1;
    std::vector<double> bestOfSet(all + 1, kInfinity);
    std::vector<Sortie> orderOfSet(all + 1);
    Sortie flown;
    flyEveryOrder(costs, fires, limit, 0, kBase, 0.0, flown, bestOfSet, orderOfSet);

    // best[set]: the least seconds of the fires of `set` as whole sorties; the sortie holding
    // the set's lowest fire is tried in every way, so each partition is met once.
    std::vector<double> best(all + 1, kInfinity);
    std::vector<std::uint32_t> firstPart(all + 1, 0);
    best[0] = 0.0;
    // Rising order matters: `set ^ part` is a smaller number than `set`, so its best time is
    // already final when it is read.
    for (std::uint32_t set = 1; set <= all; ++set) {
        // Isolates the lowest bit: 0b0110 gives 0b0010.
        const std::uint32_t lowest = set & (~set + 1);
        // Steps down through the non-empty subsets: 0b101, 0b100, 0b001. Of these 0b100 is
        // skipped, as it lacks the lowest fire.
        for (std::uint32_t part = set; part != 0; part = (part - 1) & set) {
            if (!(part & lowest) || bestOfSet[part] == kInfinity) continue;
            const double seconds = bestOfSet[part] + best[set ^ part];
            if (seconds < best[set]) {
                best[set] = seconds;
                firstPart[set] = part;
            }
        }
    }
    // Peels off the chosen sortie and goes on with the rest. It ends because each `firstPart`
    // holds at least the set's lowest fire, which requires every fire kept above to have its own
    // sortie recorded.
    for (std::uint32_t set = all; set != 0; set ^= firstPart[set]) plan.sorties.push_back(orderOfSet[firstPart[set]]);
    plan.totalSeconds = best[all];
    return plan;
}

SortieCosts scatteredFires(unsigned seed, int fires, double sideMetres, double workSeconds, double cruise) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> across(-sideMetres / 2.0, sideMetres / 2.0);
    std::uniform_real_distribution<double> side(0.0, 2.0 * 3.14159265358979);
    struct Place {
        double x, y;
    };
    const auto offset = [](Place centre, double angle, double metres) {
        return Place{centre.x + metres * std::cos(angle), centre.y + metres * std::sin(angle)};
    };
    const auto seconds = [cruise](Place a, Place b) { return std::hypot(a.x - b.x, a.y - b.y) / cruise; };
    // Climbing to and coming down from the route's height at 2.5 and 1.5 m/s, 150 m up.
    constexpr double kTakeOffSeconds = 150.0 / 2.5;
    constexpr double kLandingSeconds = 150.0 / 1.5;

    std::vector<Place> entries;
    std::vector<Place> closings;
    SortieCosts costs;
    for (int i = 0; i < fires; ++i) {
        // Braces fix the order of the two draws, x before y; as arguments of a call their order
        // would be open and a seed could give different places.
        const Place centre{across(random), across(random)};
        entries.push_back(offset(centre, side(random), 110.0));
        closings.push_back(offset(centre, side(random), 60.0));
        costs.work.push_back(workSeconds);
    }
    const Place base{0.0, 0.0};
    const auto n = static_cast<std::size_t>(fires);
    // Stored by rows: the leg from fire i to fire j is at i * n + j, so with three fires the leg
    // from 2 to 0 is at 6. Climb and landing are left out here because they occur once a sortie.
    costs.between.assign(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        costs.outbound.push_back(kTakeOffSeconds + seconds(base, entries[i]));
        costs.inbound.push_back(seconds(closings[i], base) + kLandingSeconds);
        for (std::size_t j = 0; j < n; ++j) costs.between[i * n + j] = seconds(closings[i], entries[j]);
    }
    return costs;
}

std::vector<ExactComparison> compareOnExactInstances(const SortieSearchSettings& settings) {
    struct Kind {
        const char* what;
        double sideMetres;
        double workSeconds;
        double limitSeconds;
    };
    // The limits set how many fires fit: three long holds take 3870 s and climb and landing 160 s,
    // leaving 770 s of 4800 s for the legs, while four holds alone take 5160 s.
    const Kind kinds[] = {
        {"long holds, two or three fires a sortie", 12000.0, 1290.0, 4800.0},
        {"short holds, a handful a sortie", 12000.0, 120.0, 2400.0},
        {"wide spread, tight battery", 30000.0, 90.0, 2600.0},
        {"everything fits one sortie", 8000.0, 60.0, 20000.0},
    };
    std::vector<ExactComparison> comparisons;
    for (const Kind& kind : kinds) {
        for (int fires = 2; fires <= 9; ++fires) {
            // The factor 97 exceeds the largest number of fires, so no two pairs of seed and size
            // share a generator seed: seed 1 with 9 fires gives 106, seed 2 with 2 fires 196.
            for (unsigned seed = 1; seed <= 8; ++seed) {
                ExactComparison c;
                c.what = std::string(kind.what) + ", " + std::to_string(fires) + " fires, seed " + std::to_string(seed);
                c.costs =
                    scatteredFires(seed * 97 + static_cast<unsigned>(fires), fires, kind.sideMetres, kind.workSeconds);
                c.limitSeconds = kind.limitSeconds;
                c.planned = planSorties(c.costs, c.limitSeconds, settings);
                c.exact = exactSorties(c.costs, c.limitSeconds);
                comparisons.push_back(std::move(c));
            }
        }
    }
    // Eight fires of every list shape: a list of this size once took three sorties where two
    // suffice.
    for (const ListKind& kind : everyListKind()) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SortieList list = sortieList(kind.shape, 8, kind.longEndurance, seed);
            ExactComparison c;
            c.what = list.what;
            // Only the costs are moved out, so the list's limit can still be read afterwards.
            c.costs = std::move(list.costs);
            c.limitSeconds = list.limitSeconds;
            c.planned = planSorties(c.costs, c.limitSeconds, settings);
            c.exact = exactSorties(c.costs, c.limitSeconds);
            comparisons.push_back(std::move(c));
        }
    }
    return comparisons;
}

}  // namespace firepoint::tools::testing
