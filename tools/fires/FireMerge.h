#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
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

/// What merging keeps of a detection while the whole list is in hand: its record without the
/// list's attributes (some hundred bytes, where the attributes take kilobytes; the placing
/// detections' are read again), and the two values merging reads of them.
struct Detection {
    FireRecord fire;
    std::optional<double> frp;
    /// As `acquisitionTime` gives it.
    std::optional<std::string> acquired;
};

/// The columns merging reads from a list and the columns its fires gain, named apart from the
/// list's own.
class FireMergeColumns {
public:
    /// `columns`: the list's.
    explicit FireMergeColumns(const std::vector<FireColumn>& columns);

    /// Where the list's merged fires stand, the columns they gain and what to say of their names.
    const FireMerging& shape() const noexcept { return shape_; }

    /// `fire` as merging keeps it: the values it reads taken, the attributes dropped.
    Detection detectionOf(FireRecord fire) const;

    /// The gained columns' values of a fire of `group`, in `shape().addedColumns`' order.
    std::vector<std::pair<std::string, vek::qor::qnt::Property>> gainedValues(
        const std::vector<const Detection*>& group) const;

private:
    const FireColumn* frp_ = nullptr;
    const FireColumn* date_ = nullptr;
    const FireColumn* time_ = nullptr;
    std::string detections_, firstAcquired_, lastAcquired_, greatestFrp_, memberRows_;
    FireMerging shape_;
};

/// A merged fire's member rows as its attribute and the indexes write them: "3;4;17".
std::string memberRowsText(const std::vector<std::size_t>& rows);

/// Merges detections closer than `metres` to each other, by single linkage on the ellipsoid
/// (`groupDetections`), into fires, in the order of their first detection. A fire of several
/// detections is placed by `FirePlacing` (its height that detection's; a centroid's the mean
/// where every detection has one) and keeps the id and row of its placing detection (the
/// first, for a centroid), whose attributes the caller puts before the gained ones. Every fire's
/// `attributes` are the values of `FireMerging::addedColumns`: the number of detections, the
/// first and last acquisition time where the list has dates (UTC, see `acquisitionTime`), the
/// greatest frp where it has that column, and the member rows. A detection without a usable
/// position is a fire of its own, merged with none. `threads` share the work. Throws
/// `std::invalid_argument` for a distance outside (0, kMaxMergeMetres].
std::vector<FireRecord> mergeDetections(std::vector<Detection> detections, const FireMergeColumns& columns,
                                        double metres, unsigned threads, FireMerging& merging);

}  // namespace firepoint::tools
