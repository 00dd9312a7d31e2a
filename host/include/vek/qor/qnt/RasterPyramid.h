#pragma once

#include "vek/qor/Export.h"
#include "vek/qor/RasterBounds.h"

namespace vek::qor::qnt {

/// A raster and its overviews, each level half the resolution of the one below it.
/// Lengths are in the unit of the raster's reference system.
class VEK_QNT_API RasterPyramid {
public:
    /// A raster of `columns` × `rows` cells of `cellSize` whose lower-left corner is
    /// (`minX`, `minY`), with `levels` levels in all (at least 1).
    RasterPyramid(double minX = 0.0, double minY = 0.0, double cellSize = 1.0, int columns = 0,
                  int rows = 0, int levels = 1);
    RasterPyramid(const RasterPyramid& other) = default;
    RasterPyramid(RasterPyramid&& other) = default;

    VEK_IN_PLACE RasterPyramid& operator=(const RasterPyramid& other) {
        minX_ = other.minX_;
        minY_ = other.minY_;
        cellSize_ = other.cellSize_;
        columns_ = other.columns_;
        rows_ = other.rows_;
        levels_ = other.levels_;
        return *this;
    }
    VEK_IN_PLACE RasterPyramid& operator=(RasterPyramid&& other) {
        minX_ = other.minX_;
        minY_ = other.minY_;
        cellSize_ = other.cellSize_;
        columns_ = other.columns_;
        rows_ = other.rows_;
        levels_ = other.levels_;
        return *this;
    }

    /// The coarsest level whose cells are no larger than `cellSize`, or level 0 when even
    /// its cells are larger; level -1 for a NaN request or an empty raster.
    RasterBounds getBoundsOn(double cellSize) const;

    VEK_IN_PLACE RasterBounds operator[](double cellSize) const { return getBoundsOn(cellSize); }

    VEK_IN_PLACE int levels() const noexcept { return levels_; }

private:
    double minX_;
    double minY_;
    double cellSize_;
    int columns_;
    int rows_;
    int levels_;
};

}  // namespace vek::qor::qnt
