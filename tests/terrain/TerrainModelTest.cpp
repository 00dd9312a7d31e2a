#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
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

// Legs are sampled at steps derived from the cell's size on the ground, in any reference system.
TEST(TerrainModel, KnowsItsCellSizeOnTheGround) {
    const std::string geographic = writeRaster("cells-geographic.tif", 4326, kWest, kNorth, kCell, 20, 20,
                                               [](int c, int r) { return plane(c, r); });
    // UTM zone 10 north, 30 m cells, its western edge on the zone's central meridian.
    const std::string projected = writeRaster("cells-utm.tif", 32610, 500000.0, 4290000.0, 30.0, 40, 40,
                                              [](int c, int r) { return plane(c, r); });
    // WGS 84: a cell 0.001 degrees wide along a parallel of latitude phi is a * cos(phi) /
    // sqrt(1 - e^2 sin^2(phi)) * 0.001 * pi / 180 long (the geodesic across it is shorter by
    // far less than a millimetre); a meridian's 0.001 degrees are longer.
    const double a = 6378137.0;
    const double e2 = 0.00669437999014;
    const double latitude = kNorth - 10.5 * kCell;
    const double phi = latitude * M_PI / 180.0;
    const double parallelCell =
        a * std::cos(phi) / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi)) * kCell * M_PI / 180.0;
    EXPECT_NEAR(TerrainModel(geographic).cellSizeMetres(kWest + 10.5 * kCell, latitude), parallelCell, 1e-3);
    // On the central meridian UTM's scale is 0.9996: a 30 m grid cell is 30 / 0.9996 m long on the ground.
    const TerrainModel utm(projected);
    EXPECT_NEAR(utm.cellSizeMetres(-123.0, 38.7), 30.0 / 0.9996, 2e-3);
    // Beyond the raster's edge the grid goes on.
    EXPECT_NEAR(utm.cellSizeMetres(-123.0, 38.0), 30.0 / 0.9996, 2e-3);
    EXPECT_TRUE(std::isnan(utm.cellSizeMetres(std::nan(""), 38.7)));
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
        {text, "not recognized as a supported file format"},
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
