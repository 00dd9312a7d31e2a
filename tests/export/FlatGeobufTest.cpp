// A FlatGeobuf file of routes holds, field for field and vertex for vertex, what a GeoPackage of
// the same routes holds: its one layer the points of each route, then the route's line.
#include <cpl_error.h>
#include <gdal_priv.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BatchRoutes.h"
#include "ScratchFiles.h"
#include "VectorFileReader.h"
#include "export/RouteExport.h"

namespace firepoint::tools {
namespace {

namespace fs = std::filesystem;
using testing::batchRoute;
using testing::batchValues;
using testing::kBatchFields;

class FlatGeobuf : public ::testing::Test {
protected:
    void SetUp() override {
        GDALAllRegister();
        scratch_ = testing::makeScratchDirectory("flatgeobuf");
        ASSERT_FALSE(scratch_.empty());
    }
    void TearDown() override { fs::remove_all(scratch_); }

    void write(const fs::path& path, int routes) {
        const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
        RouteWriter writer(*routeFormatForPath(path.string()), path.string(), true, kBatchFields);
        for (int i = 0; i < routes; ++i) writer.add(batchRoute(i, false), batchValues(i));
        writer.finish();
    }

    fs::path scratch_;
};

TEST_F(FlatGeobuf, ReadsBackAsTheGeoPackageOfTheSameRoutes) {
    constexpr int kRoutes = 40;
    write(scratch_ / "routes.gpkg", kRoutes);
    write(scratch_ / "routes.fgb", kRoutes);
    const testing::VectorFileRead reference = testing::readVectorFile(scratch_ / "routes.gpkg");
    const testing::VectorFileRead read = testing::readVectorFile(scratch_ / "routes.fgb");
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(read.driver, "FlatGeobuf");
    ASSERT_EQ(read.layers, std::vector<std::string>{"route"});

    // The GeoPackage's points and lines in the order the FlatGeobuf file streams them.
    std::vector<const testing::FeatureRead*> points;
    std::vector<const testing::FeatureRead*> lines;
    for (const testing::FeatureRead& feature : reference.features) {
        if (feature.layer == "waypoints") points.push_back(&feature);
        if (feature.layer == "route") lines.push_back(&feature);
    }
    ASSERT_EQ(points.size(), static_cast<std::size_t>(kRoutes) * 11);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRoutes));
    std::vector<const testing::FeatureRead*> expected;
    for (int route = 0; route < kRoutes; ++route) {
        for (int point = 0; point < 11; ++point)
            expected.push_back(points[static_cast<std::size_t>(route * 11 + point)]);
        expected.push_back(lines[static_cast<std::size_t>(route)]);
    }
    ASSERT_EQ(read.features.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("feature " + std::to_string(i));
        // FlatGeobuf keeps what SQLite drops: a NaN (stored as null) and the sign of -0.
        std::map<std::string, std::string> fields = read.features[i].fields;
        for (auto field = fields.begin(); field != fields.end();) {
            if (field->second == "-0") field->second = "0";
            field = field->second == "nan" ? fields.erase(field) : std::next(field);
        }
        EXPECT_EQ(fields, expected[i]->fields);
        EXPECT_EQ(read.features[i].geometry, expected[i]->geometry);
        EXPECT_EQ(read.features[i].vertices, expected[i]->vertices);
    }
}

// GDAL writes a FlatGeobuf file's header with its first feature; a batch that planned nothing
// still leaves a file that opens, with no features.
TEST_F(FlatGeobuf, AFileWithoutRoutesOpens) {
    write(scratch_ / "none.fgb", 0);
    const testing::VectorFileRead read = testing::readVectorFile(scratch_ / "none.fgb");
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(read.layers, std::vector<std::string>{"route"});
    EXPECT_TRUE(read.features.empty());
}

// QGIS, where it is installed, opens the file and finds every feature.
TEST_F(FlatGeobuf, QgisLoadsTheFile) {
    const std::string python = FIREPOINT_SYSTEM_PYTHON;
    if (python.empty() || std::system((python + " -c 'import qgis.core' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "QGIS's Python modules are not installed";
    }
    write(scratch_ / "routes.fgb", 30);
    const std::string command = "QT_QPA_PLATFORM=offscreen " + python + " " + FIREPOINT_QGIS_LOAD + " " +
                                (scratch_ / "routes.fgb").string() + " route=360 > " +
                                (scratch_ / "qgis.txt").string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << testing::readFile(scratch_ / "qgis.txt");
    EXPECT_NE(testing::readFile(scratch_ / "qgis.txt").find("route: valid True, 360 features"), std::string::npos);
}

}  // namespace
}  // namespace firepoint::tools
