#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fires/FireList.h"

namespace firepoint::tools {

/// The list columns merging reads, found by name in any letter case: a detection's fire
/// radiative power and its acquisition date and time, as satellite fire services name them.
inline constexpr const char* kFrpColumnName = "frp";
inline constexpr const char* kAcquisitionDateColumnName = "acq_date";
inline constexpr const char* kAcquisitionTimeColumnName = "acq_time";

/// Where a merged fire stands.
enum class FirePlacing {
    /// At its detection with the greatest fire radiative power: the hottest pixel, where a crew
    /// would look first. Chosen when the list has an `frp` column of numbers.
    GreatestFrp,
    /// At the centroid of its detections on the ellipsoid. Chosen when the list has none.
    Centroid,
};

/// What merging a list did, to be said once.
struct FireMerging {
    FirePlacing placing = FirePlacing::Centroid;
    std::size_t detections = 0;
    std::size_t fires = 0;
    /// The columns every fire gains, after the list's own.
    std::vector<FireColumn> addedColumns;
    /// A list column whose name a gained column would take; the gained one is named otherwise.
    std::vector<std::string> notes;
};

/// A merged fire's member rows as its attribute and the indexes write them: "3;4;17".
std::string memberRowsText(const std::vector<std::size_t>& rows);

/// Merges detections closer than `metres` to each other, by single linkage on the ellipsoid
/// (`groupDetections`), into fires, in the order of their first detection. A fire of several
/// detections is placed by `FirePlacing` (its height that detection's; a centroid's the mean
/// where every detection has one) and keeps the id and attributes of its placing detection (the
/// first, for a centroid). Every fire gains the columns of `FireMerging::addedColumns`: the
/// number of detections, the first and last acquisition time where the list has dates (UTC, see
/// `acquisitionTime`), the greatest frp where it has that column, and the member rows. A
/// detection without a usable position is a fire of its own, merged with none. `columns` are the
/// list's; `threads` share the search. Throws `std::invalid_argument` for a distance outside
/// (0, kMaxMergeMetres].
std::vector<FireRecord> mergeDetections(std::vector<FireRecord> detections, const std::vector<FireColumn>& columns,
                                        double metres, unsigned threads, FireMerging& merging);

}  // namespace firepoint::tools
