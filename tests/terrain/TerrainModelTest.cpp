#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "terrain/TerrainModel.h"

namespace firepoint::tools {
namespace {

using Status = TerrainSample::Status;

// A GeoTIFF written for the test: `columns` × `rows` cells of `cellSize` from (`west`, `north`)
// in the reference system `epsg`, each cell holding `height(column, row)` at its centre.
template <typename HeightOf>
std::string writeRaster(const std::string& name, int epsg, double west, double north, double cellSize, int columns,
                        int rows, HeightOf height, const double* noData = nullptr) {
    GDALAllRegister();
    const std::string path = ::testing::TempDir() + name;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* dataset = driver->Create(path.c_str(), columns, rows, 1, GDT_Float64, nullptr);
    double geoTransform[6] = {west, cellSize, 0.0, north, 0.0, -cellSize};
    dataset->SetGeoTransform(geoTransform);
    OGRSpatialReference srs;
    srs.importFromEPSG(epsg);
    dataset->SetSpatialRef(&srs);
    std::vector<double> cells(static_cast<std::size_t>(columns * rows));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            cells[static_cast<std::size_t>(row * columns + column)] = height(column, row);
        }
    }
    GDALRasterBand* band = dataset->GetRasterBand(1);
    if (noData) band->SetNoDataValue(*noData);
    EXPECT_EQ(band->RasterIO(GF_Write, 0, 0, columns, rows, cells.data(), columns, rows, GDT_Float64, 0, 0, nullptr),
              CE_None);
    GDALClose(dataset);
    return path;
}

// A plane rising 10 m per cell eastwards and 5 m per cell southwards: bilinear interpolation
// reproduces a plane exactly, so every expected height is computed by hand from the plane.
constexpr double kWest = -120.70;
constexpr double kNorth = 38.75;
constexpr double kCell = 0.001;
double plane(double column, double row) {
    return 500.0 + 10.0 * column + 5.0 * row;
}

TEST(TerrainModel, InterpolatesAKnownSlopeBilinearly) {
    const std::string path =
        writeRaster("slope.tif", 4326, kWest, kNorth, kCell, 20, 20, [](int c, int r) { return plane(c, r); });
    const TerrainModel terrain(path);
    struct Case {
        const char* what;
        double column;  // raster position of the sample, in cells from the west edge
        double row;
    };
    const Case cases[] = {
        {"on a cell centre", 3.5, 4.5},
        {"between four centres", 7.25, 2.75},
        {"a quarter cell inside the west edge", 0.25, 9.5},
        {"on the south-east corner cell", 19.5, 19.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TerrainSample sample = terrain.sample(kWest + c.column * kCell, kNorth - c.row * kCell);
        ASSERT_EQ(sample.status, Status::Ok);
        // Within half a cell of the edge the edge cells extend outwards: clamp like the model.
        const double column = std::min(std::max(c.column - 0.5, 0.0), 19.0);
        const double row = std::min(std::max(c.row - 0.5, 0.0), 19.0);
        EXPECT_NEAR(sample.height, plane(column, row), 1e-6);
    }
}

TEST(TerrainModel, TransformsFromWgs84IntoTheRastersSystem) {
    // UTM zone 10 north: 30 m cells around 500 km east, 4 290 km north (about -121.0, 38.75).
    const double west = 500000.0;
    const double north = 4290000.0;
    const std::string path =
        writeRaster("utm.tif", 32610, west, north, 30.0, 40, 40, [](int c, int r) { return plane(c, r); });
    const TerrainModel terrain(path);

    OGRSpatialReference utm;
    utm.importFromEPSG(32610);
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformation* toWgs84 = OGRCreateCoordinateTransformation(&utm, &wgs84);
    ASSERT_NE(toWgs84, nullptr);
    double x = west + 12.25 * 30.0;
    double y = north - 20.5 * 30.0;
    ASSERT_TRUE(toWgs84->Transform(1, &x, &y));
    OGRCoordinateTransformation::DestroyCT(toWgs84);

    const TerrainSample sample = terrain.sample(x, y);
    ASSERT_EQ(sample.status, Status::Ok);
    EXPECT_NEAR(sample.height, plane(11.75, 20.0), 1e-4);
}

TEST(TerrainModel, SamplesManyPlacesAsItSamplesOne) {
    const std::string path =
        writeRaster("many.tif", 4326, kWest, kNorth, kCell, 20, 20, [](int c, int r) { return plane(c, r); });
    const TerrainModel terrain(path);
    const std::vector<double> longitudes = {kWest + 3.25 * kCell, kWest - kCell, std::nan(""), kWest + 19.9 * kCell};
    const std::vector<double> latitudes = {kNorth - 7.5 * kCell, kNorth - kCell, kNorth, kNorth - 0.1 * kCell};
    const std::vector<RasterPosition> positions = terrain.rasterPositions(longitudes, latitudes);
    ASSERT_EQ(positions.size(), longitudes.size());
    EXPECT_NEAR(positions[0].column, 3.25, 1e-9);
    EXPECT_NEAR(positions[0].row, 7.5, 1e-9);
    EXPECT_NEAR(positions[1].column, -1.0, 1e-9);
    EXPECT_TRUE(std::isnan(positions[2].column));
    const std::vector<TerrainSample> samples = terrain.sampleAt(positions);
    ASSERT_EQ(samples.size(), longitudes.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        const TerrainSample one = terrain.sample(longitudes[i], latitudes[i]);
        EXPECT_EQ(samples[i].status, one.status);
        EXPECT_EQ(samples[i].height, one.height);
    }
    EXPECT_EQ(samples[0].status, Status::Ok);
    EXPECT_EQ(samples[1].status, Status::Outside);
    EXPECT_EQ(samples[3].status, Status::Ok);
}

TEST(TerrainModel, SaysSoOutsideTheRasterAndOnNoData) {
    const double noData = -9999.0;
    const std::string path = writeRaster(
        "holes.tif", 4326, kWest, kNorth, kCell, 10, 10,
        [&](int c, int r) { return (c == 5 && r == 5) ? noData : plane(c, r); }, &noData);
    const TerrainModel terrain(path);

    struct Case {
        const char* what;
        double longitude;
        double latitude;
        Status expected;
    };
    const Case cases[] = {
        {"west of the raster", kWest - kCell, kNorth - 5 * kCell, Status::Outside},
        {"north of the raster", kWest + 5 * kCell, kNorth + 0.5 * kCell, Status::Outside},
        {"NaN longitude", std::nan(""), kNorth - 5 * kCell, Status::Outside},
        {"next to the no-data cell", kWest + 5.2 * kCell, kNorth - 5.7 * kCell, Status::NoData},
        {"on the no-data cell's centre", kWest + 5.5 * kCell, kNorth - 5.5 * kCell, Status::NoData},
        {"two cells away from it", kWest + 2.5 * kCell, kNorth - 2.5 * kCell, Status::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(terrain.sample(c.longitude, c.latitude).status, c.expected);
    }
}

// Values no surface has are no-data, declared or not: infinities and NaN (which interpolated
// give NaN heights that pass every comparison), the largest float (the usual fill where a raster
// declares no no-data value), heights beyond any on Earth. Heights at the limits still count.
TEST(TerrainModel, ValuesNoSurfaceHasAreNoData) {
    struct Case {
        const char* what;
        double value;
        Status expected;
    };
    const Case cases[] = {
        {"+inf", HUGE_VAL, Status::NoData},       {"-inf", -HUGE_VAL, Status::NoData},
        {"NaN", std::nan(""), Status::NoData},    {"the largest float", 3.4028234663852886e38, Status::NoData},
        {"1.4e14 m", 1.4e14, Status::NoData},     {"above 9 000 m", 9000.5, Status::NoData},
        {"below -500 m", -500.5, Status::NoData}, {"9 000 m", 9000.0, Status::Ok},
        {"-500 m", -500.0, Status::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            writeRaster(std::string("odd-") + std::to_string(&c - cases) + ".tif", 4326, kWest, kNorth, kCell, 10, 10,
                        [&](int column, int row) { return column == 5 && row == 5 ? c.value : plane(column, row); });
        const TerrainModel terrain(path);
        const TerrainSample on = terrain.sample(kWest + 5.5 * kCell, kNorth - 5.5 * kCell);
        EXPECT_EQ(on.status, c.expected);
        if (c.expected == Status::Ok) {
            EXPECT_EQ(on.height, c.value);
        }
        // Beside it, weighing something, the cell leaves the place without a height as well.
        EXPECT_EQ(terrain.sample(kWest + 5.2 * kCell, kNorth - 5.8 * kCell).status, c.expected);
        EXPECT_EQ(terrain.sample(kWest + 2.5 * kCell, kNorth - 2.5 * kCell).status, Status::Ok);
    }
}

// A raster in degrees holds its terrain at every longitude modulo 360: a tile across the
// antimeridian (179.5 .. 180.5) and a 0 .. 360 grid are met at -179.7 as at 180.3, and one
// starting below -180 at 175.
TEST(TerrainModel, TakesLongitudesModulo360) {
    struct Case {
        const char* what;
        double west;
        double longitude;  // as a place gives it
        double column;     // where it lies in the raster
    };
    const Case cases[] = {
        {"a tile across the antimeridian, east of it", 179.5, -179.7, 800.0},
        {"a tile across the antimeridian, west of it", 179.5, 179.9, 400.0},
        {"the same tile, a place written past 180", 179.5, 180.3, 800.0},
        {"a tile starting below -180", -180.5, 179.75, 250.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeRaster(std::string("wrap-") + std::to_string(&c - cases) + ".tif", 4326, c.west,
                                             kNorth, kCell, 1000, 20, [](int col, int row) { return plane(col, row); });
        const TerrainModel terrain(path);
        const TerrainSample sample = terrain.sample(c.longitude, kNorth - 10.5 * kCell);
        ASSERT_EQ(sample.status, Status::Ok);
        EXPECT_NEAR(sample.height, plane(c.column - 0.5, 10.0), 1e-6);
    }
    // A whole 0 .. 360 grid of 1-degree cells: its east half is the world west of Greenwich.
    const std::string world = writeRaster("wrap-world.tif", 4326, 0.0, 90.0, 1.0, 360, 180,
                                          [](int column, int) { return column >= 180 ? 1000.0 : 10.0; });
    const TerrainModel terrain(world);
    EXPECT_EQ(terrain.sample(-120.5, 38.5).height, 1000.0);
    EXPECT_EQ(terrain.sample(60.5, 38.5).height, 10.0);
    EXPECT_EQ(terrain.sample(-120.5, 38.5).status, Status::Ok);
    EXPECT_EQ(terrain.sample(-0.5 - 360.0, 38.5).height, 1000.0);
}

// Tiles as they come, mosaicked by a VRT: one raster, met across the seam between them and
// across the antimeridian where the mosaic holds both sides.
TEST(TerrainModel, ReadsAVrtMosaicAsOneRaster) {
    const std::string west =
        writeRaster("tile-west.tif", 4326, 179.0, kNorth, kCell, 1000, 20, [](int, int) { return 100.0; });
    const std::string east = writeRaster("tile-east.tif", 4326, 180.0, kNorth, kCell, 1000, 20,
                                         [](int column, int) { return 200.0 + column; });
    const std::string mosaic = ::testing::TempDir() + "tiles.vrt";
    const char* tiles[] = {west.c_str(), east.c_str()};
    int failed = FALSE;
    GDALDatasetH vrt = GDALBuildVRT(mosaic.c_str(), 2, nullptr, tiles, nullptr, &failed);
    ASSERT_NE(vrt, nullptr);
    GDALClose(vrt);
    const TerrainModel terrain(mosaic);
    EXPECT_EQ(terrain.columns(), 2000);
    EXPECT_EQ(terrain.sample(179.5, kNorth - 10.5 * kCell).height, 100.0);
    // -179.8995 is 180.1005: the east tile's centre of its column 100.
    const TerrainSample east180 = terrain.sample(-179.8995, kNorth - 10.5 * kCell);
    ASSERT_EQ(east180.status, Status::Ok);
    EXPECT_NEAR(east180.height, 300.0, 1e-6);
    // Across the seam, between the last centre of one tile and the first of the other.
    EXPECT_NEAR(terrain.sample(180.0, kNorth - 10.5 * kCell).height, 150.0, 1e-6);
}

// Models for other threads share the cells (kept in blocks of 256 x 256, so that these samples
// read across a block's edge) and sample as the first one does, all at once.
TEST(TerrainModel, ModelsForOtherThreadsSampleAsTheFirst) {
    const std::string path =
        writeRaster("threads.tif", 4326, kWest, kNorth, kCell, 300, 300, [](int c, int r) { return plane(c, r); });
    const TerrainModel first(path);
    std::vector<std::unique_ptr<TerrainModel>> others;
    for (int i = 0; i < 4; ++i) others.push_back(first.forAnotherThread());
    std::vector<std::thread> threads;
    std::vector<int> wrong(others.size(), 0);
    for (std::size_t t = 0; t < others.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const double column = 0.5 + (i * 7 + static_cast<int>(t) * 131) % 299;
                const double row = 0.5 + (i * 13) % 299;
                const TerrainSample sample = others[t]->sample(kWest + column * kCell, kNorth - row * kCell);
                if (sample.status != Status::Ok || std::fabs(sample.height - plane(column - 0.5, row - 0.5)) > 1e-6) {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < others.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(TerrainModel, RefusesFilesItCannotUseWithTheReason) {
    const std::string noSrs = ::testing::TempDir() + "no-srs.tif";
    GDALAllRegister();
    GDALDataset* dataset =
        GetGDALDriverManager()->GetDriverByName("GTiff")->Create(noSrs.c_str(), 4, 4, 1, GDT_Float32, nullptr);
    double geoTransform[6] = {0, 1, 0, 0, 0, -1};
    dataset->SetGeoTransform(geoTransform);
    GDALClose(dataset);
    const std::string text = ::testing::TempDir() + "not-a-raster.txt";
    std::ofstream(text) << "heights, but not as a raster\n";

    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {::testing::TempDir() + "does-not-exist.tif", "No such file or directory"},
        {text, "is not in a format a planner reads"},
        {noSrs, "has no reference system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            TerrainModel terrain(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("terrain model " + c.path + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(TerrainModel, CellsThatCannotBeReadAreAnErrorNotAPlaceOutside) {
    const std::string whole =
        writeRaster("whole.tif", 4326, kWest, kNorth, kCell, 200, 200, [](int c, int r) { return plane(c, r); });
    // The same file cut short, as an interrupted copy leaves it: its header still opens.
    const std::string path = ::testing::TempDir() + "cut-short.tif";
    {
        std::ifstream in(whole, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    const TerrainModel terrain(path);
    EXPECT_EQ(terrain.sample(kWest + 10 * kCell, kNorth - 10 * kCell).status, Status::Ok) << "the part still there";
    try {
        const TerrainSample lost = terrain.sample(kWest + 100 * kCell, kNorth - 190 * kCell);
        ADD_FAILURE() << "read as status " << static_cast<int>(lost.status);
    } catch (const TerrainReadError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("terrain model " + path + ": cannot read its heights: ", 0), 0u) << message;
        EXPECT_GT(message.size(), std::string("terrain model " + path + ": cannot read its heights: ").size());
    }
}

}  // namespace
}  // namespace firepoint::tools
