/*
 * Merges nearby detections into fires and works out the values a merged fire gains.
 * `FireMergeColumns` first settles which list columns are read and what the gained ones are
 * called; `detectionOf` then strips each record down to what merging needs. `mergeDetections`
 * groups the detections that have a position, adds the others as groups of one, and builds the
 * fires in parallel with `fireOf`, which moves the placing detection's record out and puts the
 * gained values in place of its attributes.
 */
#include "fires/FireMerge.h"

#include <GeographicLib/Geocentric.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "common/CaseFolding.h"
#include "fires/AcquisitionTime.h"
#include "fires/DetectionGroups.h"
#include "fires/SharedWork.h"

namespace firepoint::tools {
namespace {

using vek::qor::qnt::Property;
using Kind = vek::qor::qnt::Property::Kind;

constexpr const char* kDetectionsColumn = "detections";
constexpr const char* kFirstAcquiredColumn = "firstAcquired";
constexpr const char* kLastAcquiredColumn = "lastAcquired";
constexpr const char* kGreatestFrpColumn = "greatestFrp";
constexpr const char* kMemberRowsColumn = "memberRows";

// The first match wins. The pointer leads into `columns`, so it holds only while that vector lives
// and does not grow.
const FireColumn* columnNamed(const std::vector<FireColumn>& columns, const char* name) {
    for (const FireColumn& column : columns) {
        if (equalsIgnoringAsciiCase(column.name, name)) return &column;
    }
    return nullptr;
}

// Null both for a column the list lacks and for a fire whose value was null and so left out of its
// attributes.
const Property* valueOf(const FireRecord& fire, const FireColumn* column) {
    if (column == nullptr) return nullptr;
    for (const auto& [name, value] : fire.attributes) {
        if (name == column->name) return &value;
    }
    return nullptr;
}

bool numeric(Kind kind) {
    return kind == Kind::Integer || kind == Kind::Integer64 || kind == Kind::Real;
}

// Tries `wanted`, then `wanted_2`, `wanted_3` and so on until no list column has the name in any
// letter case. A list with its own "Detections" gets "detections_2" and a note that quotes the
// list's spelling.
std::string freeName(const std::vector<FireColumn>& columns, const char* wanted, FireMerging& merging) {
    std::string name = wanted;
    for (int suffix = 2; columnNamed(columns, name.c_str()) != nullptr; ++suffix) {
        name = std::string(wanted) + "_" + std::to_string(suffix);
    }
    if (name != wanted) {
        merging.notes.push_back("the list's own column \"" + columnNamed(columns, wanted)->name +
                                "\" keeps its name; the merged fires' \"" + wanted + "\" is written as \"" + name +
                                "\"");
    }
    return name;
}

// Latitude and longitude of the mean of the detections' earth-centred positions: the middle
// of a group across the antimeridian or about a pole too.
std::pair<double, double> centroidOf(const std::vector<const Detection*>& group) {
    // Averaging the degrees themselves would put longitudes 179.9 and -179.9 at 0, half the globe
    // away. The mean of points on the surface lies beneath it, so the height `Reverse` gives is
    // dropped.
    const GeographicLib::Geocentric& earth = GeographicLib::Geocentric::WGS84();
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (const Detection* member : group) {
        double x = 0.0, y = 0.0, z = 0.0;
        earth.Forward(member->fire.latitude, member->fire.longitude, 0.0, x, y, z);
        sx += x;
        sy += y;
        sz += z;
    }
    const double n = static_cast<double>(group.size());
    double latitude = 0.0, longitude = 0.0, height = 0.0;
    earth.Reverse(sx / n, sy / n, sz / n, latitude, longitude, height);
    return {latitude, longitude};
}

std::optional<double> meanHeightOf(const std::vector<const Detection*>& group) {
    double sum = 0.0;
    for (const Detection* member : group) {
        // One member without a height leaves the fire without one: a mean of the rest would pass
        // for the height of the whole group.
        if (!member->fire.height) return std::nullopt;
        sum += *member->fire.height;
    }
    return sum / static_cast<double>(group.size());
}

// The detection a group's fire stands at: the hottest, where the list has frp values; none for
// a centroid.
std::optional<std::size_t> hottestOf(const std::vector<std::size_t>& group, const std::vector<Detection>& detections) {
    std::optional<std::size_t> hottest;
    for (const std::size_t member : group) {
        const std::optional<double>& frp = detections[member].frp;
        // The strict comparison keeps the earliest of equals: of frp 12, none, 30 and 30 the third
        // detection is taken. Empty when no member has a value.
        if (frp && (!hottest || *frp > *detections[*hottest].frp)) hottest = member;
    }
    return hottest;
}

// The fire of the detections `group` (indices, ascending), which it moves from.
FireRecord fireOf(const std::vector<std::size_t>& group, std::vector<Detection>& detections,
                  const FireMergeColumns& columns) {
    std::vector<const Detection*> members;
    for (const std::size_t member : group) members.push_back(&detections[member]);
    const std::optional<std::size_t> hottest = hottestOf(group, detections);
    // Without any frp value the first detection lends the fire its id, row and own warnings, even
    // where the position becomes the centroid.
    const std::size_t placing = hottest.value_or(group.front());
    std::vector<std::string> warnings;
    // The placing detection's warnings stay unprefixed at the head of the list; the others are
    // told apart by their rows.
    for (const std::size_t member : group) {
        if (member == placing) continue;
        for (std::string& warning : detections[member].fire.warnings) {
            warnings.push_back("detection at row " + std::to_string(detections[member].fire.row) + ": " +
                               std::move(warning));
        }
    }
    std::vector<std::pair<std::string, Property>> gained = columns.gainedValues(members);
    std::vector<std::size_t> memberRows;
    for (const Detection* member : members) memberRows.push_back(member->fire.row);
    FireRecord fire = std::move(detections[placing].fire);
    // Also reached when the list has an frp column but no member a value in it. The members are
    // still read after the placing record was moved from: a move copies its coordinates and height
    // and leaves them in place. A fire of one keeps its exact position, without a round trip
    // through earth-centred coordinates.
    if (!hottest && group.size() > 1) {
        const auto [latitude, longitude] = centroidOf(members);
        fire.latitude = latitude;
        fire.longitude = longitude;
        fire.height = meanHeightOf(members);
        for (const Detection* member : members) {
            if (fire.heightNote.empty()) fire.heightNote = member->fire.heightNote;
        }
    }
    fire.warnings.insert(fire.warnings.end(), std::make_move_iterator(warnings.begin()),
                         std::make_move_iterator(warnings.end()));
    fire.memberRows = std::move(memberRows);
    fire.attributes = std::move(gained);
    return fire;
}

}  // namespace

// Keeps pointers into `columns`, which must outlive this object and not be changed while it is in
// use. The order in which the gained columns are added here is the order `gainedValues` has to
// follow.
FireMergeColumns::FireMergeColumns(const std::vector<FireColumn>& columns) {
    frp_ = columnNamed(columns, kFrpColumnName);
    // An frp column that is text or boolean counts as none, so the fires are placed at centroids.
    if (frp_ != nullptr && !numeric(frp_->kind)) frp_ = nullptr;
    date_ = columnNamed(columns, kAcquisitionDateColumnName);
    // A time of day says nothing without its date, so the time column is looked for only beside
    // one.
    time_ = date_ ? columnNamed(columns, kAcquisitionTimeColumnName) : nullptr;
    shape_.placing = frp_ ? FirePlacing::GreatestFrp : FirePlacing::Centroid;
    detections_ = freeName(columns, kDetectionsColumn, shape_);
    shape_.addedColumns.push_back({detections_, Kind::Integer});
    if (date_) {
        firstAcquired_ = freeName(columns, kFirstAcquiredColumn, shape_);
        lastAcquired_ = freeName(columns, kLastAcquiredColumn, shape_);
        shape_.addedColumns.push_back({firstAcquired_, Kind::String});
        shape_.addedColumns.push_back({lastAcquired_, Kind::String});
    }
    if (frp_) {
        greatestFrp_ = freeName(columns, kGreatestFrpColumn, shape_);
        shape_.addedColumns.push_back({greatestFrp_, Kind::Real});
    }
    memberRows_ = freeName(columns, kMemberRowsColumn, shape_);
    shape_.addedColumns.push_back({memberRows_, Kind::String});
}

Detection FireMergeColumns::detectionOf(FireRecord fire) const {
    Detection detection;
    if (const Property* frp = valueOf(fire, frp_)) {
        const double value = frp->getAsDouble();
        // An infinite or NaN frp is left out, which keeps the comparisons for the greatest one
        // well ordered.
        if (std::isfinite(value)) detection.frp = value;
    }
    if (const Property* date = valueOf(fire, date_)) {
        const Property* time = valueOf(fire, time_);
        const std::string dateText = date->getAsString();
        const std::string timeText = time ? std::string(time->getAsString()) : std::string();
        // A list without a time column passes no time at all; one whose cell is empty passes an
        // empty text. `acquisitionTime` can tell the two apart.
        detection.acquired =
            acquisitionTime(dateText, time_ ? std::optional<std::string_view>(timeText) : std::nullopt);
    }
    fire.attributes.clear();
    // `clear` alone would keep the capacity, for every detection of the list at once.
    fire.attributes.shrink_to_fit();
    detection.fire = std::move(fire);
    return detection;
}

// Reads only members and the group, so several threads may call it at a time. A value no member
// has is left out: the result can be shorter than `addedColumns`, but keeps its order.
std::vector<std::pair<std::string, Property>> FireMergeColumns::gainedValues(
    const std::vector<const Detection*>& group) const {
    std::optional<std::string> first, last;
    std::optional<double> greatestFrp;
    std::vector<std::size_t> rows;
    for (const Detection* member : group) {
        rows.push_back(member->fire.row);
        if (member->frp && (!greatestFrp || *member->frp > *greatestFrp)) greatestFrp = member->frp;
        if (!member->acquired) continue;
        // Compared as text, so the earliest time is the smallest string; this leans on
        // `acquisitionTime` writing all times in one sortable form.
        if (!first || *member->acquired < *first) first = member->acquired;
        if (!last || *member->acquired > *last) last = member->acquired;
    }
    std::vector<std::pair<std::string, Property>> values;
    values.emplace_back(detections_, Property(static_cast<int>(group.size())));
    if (date_ && first) values.emplace_back(firstAcquired_, Property(*first));
    if (date_ && last) values.emplace_back(lastAcquired_, Property(*last));
    if (frp_ && greatestFrp) values.emplace_back(greatestFrp_, Property(*greatestFrp));
    values.emplace_back(memberRows_, Property(memberRowsText(rows)));
    return values;
}

std::string memberRowsText(const std::vector<std::size_t>& rows) {
    std::string text;
    for (const std::size_t row : rows) text += (text.empty() ? "" : ";") + std::to_string(row);
    return text;
}

std::vector<FireRecord> mergeDetections(std::vector<Detection> detections, const FireMergeColumns& columns,
                                        double metres, unsigned threads, FireMerging& merging) {
    merging = columns.shape();
    merging.detections = detections.size();
    std::vector<DetectionPlace> places;
    std::vector<std::size_t> placed;
    for (std::size_t i = 0; i < detections.size(); ++i) {
        if (!detections[i].fire.problem.empty()) continue;
        places.push_back({detections[i].fire.latitude, detections[i].fire.longitude});
        // `placed` leads from an index in `places` back to one in `detections`. If detection 1 of
        // four has a problem, `placed` is {0, 2, 3}, and a group {1, 2} becomes {2, 3} below,
        // still ascending.
        placed.push_back(i);
    }
    std::vector<std::vector<std::size_t>> groups = groupDetections(places, metres, threads);
    places.clear();
    places.shrink_to_fit();
    for (std::vector<std::size_t>& group : groups) {
        for (std::size_t& member : group) member = placed[member];
    }
    // Detections without a position stand alone, in their place in the list.
    for (std::size_t i = 0, next = 0; i < detections.size(); ++i) {
        // `placed` ascends, so one walk beside it finds each index it skips.
        if (next < placed.size() && placed[next] == i) {
            ++next;
        } else {
            groups.push_back({i});
        }
    }
    // Each group's front is its smallest index and belongs to no other group, so the order is the
    // list's and has no ties.
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    // Each fire is made of its own detections alone: the groups share out over the threads.
    std::vector<FireRecord> fires(groups.size());
    shareWork(groups.size(), 1024, std::max(threads, 1u), [&](std::size_t begin, std::size_t end) {
        for (std::size_t g = begin; g < end; ++g) fires[g] = fireOf(groups[g], detections, columns);
    });
    merging.fires = fires.size();
    return fires;
}

}  // namespace firepoint::tools
