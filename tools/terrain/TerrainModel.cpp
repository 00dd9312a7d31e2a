#include "terrain/TerrainModel.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "messages/GdalReason.h"

namespace firepoint::tools {
namespace {

void closeDataset(GDALDataset* dataset) {
    GDALClose(GDALDataset::ToHandle(dataset));
}

void destroyTransformation(OGRCoordinateTransformation* transformation) {
    OGRCoordinateTransformation::DestroyCT(transformation);
}

constexpr double kNoPosition = std::numeric_limits<double>::quiet_NaN();

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("terrain model " + path + ": " + reason);
}

}  // namespace

TerrainModel::TerrainModel(const std::string& path)
        : path_(path),
          dataset_(nullptr, closeDataset),
          fromWgs84_(nullptr, destroyTransformation),
          toWgs84_(nullptr, destroyTransformation) {
    GDALAllRegister();
    {
        // The reason goes into the one message below, not also to the error handler.
        const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
        CPLErrorReset();
        dataset_.reset(GDALDataset::FromHandle(GDALOpenEx(
            path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr, nullptr, nullptr)));
        if (!dataset_)
            fail(path, "cannot be opened as a raster: " + gdalReason(path, "not a raster format GDAL reads"));
    }
    if (dataset_->GetRasterCount() < 1) fail(path, "has no raster band");
    band_ = dataset_->GetRasterBand(1);
    columns_ = dataset_->GetRasterXSize();
    rows_ = dataset_->GetRasterYSize();

    if (dataset_->GetGeoTransform(geoTransform_) != CE_None) fail(path, "has no geotransform");
    if (!GDALInvGeoTransform(geoTransform_, inverseGeoTransform_)) {
        fail(path, "has a geotransform that cannot be inverted");
    }

    const OGRSpatialReference* rasterSrs = dataset_->GetSpatialRef();
    if (rasterSrs == nullptr || rasterSrs->IsEmpty()) fail(path, "has no reference system");
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    // Longitude first, whatever the authority's axis order.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference target(*rasterSrs);
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    fromWgs84_.reset(OGRCreateCoordinateTransformation(&wgs84, &target));
    if (!fromWgs84_) fail(path, "its reference system cannot be reached from WGS 84");
    toWgs84_.reset(OGRCreateCoordinateTransformation(&target, &wgs84));
    if (!toWgs84_) fail(path, "its reference system cannot be carried to WGS 84");

    int hasNoData = FALSE;
    noData_ = band_->GetNoDataValue(&hasNoData);
    hasNoData_ = hasNoData != FALSE;
}

TerrainModel::~TerrainModel() = default;

TerrainSample TerrainModel::sample(double longitude, double latitude) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return interpolate(toRaster(longitude, latitude));
}

std::vector<RasterPosition> TerrainModel::rasterPositions(const std::vector<double>& longitudes,
                                                          const std::vector<double>& latitudes) const {
    const std::size_t count = std::min(longitudes.size(), latitudes.size());
    std::vector<double> x(longitudes.begin(), longitudes.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<double> y(latitudes.begin(), latitudes.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<int> transformed(count, FALSE);
    std::vector<RasterPosition> positions(count, RasterPosition{kNoPosition, kNoPosition});
    if (count == 0) return positions;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // One call for all: the transformation's own set-up is paid once, not per place.
        fromWgs84_->Transform(static_cast<int>(count), x.data(), y.data(), nullptr, nullptr, transformed.data());
    }
    const double* g = inverseGeoTransform_;
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(longitudes[i]) || !std::isfinite(latitudes[i]) || !transformed[i]) continue;
        positions[i] = RasterPosition{g[0] + g[1] * x[i] + g[2] * y[i], g[3] + g[4] * x[i] + g[5] * y[i]};
    }
    return positions;
}

std::vector<TerrainSample> TerrainModel::sampleAt(const std::vector<RasterPosition>& positions) const {
    std::vector<TerrainSample> samples;
    samples.reserve(positions.size());
    std::lock_guard<std::mutex> lock(mutex_);
    for (const RasterPosition& position : positions) samples.push_back(interpolate(position));
    return samples;
}

double TerrainModel::cellSizeMetres(double longitude, double latitude) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const RasterPosition centre = toRaster(longitude, latitude);
    if (!std::isfinite(centre.column) || !std::isfinite(centre.row)) return kNoPosition;
    // The cell's corner and its neighbours along both raster axes, back in WGS 84.
    const double column = std::floor(centre.column);
    const double row = std::floor(centre.row);
    const double* g = geoTransform_;
    double x[3];
    double y[3];
    const double offsets[3][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}};
    for (int i = 0; i < 3; ++i) {
        const double c = column + offsets[i][0];
        const double r = row + offsets[i][1];
        x[i] = g[0] + g[1] * c + g[2] * r;
        y[i] = g[3] + g[4] * c + g[5] * r;
    }
    int transformed[3] = {FALSE, FALSE, FALSE};
    if (!toWgs84_->Transform(3, x, y, nullptr, nullptr, transformed) || !transformed[0] || !transformed[1] ||
        !transformed[2]) {
        return kNoPosition;
    }
    const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
    double along = 0.0;
    double across = 0.0;
    geodesic.Inverse(y[0], x[0], y[1], x[1], along);
    geodesic.Inverse(y[0], x[0], y[2], x[2], across);
    return std::min(along, across);
}

RasterPosition TerrainModel::toRaster(double longitude, double latitude) const {
    if (!std::isfinite(longitude) || !std::isfinite(latitude)) return RasterPosition{kNoPosition, kNoPosition};
    double x = longitude;
    double y = latitude;
    int transformed = FALSE;
    if (!fromWgs84_->Transform(1, &x, &y, nullptr, nullptr, &transformed) || !transformed) {
        return RasterPosition{kNoPosition, kNoPosition};
    }
    const double* g = inverseGeoTransform_;
    return RasterPosition{g[0] + g[1] * x + g[2] * y, g[3] + g[4] * x + g[5] * y};
}

TerrainSample TerrainModel::interpolate(const RasterPosition& position) const {
    TerrainSample result;
    const double column = position.column;
    const double row = position.row;
    if (!(column >= 0.0 && column <= columns_ && row >= 0.0 && row <= rows_)) return result;

    // Interpolate between cell centres, which sit at half-integer raster positions.
    const double u = std::min(std::max(column - 0.5, 0.0), columns_ - 1.0);
    const double v = std::min(std::max(row - 0.5, 0.0), rows_ - 1.0);
    const int column0 = std::min(static_cast<int>(u), std::max(columns_ - 2, 0));
    const int row0 = std::min(static_cast<int>(v), std::max(rows_ - 2, 0));
    const int width = std::min(2, columns_);
    const int height = std::min(2, rows_);
    double cells[4] = {};
    CPLErrorReset();
    if (band_->RasterIO(GF_Read, column0, row0, width, height, cells, width, height, GDT_Float64, 0, 0, nullptr) !=
        CE_None) {
        // A file cut short or damaged: no place has a height it can be trusted for.
        throw TerrainReadError("terrain model " + path_ +
                               ": cannot read its heights: " + gdalReason(path_, "the read failed"));
    }
    const auto cell = [&](int dc, int dr) { return cells[std::min(dr, height - 1) * width + std::min(dc, width - 1)]; };
    const double du = u - column0;
    const double dv = v - row0;
    double corners[4] = {cell(0, 0), cell(1, 0), cell(0, 1), cell(1, 1)};
    const double weights[4] = {(1 - du) * (1 - dv), du * (1 - dv), (1 - du) * dv, du * dv};
    for (int i = 0; i < 4; ++i) {
        if (weights[i] == 0.0) continue;
        if (std::isnan(corners[i]) || (hasNoData_ && corners[i] == noData_)) {
            result.status = TerrainSample::Status::NoData;
            return result;
        }
    }
    // Cells that weigh nothing may hold anything; they take a neighbour's height.
    if (du == 0.0) {
        corners[1] = corners[0];
        corners[3] = corners[2];
    }
    if (dv == 0.0) {
        corners[2] = corners[0];
        corners[3] = corners[1];
    }
    // Two interpolations along the row and one across: level ground gives its height exactly,
    // not a rounding error away from it, so that a height meant to clear it by so much does.
    const double top = corners[0] + du * (corners[1] - corners[0]);
    const double bottom = corners[2] + du * (corners[3] - corners[2]);
    result.status = TerrainSample::Status::Ok;
    result.height = top + dv * (bottom - top);
    return result;
}

const char* describeMissingTerrain(TerrainSample::Status status) {
    switch (status) {
        case TerrainSample::Status::Outside: return "outside the terrain model";
        case TerrainSample::Status::NoData: return "no terrain data";
        case TerrainSample::Status::Ok: break;
    }
    return "terrain available";
}

}  // namespace firepoint::tools
