#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vek/qor/qnt/Property.h"

namespace firepoint::tools {

/// A column of a fire source and the kind that holds all its values: `Integer`, `Integer64`,
/// `Real`, `Boolean` or `String`.
struct FireColumn {
    std::string name;
    vek::qor::qnt::Property::Kind kind;
};

/// One detected fire as a vector source holds it, or several detections merged into one fire.
struct FireRecord {
    /// The fire's identifier: the list's own id column's value where one is named, else its
    /// feature id (for CSV, its row), qualified by its layer where layers number their features
    /// alike (a GPX file's route and track points). See `FireReader::idKind`.
    std::string id;
    /// Its place among all fires read, counted from 1; of a merged fire, its placing detection's.
    std::size_t row = 0;
    /// Of a merged list, the rows of the detections merged into this fire, ascending (its own
    /// alone for a fire of one); empty when the list is not merged.
    std::vector<std::size_t> memberRows;
    /// Empty when the fire has a usable position; otherwise why it has none.
    std::string problem;
    /// GDAL's warnings while the fire was read.
    std::vector<std::string> warnings;
    double longitude = 0.0;  ///< degrees, WGS 84
    double latitude = 0.0;   ///< degrees, WGS 84
    /// Metres; absent when the source gives none.
    std::optional<double> height;
    /// Why the source's height is not the fire's, where it has one that is not: a KML placemark
    /// clamped or relative to the ground. Empty otherwise.
    std::string heightNote;
    /// The fire's own attributes in the source's column order, null values left out.
    std::vector<std::pair<std::string, vek::qor::qnt::Property>> attributes;
};

}  // namespace firepoint::tools
