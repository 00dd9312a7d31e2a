/*
 * Picks the coarsest level of a raster whose cells are no larger than a requested size, each level
 * doubling the cell size of the one before. It returns that level's grid and extent.
 */
#include "vek/qor/qnt/RasterPyramid.h"

#include <cmath>
#include <stdexcept>

namespace vek::qor::qnt {

RasterPyramid::RasterPyramid(double minX, double minY, double cellSize, int columns, int rows,
                             int levels)
        : minX_(minX),
          minY_(minY),
          cellSize_(cellSize),
          columns_(columns),
          rows_(rows),
          levels_(levels) {
    // Written as a negated comparison so that a NaN cell size is refused too. The limit of 31
    // levels keeps the largest shift below at 1 << 30, which an int holds.
    if (!(cellSize > 0.0) || columns < 0 || rows < 0 || levels < 1 || levels > 31) {
        throw std::invalid_argument(
            "raster pyramid needs a positive cell size, non-negative sizes and 1 to 31 levels");
    }
}

RasterBounds RasterPyramid::getBoundsOn(double cellSize) const {
    RasterBounds bounds;
    if (std::isnan(cellSize) || columns_ == 0 || rows_ == 0) return bounds;
    int level = 0;
    // With cells of 1, four levels and a request of 5, sizes 2 and 4 fit and 8 does not, so level
    // 2 is taken. A request finer than the raster stays at level 0.
    while (level + 1 < levels_ && cellSize_ * static_cast<double>(1 << (level + 1)) <= cellSize) {
        ++level;
    }
    const int factor = 1 << level;
    bounds.level = level;
    // Rounds up so that a partly filled last cell counts: 10 columns at factor 4 give 3.
    bounds.columns = (columns_ + factor - 1) / factor;
    bounds.rows = (rows_ + factor - 1) / factor;
    bounds.cellSize = cellSize_ * factor;
    bounds.minX = minX_;
    bounds.minY = minY_;
    // An overview covers whole cells, so it may reach past the full-resolution extent.
    bounds.maxX = minX_ + bounds.cellSize * bounds.columns;
    bounds.maxY = minY_ + bounds.cellSize * bounds.rows;
    return bounds;
}

}  // namespace vek::qor::qnt
