#include "fires/FireMerge.h"

#include <GeographicLib/Geocentric.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "common/CaseFolding.h"
#include "fires/AcquisitionTime.h"
#include "fires/DetectionGroups.h"

namespace firepoint::tools {
namespace {

using vek::qor::qnt::Property;
using Kind = vek::qor::qnt::Property::Kind;

constexpr const char* kDetectionsColumn = "detections";
constexpr const char* kFirstAcquiredColumn = "firstAcquired";
constexpr const char* kLastAcquiredColumn = "lastAcquired";
constexpr const char* kGreatestFrpColumn = "greatestFrp";
constexpr const char* kMemberRowsColumn = "memberRows";

const FireColumn* columnNamed(const std::vector<FireColumn>& columns, const char* name) {
    for (const FireColumn& column : columns) {
        if (equalsIgnoringAsciiCase(column.name, name)) return &column;
    }
    return nullptr;
}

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

// The columns the list's merged fires gain, each under a name no list column has.
struct AddedColumns {
    std::string detections, firstAcquired, lastAcquired, greatestFrp, memberRows;
};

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

// What the detections of one fire say together.
struct GroupSummary {
    std::optional<std::string> first, last;
    std::optional<double> greatestFrp;
    std::optional<std::size_t> hottest;  // the member with the greatest frp
};

class Merger {
public:
    Merger(std::vector<FireRecord>& detections, const std::vector<FireColumn>& columns, FireMerging& merging)
            : detections_(detections) {
        frp_ = columnNamed(columns, kFrpColumnName);
        if (frp_ != nullptr && !numeric(frp_->kind)) frp_ = nullptr;
        date_ = columnNamed(columns, kAcquisitionDateColumnName);
        time_ = date_ ? columnNamed(columns, kAcquisitionTimeColumnName) : nullptr;
        merging.placing = frp_ ? FirePlacing::GreatestFrp : FirePlacing::Centroid;
        names_.detections = freeName(columns, kDetectionsColumn, merging);
        merging.addedColumns.push_back({names_.detections, Kind::Integer});
        if (date_) {
            names_.firstAcquired = freeName(columns, kFirstAcquiredColumn, merging);
            names_.lastAcquired = freeName(columns, kLastAcquiredColumn, merging);
            merging.addedColumns.push_back({names_.firstAcquired, Kind::String});
            merging.addedColumns.push_back({names_.lastAcquired, Kind::String});
        }
        if (frp_) {
            names_.greatestFrp = freeName(columns, kGreatestFrpColumn, merging);
            merging.addedColumns.push_back({names_.greatestFrp, Kind::Real});
        }
        names_.memberRows = freeName(columns, kMemberRowsColumn, merging);
        merging.addedColumns.push_back({names_.memberRows, Kind::String});
    }

    // The fire of the detections `group` (indices, ascending), which it moves from.
    FireRecord fireOf(const std::vector<std::size_t>& group) const {
        const GroupSummary summary = summarise(group);
        const std::size_t placing = summary.hottest.value_or(group.front());
        const bool centroid = !summary.hottest && group.size() > 1;
        std::vector<std::string> warnings;
        for (const std::size_t member : group) {
            if (member == placing) continue;
            for (std::string& warning : detections_[member].warnings) {
                warnings.push_back("detection at row " + std::to_string(detections_[member].row) + ": " +
                                   std::move(warning));
            }
        }
        std::optional<std::pair<double, double>> middle;
        std::optional<double> meanHeight;
        std::string heightNote;
        if (centroid) {
            middle = centroidOf(group);
            meanHeight = meanHeightOf(group);
            for (const std::size_t member : group) {
                if (heightNote.empty()) heightNote = detections_[member].heightNote;
            }
        }
        std::vector<std::size_t> memberRows;
        for (const std::size_t member : group) memberRows.push_back(detections_[member].row);
        FireRecord fire = std::move(detections_[placing]);
        if (middle) {
            fire.latitude = middle->first;
            fire.longitude = middle->second;
            fire.height = meanHeight;
            fire.heightNote = heightNote;
        }
        fire.warnings.insert(fire.warnings.end(), std::make_move_iterator(warnings.begin()),
                             std::make_move_iterator(warnings.end()));
        const std::string rows = memberRowsText(memberRows);
        fire.memberRows = std::move(memberRows);
        fire.attributes.emplace_back(names_.detections, Property(static_cast<int>(group.size())));
        if (date_) {
            if (summary.first) fire.attributes.emplace_back(names_.firstAcquired, Property(*summary.first));
            if (summary.last) fire.attributes.emplace_back(names_.lastAcquired, Property(*summary.last));
        }
        if (frp_ && summary.greatestFrp)
            fire.attributes.emplace_back(names_.greatestFrp, Property(*summary.greatestFrp));
        fire.attributes.emplace_back(names_.memberRows, Property(rows));
        return fire;
    }

private:
    GroupSummary summarise(const std::vector<std::size_t>& group) const {
        GroupSummary summary;
        for (const std::size_t member : group) {
            const FireRecord& detection = detections_[member];
            if (const Property* frp = valueOf(detection, frp_)) {
                const double value = frp->getAsDouble();
                if (std::isfinite(value) && (!summary.greatestFrp || value > *summary.greatestFrp)) {
                    summary.greatestFrp = value;
                    summary.hottest = member;
                }
            }
            const Property* date = valueOf(detection, date_);
            if (date == nullptr) continue;
            const Property* time = valueOf(detection, time_);
            const std::string dateText = date->getAsString();
            const std::string timeText = time ? std::string(time->getAsString()) : std::string();
            const std::optional<std::string> at =
                acquisitionTime(dateText, time_ ? std::optional<std::string_view>(timeText) : std::nullopt);
            if (!at) continue;
            if (!summary.first || *at < *summary.first) summary.first = at;
            if (!summary.last || *at > *summary.last) summary.last = at;
        }
        return summary;
    }

    // Latitude and longitude of the mean of the detections' earth-centred positions: the middle
    // of a group across the antimeridian or about a pole too.
    std::pair<double, double> centroidOf(const std::vector<std::size_t>& group) const {
        const GeographicLib::Geocentric& earth = GeographicLib::Geocentric::WGS84();
        double sx = 0.0, sy = 0.0, sz = 0.0;
        for (const std::size_t member : group) {
            double x = 0.0, y = 0.0, z = 0.0;
            earth.Forward(detections_[member].latitude, detections_[member].longitude, 0.0, x, y, z);
            sx += x;
            sy += y;
            sz += z;
        }
        const double n = static_cast<double>(group.size());
        double latitude = 0.0, longitude = 0.0, height = 0.0;
        earth.Reverse(sx / n, sy / n, sz / n, latitude, longitude, height);
        return {latitude, longitude};
    }

    std::optional<double> meanHeightOf(const std::vector<std::size_t>& group) const {
        double sum = 0.0;
        for (const std::size_t member : group) {
            if (!detections_[member].height) return std::nullopt;
            sum += *detections_[member].height;
        }
        return sum / static_cast<double>(group.size());
    }

    std::vector<FireRecord>& detections_;
    const FireColumn* frp_ = nullptr;
    const FireColumn* date_ = nullptr;
    const FireColumn* time_ = nullptr;
    AddedColumns names_;
};

}  // namespace

std::string memberRowsText(const std::vector<std::size_t>& rows) {
    std::string text;
    for (const std::size_t row : rows) text += (text.empty() ? "" : ";") + std::to_string(row);
    return text;
}

std::vector<FireRecord> mergeDetections(std::vector<FireRecord> detections, const std::vector<FireColumn>& columns,
                                        double metres, unsigned threads, FireMerging& merging) {
    merging = FireMerging();
    merging.detections = detections.size();
    std::vector<DetectionPlace> places;
    std::vector<std::size_t> placed;
    for (std::size_t i = 0; i < detections.size(); ++i) {
        if (!detections[i].problem.empty()) continue;
        places.push_back({detections[i].latitude, detections[i].longitude});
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
        if (next < placed.size() && placed[next] == i) {
            ++next;
        } else {
            groups.push_back({i});
        }
    }
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    const Merger merger(detections, columns, merging);
    std::vector<FireRecord> fires;
    fires.reserve(groups.size());
    for (const std::vector<std::size_t>& group : groups) fires.push_back(merger.fireOf(group));
    merging.fires = fires.size();
    return fires;
}

}  // namespace firepoint::tools
