/*
 * Lists for each fire the other fires that are quickest to fly between, nearest first, as indices
 * into the costs. An R-tree over the fires' plane places draws candidates by straight-line
 * distance, and these are then ranked by leg time, so that legs are costed for a few pairs instead
 * of all. The lists need not be mutual: a remote fire can list one that does not list it.
 */
#include "sorties/SortieNeighbours.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <iterator>
#include <utility>

namespace firepoint::tools {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using Point = bg::model::point<double, 2, bg::cs::cartesian>;
using Entry = std::pair<Point, int>;

// Candidates drawn from the places beyond the count kept, so that the legs' own order (a climb,
// a closing point on the far side) can still reorder the nearest few.
constexpr std::size_t kPlaceCandidatesFactor = 2;

// A leg runs from one fire's closing point to the other's first point, so its two directions can
// differ: 40 s out and 60 s back rank as 50. One infinite direction makes the mean infinite.
double meanLeg(const SortieCosts& costs, int a, int b) {
    return 0.5 * (costs.leg(a, b) + costs.leg(b, a));
}

void keepNearest(const SortieCosts& costs, int fire, std::vector<int>& candidates, std::size_t count) {
    std::vector<std::pair<double, int>> ranked;
    ranked.reserve(candidates.size());
    for (const int other : candidates) {
        // The fire is dropped by index, not by distance, so another fire at the same place stays a
        // candidate.
        if (other != fire) ranked.emplace_back(meanLeg(costs, fire, other), other);
    }
    const std::size_t kept = std::min(count, ranked.size());
    // Equal times fall back to the lower index, which keeps the order repeatable. Infinite means
    // sort last but still fill the list when too few others remain.
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end());
    candidates.clear();
    for (std::size_t k = 0; k < kept; ++k) candidates.push_back(ranked[k].second);
}

}  // namespace

std::vector<std::vector<int>> nearestFires(const SortieCosts& costs, std::size_t count) {
    const std::size_t n = costs.fireCount();
    std::vector<std::vector<int>> nearest(n);
    if (n < 2 || count == 0) return nearest;
    // Without exactly one place per fire the tree cannot be built, so every pair is costed.
    if (costs.places.size() != n) {
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<int>& list = nearest[i];
            for (std::size_t j = 0; j < n; ++j) list.push_back(static_cast<int>(j));
            keepNearest(costs, static_cast<int>(i), list, count);
        }
        return nearest;
    }
    std::vector<Entry> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        entries.emplace_back(Point(costs.places[i].east, costs.places[i].north), static_cast<int>(i));
    const bgi::rtree<Entry, bgi::rstar<16>> tree(entries.begin(), entries.end());
    // The extra one makes up for the fire finding itself: a count of 5 draws 11, leaving 10 others
    // to rank, or all n when there are fewer.
    const std::size_t drawn = std::min(n, count * kPlaceCandidatesFactor + 1);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<Entry> found;
        tree.query(bgi::nearest(entries[i].first, static_cast<unsigned>(drawn)), std::back_inserter(found));
        std::vector<int>& list = nearest[i];
        for (const Entry& entry : found) list.push_back(entry.second);
        keepNearest(costs, static_cast<int>(i), list, count);
    }
    return nearest;
}

}  // namespace firepoint::tools
