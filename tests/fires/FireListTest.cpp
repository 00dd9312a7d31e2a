/*
 * Writes small vector sources into the test temp folder, reads them back by path with readFires
 * and compares the records with the values written. A row that gives no usable position stays in
 * the list with a text in problem, so the tests find a fire by its place in the source and look
 * for parts of that text. A source that cannot be read at all must throw std::runtime_error
 * instead. The tests share the temp folder and GDAL's process-wide driver registry, and each
 * writes under file names of its own.
 */
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "FireList.h"

namespace firepoint::tools {
namespace {

// The stream is a temporary that is destroyed at the end of its statement, so the text is flushed
// and the file closed before the path is returned. A file of the same name from an earlier run is
// overwritten.
std::string writeText(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

// Gives the first attribute of that name, or nullptr when the fire has none. The pointer leads
// into the record's own list, so it must not outlive the record.
const vek::qor::qnt::Property* attribute(const FireRecord& fire, const std::string& name) {
    for (const auto& [key, value] : fire.attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

TEST(FireList, FindsCsvPositionsByHeaderNameAndKeepsEveryColumn) {
    // Columns in an order of their own, as hot-spot lists come; the third row's latitude is
    // not a number, the fourth lies beyond the pole, the fifth has a longitude off the globe
    // and the sixth none.
    const std::string path = writeText(
        "hotspots.csv",
        "acq_date,latitude,frp,longitude,confidence,rectWidth\n"
        "2026-08-01,38.7241,12.5,-120.6532,h,200\n"
        "2026-08-01,38.8000,3.0,-120.5000,n,\n"
        "2026-08-02,north,1.0,-120.4000,l,\n"
        "2026-08-02,95.0,1.0,-120.4000,l,\n"
        "2026-08-02,38.0,1.0,500,l,\n"
        "2026-08-02,38.0,1.0,,l,\n");
    const FireList list = readFires(path);

    // All six rows are kept, the four bad ones too. ASSERT stops the test here, because the lines
    // below index into the list.
    ASSERT_EQ(list.fires.size(), 6u);
    EXPECT_EQ(list.columns.front(), "acq_date");

    const FireRecord& first = list.fires[0];
    EXPECT_TRUE(first.problem.empty()) << first.problem;
    EXPECT_DOUBLE_EQ(first.longitude, -120.6532);
    EXPECT_DOUBLE_EQ(first.latitude, 38.7241);
    EXPECT_FALSE(first.height.has_value());
    ASSERT_NE(attribute(first, "frp"), nullptr);
    EXPECT_DOUBLE_EQ(attribute(first, "frp")->getAsDouble(), 12.5);
    ASSERT_NE(attribute(first, "rectWidth"), nullptr);
    EXPECT_DOUBLE_EQ(attribute(first, "rectWidth")->getAsDouble(), 200.0);
    EXPECT_EQ(attribute(list.fires[1], "rectWidth"), nullptr) << "an empty cell is no value";
    // A date keeps the ISO spelling of the source, not OGR's own.
    ASSERT_NE(attribute(first, "acq_date"), nullptr);
    EXPECT_EQ(std::string(attribute(first, "acq_date")->getAsString()), "2026-08-01");

    struct Case {
        std::size_t index;
        const char* problemPart;
    };
    const Case bad[] = {{2, "has latitude \"north\", which is not a number"},
                        {3, "has latitude 95, outside (-90, 90)"},
                        {4, "has longitude 500, outside [-180, 180]"},
                        {5, "has no longitude"}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.index);
        const FireRecord& fire = list.fires[c.index];
        // Rows count from 1 after the header: the fire at index 2 is row 3.
        EXPECT_EQ(fire.row, c.index + 1);
        EXPECT_NE(fire.problem.find(c.problemPart), std::string::npos) << fire.problem;
    }
}

TEST(FireList, TransformsProjectedLayersToWgs84AndReadsHeights) {
    GDALAllRegister();
    const std::string path = ::testing::TempDir() + "fires-utm.gpkg";
    {
        // Zero width, height and bands with GDT_Unknown make a dataset for vector layers, without
        // a raster.
        GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GPKG")->Create(
            path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        ASSERT_NE(dataset, nullptr);
        OGRSpatialReference utm;
        // EPSG:32610 is UTM zone 10 north on WGS84, in metres, so the reader has to transform to
        // get degrees.
        utm.importFromEPSG(32610);
        // The 25D point type gives the layer a Z, which the height check below depends on.
        OGRLayer* layer = dataset->CreateLayer("fires", &utm, wkbPoint25D, nullptr);
        OGRFieldDefn label("label", OFTString);
        // The field has to exist before the feature is created, since the feature takes its fields
        // from the layer's definition.
        layer->CreateField(&label);
        OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
        feature->SetField("label", "ridge");
        OGRPoint point(500000.0, 4290000.0, 612.0);  // on zone 10's central meridian, -123°
        feature->SetGeometry(&point);
        ASSERT_EQ(layer->CreateFeature(feature), OGRERR_NONE);
        OGRFeature::DestroyFeature(feature);
        // Closing writes the GeoPackage out, so it must come before readFires opens the same path.
        GDALClose(dataset);
    }
    const FireList list = readFires(path);
    ASSERT_EQ(list.fires.size(), 1u);
    const FireRecord& fire = list.fires[0];
    ASSERT_TRUE(fire.problem.empty()) << fire.problem;
    // 1e-9 degrees is about 0.1 mm on the ground. The latitude gets 1e-6, about 11 cm, because its
    // reference is rounded to 0.001 seconds, about 3 cm.
    EXPECT_NEAR(fire.longitude, -123.0, 1e-9);
    // 38°45'31.326" N, from PROJ's cs2cs EPSG:32610 → longitude/latitude.
    EXPECT_NEAR(fire.latitude, 38.0 + 45.0 / 60.0 + 31.326 / 3600.0, 1e-6);
    ASSERT_TRUE(fire.height.has_value());
    EXPECT_DOUBLE_EQ(*fire.height, 612.0);
    ASSERT_NE(attribute(fire, "label"), nullptr);
    EXPECT_EQ(std::string(attribute(fire, "label")->getAsString()), "ridge");
}

TEST(FireList, ReportsNonPointsByRowAndRefusesUnreadableFiles) {
    const std::string path = writeText(
        "drawn.geojson",
        R"({"type":"FeatureCollection","features":[
          {"type":"Feature","properties":{"name":"a"},"geometry":{"type":"Point","coordinates":[-120.6,38.7]}},
          {"type":"Feature","properties":{"name":"b"},"geometry":{"type":"LineString","coordinates":[[-120.6,38.7],[-120.5,38.7]]}},
          {"type":"Feature","properties":{"name":"c"},"geometry":null}]})");
    const FireList list = readFires(path);
    // A line and a null geometry still count as fires, so the records stay in step with the
    // features of the source.
    ASSERT_EQ(list.fires.size(), 3u);
    EXPECT_TRUE(list.fires[0].problem.empty());
    EXPECT_NE(list.fires[1].problem.find("not a point"), std::string::npos);
    EXPECT_NE(list.fires[2].problem.find("no position"), std::string::npos);

    // The file exists but holds no vector format, while the next one does not exist. Both must end
    // in an exception, not in an empty list.
    EXPECT_THROW(readFires(writeText("not-vector.txt", "\x01\x02 nothing here")),
                 std::runtime_error);
    EXPECT_THROW(readFires(::testing::TempDir() + "missing.csv"), std::runtime_error);
}

}  // namespace
}  // namespace firepoint::tools
