#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terrain/TerrainCells.h"

class OGRCoordinateTransformation;

namespace firepoint::tools {

/// What the terrain says at one place.
struct TerrainSample {
    enum class Status {
        Ok,       ///< `height` holds the terrain height
        Outside,  ///< the place lies outside the raster
        NoData,   ///< a cell the height depends on is no-data: the raster's no-data value, or a
                  ///< value no surface has (not a finite number, below -500 m or above 9 000 m)
    };
    Status status = Status::Outside;
    double height = 0.0;  ///< metres, in the raster's vertical datum; valid when Ok
};

/// A place in the raster's own grid: columns and rows (fractional) from its top-left corner,
/// so that a cell's centre lies at half-integer values. NaN where a place has none.
struct RasterPosition {
    double column = 0.0;
    double row = 0.0;
};

/// Terrain heights from a single-band elevation raster that GDAL reads, in any reference system
/// GDAL can transform WGS 84 longitude/latitude into.
///
/// Heights are interpolated bilinearly between the centres of the four nearest cells; within
/// half a cell of the raster's edge the edge cells are extended outwards. A raster in longitude
/// and latitude is met at every longitude modulo a full turn: one whose extent runs past 180
/// degrees (a 0..360 grid, a tile across the antimeridian) or starts below -180 holds the
/// terrain there, whichever way round the place's longitude is written. A VRT mosaic of tiles
/// is one raster like any other.
///
/// Samples may be taken from several threads at once; the raster's cells are read once, into
/// memory all models made by `forAnotherThread` share, and read from there without a lock.
class TerrainModel {
public:
    /// Opens `path`. Throws `std::runtime_error` naming the file when it cannot be opened, has
    /// no band, no geotransform or no reference system, or cannot be reached from WGS 84.
    explicit TerrainModel(const std::string& path);
    ~TerrainModel();
    TerrainModel(const TerrainModel&) = delete;
    TerrainModel& operator=(const TerrainModel&) = delete;

    /// A model of the same raster for another thread: it shares this one's cells (read once for
    /// all) and has coordinate transformations of its own, so that the threads wait for nothing.
    std::unique_ptr<TerrainModel> forAnotherThread() const;

    /// The terrain at `longitude`, `latitude` (degrees, WGS 84). Throws `TerrainReadError`
    /// naming the file and GDAL's reason when the raster's cells cannot be read (a file cut
    /// short, a damaged block): a read failure is no place without terrain.
    TerrainSample sample(double longitude, double latitude) const;

    /// Where the places (degrees, WGS 84, one longitude and one latitude each) lie in the
    /// raster's grid, also beyond its edges; NaN for a place its reference system cannot hold.
    std::vector<RasterPosition> rasterPositions(const std::vector<double>& longitudes,
                                                const std::vector<double>& latitudes) const;

    /// The terrain at each of `positions`, in their order.
    std::vector<TerrainSample> sampleAt(const std::vector<RasterPosition>& positions) const;
    /// The terrain at `position`.
    TerrainSample sampleAt(const RasterPosition& position) const { return interpolate(position); }

    const std::string& path() const noexcept { return path_; }
    /// The raster's size in cells: a raster position inside it lies in [0, columns] x [0, rows].
    int columns() const noexcept { return columns_; }
    int rows() const noexcept { return rows_; }

private:
    using Transformation = std::unique_ptr<OGRCoordinateTransformation, void (*)(OGRCoordinateTransformation*)>;
    TerrainModel(const TerrainModel& other, Transformation fromWgs84);

    TerrainSample interpolate(const RasterPosition& position) const;
    // The callers hold `mutex_`.
    RasterPosition toRaster(double longitude, double latitude) const;
    RasterPosition gridPosition(double x, double y) const noexcept;

    std::string path_;
    std::shared_ptr<const TerrainCells> cells_;
    Transformation fromWgs84_;
    double geoTransform_[6] = {};
    double inverseGeoTransform_[6] = {};
    int columns_ = 0;
    int rows_ = 0;
    // The raster's system is WGS 84 longitude and latitude: places go in as they are.
    bool inWgs84_ = false;
    // A raster in angular units: its x extent and a full turn in those units, by which a place's
    // longitude is moved to meet it.
    bool wrapsLongitude_ = false;
    double fullTurn_ = 0.0;
    double westX_ = 0.0;
    double eastX_ = 0.0;
    // Coordinate transformations are not safe to share between threads unguarded.
    mutable std::mutex mutex_;
};

/// The text for a sample that has no height ("outside the terrain model", "no terrain data").
const char* describeMissingTerrain(TerrainSample::Status status);

}  // namespace firepoint::tools
