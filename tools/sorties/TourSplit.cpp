#include "sorties/TourSplit.h"

#include <cstddef>
#include <limits>
#include <stdexcept>

namespace firepoint::tools {

std::vector<Sortie> splitTour(const SortieCosts& costs, const std::vector<int>& tour, double limitSeconds) {
    const std::size_t n = tour.size();
    constexpr double kNone = std::numeric_limits<double>::infinity();
    // best[j]: least seconds of the tour's first j fires flown as whole sorties; cut[j]: where
    // the last of those sorties starts.
    std::vector<double> best(n + 1, kNone);
    std::vector<std::size_t> cut(n + 1, 0);
    best[0] = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (best[i] == kNone) continue;
        // Seconds from take-off to leaving the last fire so far: it only grows, so once it alone
        // is over the limit no longer sortie from i fits either.
        double flown = 0.0;
        int at = kBase;
        for (std::size_t j = i; j < n; ++j) {
            const int fire = tour[j];
            flown += costs.leg(at, fire) + costs.work[static_cast<std::size_t>(fire)];
            at = fire;
            if (flown > limitSeconds + kLimitSlackSeconds) break;
            const double sortie = flown + costs.leg(fire, kBase);
            if (sortie > limitSeconds + kLimitSlackSeconds) continue;
            if (best[i] + sortie < best[j + 1]) {
                best[j + 1] = best[i] + sortie;
                cut[j + 1] = i;
            }
        }
    }
    if (best[n] == kNone) throw std::invalid_argument("a fire of the tour does not fit a sortie alone");

    std::vector<Sortie> sorties;
    for (std::size_t end = n; end > 0; end = cut[end]) {
        sorties.emplace(sorties.begin(), tour.begin() + static_cast<std::ptrdiff_t>(cut[end]),
                        tour.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return sorties;
}

}  // namespace firepoint::tools
