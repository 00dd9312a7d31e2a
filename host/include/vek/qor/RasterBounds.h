#pragma once

#include "vek/qor/Export.h"

/// One level of a raster pyramid: its index, size in cells, cell size and extent.
/// Lengths are in the unit of the pyramid's reference system.
struct VEK_QOR_API RasterBounds {
    int level = -1;       ///< 0 is the full-resolution level; -1 when no level exists
    int columns = 0;      ///< cells across
    int rows = 0;         ///< cells down
    double cellSize = 0;  ///< edge length of one cell
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
};
