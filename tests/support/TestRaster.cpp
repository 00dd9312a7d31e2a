/*
 * Fills a grid by calling `height` for each cell, row by row from the north, and writes it through
 * GDAL as a georeferenced GeoTIFF for tests to read.
 */
#include "TestRaster.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cstddef>
#include <vector>

namespace firepoint::testing {

void writeTestRaster(const std::string& path, int epsg, double west, double north, double cell, int columns, int rows,
                     const CellHeight& height) {
    GDALAllRegister();
    GDALDataset* raster =
        GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), columns, rows, 1, GDT_Float64, nullptr);
    ASSERT_NE(raster, nullptr) << path;
    // Rows run southwards, so the row step is negative: with `north` 38.75 and `cell` 0.001, row
    // 10 starts at 38.74.
    double geoTransform[6] = {west, cell, 0.0, north, 0.0, -cell};
    raster->SetGeoTransform(geoTransform);
    OGRSpatialReference srs;
    srs.importFromEPSG(epsg);
    raster->SetSpatialRef(&srs);
    std::vector<double> cells(static_cast<std::size_t>(columns) * rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            cells[static_cast<std::size_t>(row) * columns + column] = height(column, row);
        }
    }
    EXPECT_EQ(raster->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, columns, rows, cells.data(), columns, rows,
                                                 GDT_Float64, 0, 0, nullptr),
              CE_None);
    // Closing flushes the dataset, so `path` is complete only after this.
    GDALClose(raster);
}

}  // namespace firepoint::testing
