#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class GDALDataset;
class GDALRasterBand;
class OGRCoordinateTransformation;

namespace firepoint::tools {

/// A raster whose cells cannot be read: the terrain model cannot be trusted anywhere.
class TerrainReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What the terrain says at one place.
struct TerrainSample {
    enum class Status {
        Ok,       ///< `height` holds the terrain height
        Outside,  ///< the place lies outside the raster
        NoData,   ///< a cell the height depends on holds the raster's no-data value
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
/// half a cell of the raster's edge the edge cells are extended outwards. Samples may be taken
/// from several threads at once.
class TerrainModel {
public:
    /// Opens `path`. Throws `std::runtime_error` naming the file when it cannot be opened, has
    /// no band, no geotransform or no reference system, or cannot be reached from WGS 84.
    explicit TerrainModel(const std::string& path);
    ~TerrainModel();
    TerrainModel(const TerrainModel&) = delete;
    TerrainModel& operator=(const TerrainModel&) = delete;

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

    /// The shorter side (metres, along the WGS 84 geodesics) of the raster's cell at `longitude`,
    /// `latitude` (degrees), also beyond the raster's edges; NaN where the place cannot be
    /// carried into the raster's reference system and back.
    double cellSizeMetres(double longitude, double latitude) const;

    const std::string& path() const noexcept { return path_; }

private:
    // The callers hold `mutex_`.
    TerrainSample interpolate(const RasterPosition& position) const;
    RasterPosition toRaster(double longitude, double latitude) const;

    std::string path_;
    std::unique_ptr<GDALDataset, void (*)(GDALDataset*)> dataset_;
    GDALRasterBand* band_ = nullptr;
    std::unique_ptr<OGRCoordinateTransformation, void (*)(OGRCoordinateTransformation*)> fromWgs84_;
    std::unique_ptr<OGRCoordinateTransformation, void (*)(OGRCoordinateTransformation*)> toWgs84_;
    double geoTransform_[6] = {};
    double inverseGeoTransform_[6] = {};
    int columns_ = 0;
    int rows_ = 0;
    bool hasNoData_ = false;
    double noData_ = 0.0;
    // GDAL datasets and transformations are not safe to share between threads unguarded.
    mutable std::mutex mutex_;
};

/// The text for a sample that has no height ("outside the terrain model", "no terrain data").
const char* describeMissingTerrain(TerrainSample::Status status);

}  // namespace firepoint::tools
