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

/// Every point of a vector file that GDAL/OGR reads.
struct FireList {
    std::string path;
    /// Column names in order, as the source declares them (all layers).
    std::vector<std::string> columns;
    std::vector<FireRecord> fires;
};

/// Reads every point feature of every layer of `path`, transformed to WGS 84 longitude and
/// latitude. CSV files give their position in columns found by header name, in any letter
/// case; where several match, the first name of these lists wins, wherever the columns stand:
/// longitude/lon/lng/long/x, latitude/lat/y, and height/elevation/altitude/alt/z for the
/// height. A CSV's cells are kept as written: an empty cell is no value, and a column is a
/// number only when every cell reads as one without loss (see `ColumnTypeGuess`); "0942" and
/// "N" stay text. A feature without a usable point is kept with its `problem` set, so that it
/// can be reported by its row. Throws `std::runtime_error` naming the file and GDAL's or the
/// system's reason when it cannot be opened as a vector source.
FireList readFires(const std::string& path);

}  // namespace firepoint::tools
