/*
 * Sweeps once round the base, handing out whole sorties by index, so each index lands in exactly
 * one region and the sorties themselves stay unchanged.
 */
#include "sorties/SortieRegions.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace firepoint::tools {

std::vector<std::vector<std::size_t>> sortieRegions(const SortieCosts& costs, const std::vector<Sortie>& sorties,
                                                    std::size_t regionFires, double shift) {
    std::size_t fires = 0;
    for (const Sortie& sortie : sorties) fires += sortie.size();
    std::vector<std::size_t> order(sorties.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A zero `regionFires` needs its own test, as it passes the one before and would divide by
    // zero below.
    if (costs.places.size() != costs.fireCount() || fires < 2 * regionFires || regionFires == 0) return {order};

    std::vector<std::tuple<double, double, std::size_t>> directions;
    for (std::size_t s = 0; s < sorties.size(); ++s) {
        double east = 0.0;
        double north = 0.0;
        for (const int fire : sorties[s]) {
            east += costs.places[static_cast<std::size_t>(fire)].east;
            north += costs.places[static_cast<std::size_t>(fire)].north;
        }
        // An empty sortie counts as one fire, which avoids 0/0 and gives it direction and distance
        // 0.
        const double count = static_cast<double>(std::max<std::size_t>(sorties[s].size(), 1));
        // The sum points the same way as the mean, so only the distance is divided; the index
        // settles ties.
        directions.emplace_back(std::atan2(north, east), std::hypot(east, north) / count, s);
    }
    std::sort(directions.begin(), directions.end());

    // The first region starts where `shift` of a region's fires lie before it; the sorties before
    // close the last region, round the circle.
    const auto skipped = static_cast<std::size_t>(std::clamp(shift, 0.0, 1.0) * static_cast<double>(regionFires));
    std::size_t start = 0;
    for (std::size_t counted = 0; start < directions.size() && counted < skipped; ++start) {
        counted += sorties[std::get<2>(directions[start])].size();
    }
    // Rounded to the nearest count: 250 fires at 100 per region give (250 + 50) / 100 = 3 regions
    // of about 83.3.
    const std::size_t regionCount = std::max<std::size_t>(1, (fires + regionFires / 2) / regionFires);
    const double perRegion = static_cast<double>(fires) / static_cast<double>(regionCount);
    std::vector<std::vector<std::size_t>> regions(1);
    std::size_t inRegion = 0;
    for (std::size_t k = 0; k < directions.size(); ++k) {
        const std::size_t s = std::get<2>(directions[(start + k) % directions.size()]);
        // Tested before adding, so a region may overshoot by part of a sortie: at 83.3, one
        // holding 80 still takes a sortie of 10. The last region takes whatever remains.
        if (static_cast<double>(inRegion) >= perRegion && regions.size() < regionCount) {
            regions.emplace_back();
            inRegion = 0;
        }
        regions.back().push_back(s);
        inRegion += sorties[s].size();
    }
    return regions;
}

}  // namespace firepoint::tools
