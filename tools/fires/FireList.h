#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vek/qor/qnt/Property.h"

namespace firepoint::tools {

/// One detected fire as a vector source holds it.
struct FireRecord {
    /// The fire's identifier: its feature id (for CSV, its row).
    long long id = 0;
    /// Its place among all fires read, counted from 1.
    std::size_t row = 0;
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
