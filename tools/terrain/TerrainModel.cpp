#include "terrain/TerrainModel.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "inputs/UntrustedInput.h"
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

TerrainModel::TerrainModel(const std::string& path) : path_(path), fromWgs84_(nullptr, destroyTransformation) {
    GDALAllRegister();
    std::unique_ptr<GDALDataset, void (*)(GDALDataset*)> dataset(nullptr, closeDataset);
    {
        // The reason goes into the one message below, not also to the error handler.
        const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
        CPLErrorReset();
        UntrustedOpening opening = openUntrusted(path, InputKind::Raster, nullptr);
        if (!opening.refusal.empty()) fail(path, "refused: it " + opening.refusal);
        dataset.reset(GDALDataset::FromHandle(opening.dataset));
        if (!dataset) fail(path, "cannot be opened as a raster: " + gdalReason(path, "not a raster format GDAL reads"));
    }
    if (dataset->GetRasterCount() < 1) fail(path, "has no raster band");
    columns_ = dataset->GetRasterXSize();
    rows_ = dataset->GetRasterYSize();

    if (dataset->GetGeoTransform(geoTransform_) != CE_None) fail(path, "has no geotransform");
    if (!GDALInvGeoTransform(geoTransform_, inverseGeoTransform_)) {
        fail(path, "has a geotransform that cannot be inverted");
    }

    const OGRSpatialReference* rasterSrs = dataset->GetSpatialRef();
    if (rasterSrs == nullptr || rasterSrs->IsEmpty()) fail(path, "has no reference system");
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    // Longitude first, whatever the authority's axis order.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference target(*rasterSrs);
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    fromWgs84_.reset(OGRCreateCoordinateTransformation(&wgs84, &target));
    if (!fromWgs84_) fail(path, "its reference system cannot be reached from WGS 84");
    // Heights are found by carrying places into the raster's system; one that cannot be carried
    // back is no system places are given in.
    const Transformation toWgs84(OGRCreateCoordinateTransformation(&target, &wgs84), destroyTransformation);
    if (!toWgs84) fail(path, "its reference system cannot be carried to WGS 84");

    // Most elevation tiles are in WGS 84 itself: their places need no transformation, only the
    // turns below.
    inWgs84_ = target.IsSame(&wgs84);
    if (target.IsGeographic()) {
        // The transformation gives longitudes within a turn of the prime meridian, wherever the
        // raster's own extent lies.
        const double radiansPerUnit = target.GetAngularUnits(nullptr);
        if (radiansPerUnit > 0.0 && std::isfinite(radiansPerUnit)) {
            const double degree = M_PI / 180.0;
            fullTurn_ = std::fabs(radiansPerUnit - degree) < 1e-12 ? 360.0 : 2.0 * M_PI / radiansPerUnit;
            const double* g = geoTransform_;
            const double xs[4] = {g[0], g[0] + g[1] * columns_, g[0] + g[2] * rows_,
                                  g[0] + g[1] * columns_ + g[2] * rows_};
            westX_ = *std::min_element(xs, xs + 4);
            eastX_ = *std::max_element(xs, xs + 4);
            wrapsLongitude_ = std::isfinite(westX_) && std::isfinite(eastX_);
        }
    }
    cells_ = std::make_shared<const TerrainCells>(dataset.release(), path);
}

TerrainModel::TerrainModel(const TerrainModel& other, Transformation fromWgs84)
        : path_(other.path_),
          cells_(other.cells_),
          fromWgs84_(std::move(fromWgs84)),
          columns_(other.columns_),
          rows_(other.rows_),
          inWgs84_(other.inWgs84_),
          wrapsLongitude_(other.wrapsLongitude_),
          fullTurn_(other.fullTurn_),
          westX_(other.westX_),
          eastX_(other.eastX_) {
    std::copy(other.geoTransform_, other.geoTransform_ + 6, geoTransform_);
    std::copy(other.inverseGeoTransform_, other.inverseGeoTransform_ + 6, inverseGeoTransform_);
}

TerrainModel::~TerrainModel() = default;

std::unique_ptr<TerrainModel> TerrainModel::forAnotherThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Transformation fromWgs84(fromWgs84_->Clone(), destroyTransformation);
    if (!fromWgs84) fail(path_, "its coordinate transformation cannot be copied for another thread");
    return std::unique_ptr<TerrainModel>(new TerrainModel(*this, std::move(fromWgs84)));
}

TerrainSample TerrainModel::sample(double longitude, double latitude) const {
    RasterPosition position;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        position = toRaster(longitude, latitude);
    }
    return interpolate(position);
}

std::vector<RasterPosition> TerrainModel::rasterPositions(const std::vector<double>& longitudes,
                                                          const std::vector<double>& latitudes) const {
    const std::size_t count = std::min(longitudes.size(), latitudes.size());
    std::vector<double> x(longitudes.begin(), longitudes.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<double> y(latitudes.begin(), latitudes.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<int> transformed(count, FALSE);
    std::vector<RasterPosition> positions(count, RasterPosition{kNoPosition, kNoPosition});
    if (count == 0) return positions;
    if (inWgs84_) {
        std::fill(transformed.begin(), transformed.end(), TRUE);
    } else {
        std::lock_guard<std::mutex> lock(mutex_);
        // One call for all: the transformation's own set-up is paid once, not per place.
        fromWgs84_->Transform(static_cast<int>(count), x.data(), y.data(), nullptr, nullptr, transformed.data());
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(longitudes[i]) || !std::isfinite(latitudes[i]) || !transformed[i]) continue;
        positions[i] = gridPosition(x[i], y[i]);
    }
    return positions;
}

std::vector<TerrainSample> TerrainModel::sampleAt(const std::vector<RasterPosition>& positions) const {
    std::vector<TerrainSample> samples;
    samples.reserve(positions.size());
    for (const RasterPosition& position : positions) samples.push_back(interpolate(position));
    return samples;
}

RasterPosition TerrainModel::toRaster(double longitude, double latitude) const {
    if (!std::isfinite(longitude) || !std::isfinite(latitude)) return RasterPosition{kNoPosition, kNoPosition};
    double x = longitude;
    double y = latitude;
    int transformed = TRUE;
    if (!inWgs84_ && (!fromWgs84_->Transform(1, &x, &y, nullptr, nullptr, &transformed) || !transformed)) {
        return RasterPosition{kNoPosition, kNoPosition};
    }
    return gridPosition(x, y);
}

RasterPosition TerrainModel::gridPosition(double x, double y) const noexcept {
    if (wrapsLongitude_ && std::isfinite(x) && (x < westX_ || x > eastX_)) {
        // Of the longitudes a whole number of turns apart, the one nearest the raster: the same
        // place either way, and a leg's positions run on without a jump where it meets the raster.
        const double east = x - fullTurn_ * std::floor((x - westX_) / fullTurn_);
        const double west = east - fullTurn_;
        x = std::max(0.0, east - eastX_) <= std::max(0.0, westX_ - west) ? east : west;
    }
    const double* g = inverseGeoTransform_;
    return RasterPosition{g[0] + g[1] * x + g[2] * y, g[3] + g[4] * x + g[5] * y};
}

TerrainSample TerrainModel::interpolate(const RasterPosition& position) const {
    TerrainSample result;
    const double column = position.column;
    const double row = position.row;
    if (!(column >= 0.0 && column <= columns_ && row >= 0.0 && row <= rows_)) return result;

    // Nearly every sample of a leg lies between four cell centres of the raster's inside, none
    // of them no-data: these need neither the edge's clamping nor the weights' look at each cell,
    // and give the very heights the general case below would.
    const double insideU = column - 0.5;
    const double insideV = row - 0.5;
    if (insideU >= 0.0 && insideV >= 0.0 && insideU < columns_ - 1.0 && insideV < rows_ - 1.0) {
        const int column0 = static_cast<int>(insideU);
        const int row0 = static_cast<int>(insideV);
        double cells[4];
        if (!cells_->readKept(column0, row0, cells)) cells_->read(column0, row0, 2, 2, cells);
        if (!std::isnan(cells[0] + cells[1] + cells[2] + cells[3])) {
            const double du = insideU - column0;
            const double dv = insideV - row0;
            const double top = cells[0] + du * (cells[1] - cells[0]);
            const double bottom = cells[2] + du * (cells[3] - cells[2]);
            result.status = TerrainSample::Status::Ok;
            result.height = top + dv * (bottom - top);
            return result;
        }
    }

    // Interpolate between cell centres, which sit at half-integer raster positions.
    const double u = std::min(std::max(column - 0.5, 0.0), columns_ - 1.0);
    const double v = std::min(std::max(row - 0.5, 0.0), rows_ - 1.0);
    const int column0 = std::min(static_cast<int>(u), std::max(columns_ - 2, 0));
    const int row0 = std::min(static_cast<int>(v), std::max(rows_ - 2, 0));
    const int width = std::min(2, columns_);
    const int height = std::min(2, rows_);
    double cells[4] = {};
    cells_->read(column0, row0, width, height, cells);
    const auto cell = [&](int dc, int dr) { return cells[std::min(dr, height - 1) * width + std::min(dc, width - 1)]; };
    const double du = u - column0;
    const double dv = v - row0;
    double corners[4] = {cell(0, 0), cell(1, 0), cell(0, 1), cell(1, 1)};
    const double weights[4] = {(1 - du) * (1 - dv), du * (1 - dv), (1 - du) * dv, du * dv};
    for (int i = 0; i < 4; ++i) {
        // No-data cells are NaN; one that weighs anything leaves the place without a height.
        if (weights[i] != 0.0 && std::isnan(corners[i])) {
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
