#include "TerrainModel.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace firepoint::tools {
namespace {

void closeDataset(GDALDataset* dataset) { GDALClose(GDALDataset::ToHandle(dataset)); }

void destroyTransformation(OGRCoordinateTransformation* transformation) {
    OGRCoordinateTransformation::DestroyCT(transformation);
}

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("terrain model " + path + ": " + reason);
}

// GDAL's last message on this thread without the file name it may start with, else the
// system's reason for the file, else `otherwise`.
std::string lastReason(const std::string& path, const char* otherwise) {
    std::string reason = CPLGetLastErrorMsg();
    if (reason.compare(0, path.size() + 2, path + ": ") == 0) reason.erase(0, path.size() + 2);
    if (!reason.empty()) return reason;
    VSIStatBufL status;
    errno = 0;
    if (VSIStatL(path.c_str(), &status) != 0) return std::strerror(errno != 0 ? errno : ENOENT);
    return otherwise;
}

}  // namespace

TerrainModel::TerrainModel(const std::string& path)
    : path_(path), dataset_(nullptr, closeDataset), fromWgs84_(nullptr, destroyTransformation) {
    GDALAllRegister();
    {
        // The reason goes into the one message below, not also to the error handler.
        const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
        CPLErrorReset();
        dataset_.reset(GDALDataset::FromHandle(GDALOpenEx(
            path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr, nullptr, nullptr)));
        if (!dataset_) fail(path, "cannot be opened as a raster: " + lastReason(path, "not a raster format GDAL reads"));
    }
    if (dataset_->GetRasterCount() < 1) fail(path, "has no raster band");
    band_ = dataset_->GetRasterBand(1);
    columns_ = dataset_->GetRasterXSize();
    rows_ = dataset_->GetRasterYSize();

    double geoTransform[6];
    if (dataset_->GetGeoTransform(geoTransform) != CE_None) fail(path, "has no geotransform");
    if (!GDALInvGeoTransform(geoTransform, inverseGeoTransform_)) {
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

    int hasNoData = FALSE;
    noData_ = band_->GetNoDataValue(&hasNoData);
    hasNoData_ = hasNoData != FALSE;
}

TerrainModel::~TerrainModel() = default;

TerrainSample TerrainModel::sample(double longitude, double latitude) const {
    TerrainSample result;
    if (!std::isfinite(longitude) || !std::isfinite(latitude)) return result;

    std::lock_guard<std::mutex> lock(mutex_);
    double x = longitude;
    double y = latitude;
    int transformed = FALSE;
    if (!fromWgs84_->Transform(1, &x, &y, nullptr, nullptr, &transformed) || !transformed) {
        return result;
    }
    const double* g = inverseGeoTransform_;
    const double column = g[0] + g[1] * x + g[2] * y;
    const double row = g[3] + g[4] * x + g[5] * y;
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
    if (band_->RasterIO(GF_Read, column0, row0, width, height, cells, width, height,
                        GDT_Float64, 0, 0, nullptr) != CE_None) {
        // A file cut short or damaged: no place has a height it can be trusted for.
        throw TerrainReadError("terrain model " + path_ + ": cannot read its heights: " +
                               lastReason(path_, "the read failed"));
    }
    const auto cell = [&](int dc, int dr) {
        return cells[std::min(dr, height - 1) * width + std::min(dc, width - 1)];
    };
    const double du = u - column0;
    const double dv = v - row0;
    const double corners[4] = {cell(0, 0), cell(1, 0), cell(0, 1), cell(1, 1)};
    const double weights[4] = {(1 - du) * (1 - dv), du * (1 - dv), (1 - du) * dv, du * dv};
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (weights[i] == 0.0) continue;
        if (std::isnan(corners[i]) || (hasNoData_ && corners[i] == noData_)) {
            result.status = TerrainSample::Status::NoData;
            return result;
        }
        sum += weights[i] * corners[i];
    }
    result.status = TerrainSample::Status::Ok;
    result.height = sum;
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
