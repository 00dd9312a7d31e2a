#pragma once

#include <functional>
#include <string>

namespace firepoint::testing {

/// The height of the cell at `column`, `row` (row 0 at the north edge).
using CellHeight = std::function<double(int column, int row)>;

/// Writes a single-band GeoTIFF of `columns` x `rows` cells of `cell` units (degrees or metres of
/// `epsg`'s system) whose north-west corner is (`west`, `north`), to `path` (a file or a
/// "/vsimem/" name). Test failures are reported where a write fails.
void writeTestRaster(const std::string& path, int epsg, double west, double north, double cell, int columns, int rows,
                     const CellHeight& height);

}  // namespace firepoint::testing
