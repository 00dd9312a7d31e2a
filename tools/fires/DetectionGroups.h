#pragma once

#include <cstddef>
#include <vector>

namespace firepoint::tools {

/// A detection's place on the WGS 84 ellipsoid.
struct DetectionPlace {
    double latitude = 0.0;   ///< degrees, in [-90, 90]
    double longitude = 0.0;  ///< degrees, in [-180, 180]
};

/// The largest distance detections are merged within (metres). Beyond it a fire is no longer a
/// pixel's neighbourhood, and the grid's shortcut (every detection of a cell is within the
/// distance of every other, see `groupDetections`) would need a proof of its own.
inline constexpr double kMaxMergeMetres = 100000.0;

/// Groups detections by single linkage on the ellipsoid: two detections whose geodesic distance
/// is less than `metres` (in (0, kMaxMergeMetres]) are in one group, and so, link by link, are
/// chains of them. Distances are GeographicLib's geodesics, exact to the nanometre; the grid that
/// finds the candidates is in earth-centred coordinates, so the poles and the antimeridian are
/// places like any other. Each group lists its detections' indices in ascending order; the groups
/// come in the order of their first detection. `threads` (at least 1) share the search.
///
/// Cost: near-linear in the detections for lists as satellites give them. Two cells are compared
/// by the boxes their detections span first, so that two dense clumps just farther apart than
/// `metres` cost no pair of their detections; only detections spread so that neighbouring cells'
/// boxes come within the distance while none of their pairs do cost the product of their
/// numbers in distance checks (each a few nanoseconds, a geodesic only within 0.01 % of it).
/// Throws `std::invalid_argument` for a distance outside its range.
std::vector<std::vector<std::size_t>> groupDetections(const std::vector<DetectionPlace>& places, double metres,
                                                      unsigned threads);

}  // namespace firepoint::tools
