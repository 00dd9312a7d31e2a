/*
 * Drives FireReader through sources written on the spot and checks columns, positions, heights,
 * attributes and refusals. The path under test has two steps: the reader opens a source, knows its
 * columns and hands out one FireFeature per call of next, and a RecordMaker built on that reader
 * turns each feature into a FireRecord. The split lets one thread read while several make records,
 * each with a maker of its own. A bad row becomes a record with a text in problem, whereas a
 * source that cannot be opened throws std::runtime_error. The tests share only the temp folder and
 * GDAL's driver registry.
 */
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fires/FireReader.h"

namespace firepoint::tools {
namespace {

// The temporary stream closes the file at the end of its statement, so a reader can open the
// returned path at once. Two calls with the same name write the same file, the later one replacing
// the earlier.
std::string writeText(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

// Every fire of a source and its column names, as a batch reads them.
struct FiresRead {
    std::vector<std::string> columns;
    std::vector<FireRecord> fires;
};

// Runs both steps on one thread. The maker is built on the reader, so the reader is declared first
// and destroyed last. One feature object serves the whole loop: each record is made before next
// fills the object again. Exceptions from opening the source pass through to the caller.
FiresRead readFires(const std::string& path) {
    FireReader reader(path);
    FireReader::RecordMaker maker(reader);
    FiresRead read;
    for (const FireColumn& column : reader.columns()) read.columns.push_back(column.name);
    for (FireFeature feature; reader.next(feature);) read.fires.push_back(maker.make(feature));
    return read;
}

// Returns nullptr when the record has no attribute of that name, which is how an empty cell shows.
// The pointer is good only as long as the record and its attribute list are unchanged.
const vek::qor::qnt::Property* attribute(const FireRecord& fire, const std::string& name) {
    for (const auto& [key, value] : fire.attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

TEST(FireReader, FindsCsvPositionsByHeaderNameAndKeepsEveryColumn) {
    // Columns in an order of their own, as hot-spot lists come; the third row's latitude is
    // not a number, the fourth lies beyond the pole, the fifth has a longitude off the globe
    // and the sixth none.
    const std::string path = writeText("hotspots.csv",
                                       "acq_date,latitude,frp,longitude,confidence,rectWidth\n"
                                       "2026-08-01,38.7241,12.5,-120.6532,h,200\n"
                                       "2026-08-01,38.8000,3.0,-120.5000,n,\n"
                                       "2026-08-02,north,1.0,-120.4000,l,\n"
                                       "2026-08-02,95.0,1.0,-120.4000,l,\n"
                                       "2026-08-02,38.0,1.0,500,l,\n"
                                       "2026-08-02,38.0,1.0,,l,\n");
    const FiresRead list = readFires(path);

    // Bad rows are counted with the good ones. The ASSERT guards the indexing below, up to
    // fires[5].
    ASSERT_EQ(list.fires.size(), 6u);
    EXPECT_EQ(list.columns.front(), "acq_date");

    const FireRecord& first = list.fires[0];
    EXPECT_TRUE(first.problem.empty()) << first.problem;
    EXPECT_DOUBLE_EQ(first.longitude, -120.6532);
    EXPECT_DOUBLE_EQ(first.latitude, 38.7241);
    // The source has no height column, so the height must be absent and not 0.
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
    // Index 3 is the row with latitude 95 and index 4 the one with longitude 500. The brackets in
    // the texts show the ranges: a latitude of exactly 90 is out, a longitude of exactly 180 is
    // in.
    const Case bad[] = {{2, "has latitude \"north\", which is not a number"},
                        {3, "has latitude 95, outside (-90, 90)"},
                        {4, "has longitude 500, outside [-180, 180]"},
                        {5, "has no longitude"}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.index);
        const FireRecord& fire = list.fires[c.index];
        // The index counts from 0 and the row from 1, so the fire at index 5 must report row 6.
        EXPECT_EQ(fire.row, c.index + 1);
        EXPECT_NE(fire.problem.find(c.problemPart), std::string::npos) << fire.problem;
    }
}

TEST(FireReader, TransformsProjectedLayersToWgs84AndReadsHeights) {
    GDALAllRegister();
    const std::string path = ::testing::TempDir() + "fires-utm.gpkg";
    {
        // A size of 0 by 0 with no bands and GDT_Unknown asks the driver for a dataset of vector
        // layers alone.
        GDALDataset* dataset =
            GetGDALDriverManager()->GetDriverByName("GPKG")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        ASSERT_NE(dataset, nullptr);
        OGRSpatialReference utm;
        // UTM zone 10 north on WGS84: eastings and northings in metres, which would be far outside
        // the degree ranges if they were read untransformed.
        utm.importFromEPSG(32610);
        // A plain wkbPoint layer is declared without Z; the 25D type declares one for the 612 m
        // below.
        OGRLayer* layer = dataset->CreateLayer("fires", &utm, wkbPoint25D, nullptr);
        OGRFieldDefn label("label", OFTString);
        layer->CreateField(&label);
        OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
        feature->SetField("label", "ridge");
        OGRPoint point(500000.0, 4290000.0, 612.0);  // on zone 10's central meridian, -123°
        // SetGeometry copies the point, so the local one stays owned by this block and the feature
        // can be destroyed on its own.
        feature->SetGeometry(&point);
        ASSERT_EQ(layer->CreateFeature(feature), OGRERR_NONE);
        OGRFeature::DestroyFeature(feature);
        // The file is complete only once the dataset is closed; readFires opens it right after
        // this block.
        GDALClose(dataset);
    }
    const FiresRead list = readFires(path);
    ASSERT_EQ(list.fires.size(), 1u);
    const FireRecord& fire = list.fires[0];
    ASSERT_TRUE(fire.problem.empty()) << fire.problem;
    // The easting of 500000 is the false easting of the central meridian, so the longitude is
    // exact but for rounding. The latitude is compared to 1e-6 degrees, about 11 cm, as its
    // reference has only three decimals of a second.
    EXPECT_NEAR(fire.longitude, -123.0, 1e-9);
    // 38°45'31.326" N, from PROJ's cs2cs EPSG:32610 → longitude/latitude.
    EXPECT_NEAR(fire.latitude, 38.0 + 45.0 / 60.0 + 31.326 / 3600.0, 1e-6);
    ASSERT_TRUE(fire.height.has_value());
    EXPECT_DOUBLE_EQ(*fire.height, 612.0);
    ASSERT_NE(attribute(fire, "label"), nullptr);
    EXPECT_EQ(std::string(attribute(fire, "label")->getAsString()), "ridge");
}

// Heights where the file puts them. A KML pin as a globe viewer saves it ("lon,lat,0", no
// altitudeMode) is clamped to the ground: 0 is not its height above the sea, and no more is the
// height of one relative to the ground; only an absolute one has a height of its own. A GPX
// waypoint's height is its <ele>, which is not part of its geometry.
TEST(FireReader, HeightsAreTheFilesOwnOnlyWhereItSaysSo) {
    // The first pin has height 0 and the clamped one 612, and neither may come out as a height:
    // the altitudeMode decides, not the number.
    const std::string kml = writeText("pins.kml", R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Placemark><name>saved</name><Point><coordinates>-120.6532,38.7241,0</coordinates></Point></Placemark>
<Placemark><name>absolute</name><Point><altitudeMode>absolute</altitudeMode>
  <coordinates>-120.6532,38.7241,612</coordinates></Point></Placemark>
<Placemark><name>relative</name><Point><altitudeMode>relativeToGround</altitudeMode>
  <coordinates>-120.6532,38.7241,20</coordinates></Point></Placemark>
<Placemark><name>clamped</name><Point><altitudeMode>clampToGround</altitudeMode>
  <coordinates>-120.6532,38.7241,612</coordinates></Point></Placemark>
</Document></kml>
)");
    // The second waypoint has no ele. Its height must be absent, and without a note, since nothing
    // in the file was set aside.
    const std::string gpx = writeText("waypoints.gpx", R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="38.7241" lon="-120.6532"><ele>612.5</ele><name>with ele</name></wpt>
<wpt lat="38.7000" lon="-120.6000"><name>without</name></wpt>
</gpx>
)");
    struct Case {
        // Also tells which of the two lists the case belongs to.
        std::string path;
        std::size_t fire;
        std::optional<double> height;
        const char* note;  // part of the fire's height note; empty for none
    };
    const Case cases[] = {
        {kml, 0, std::nullopt, "without an altitudeMode (KML's default: clampToGround)"},
        {kml, 1, 612.0, ""},
        {kml, 2, std::nullopt, "with altitudeMode relativeToGround"},
        {kml, 3, std::nullopt, "with altitudeMode clampToGround"},
        {gpx, 0, 612.5, ""},
        {gpx, 1, std::nullopt, ""},
    };
    // Each source is read once and its list serves all of its cases.
    const FiresRead pins = readFires(kml);
    const FiresRead waypoints = readFires(gpx);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " fire " + std::to_string(c.fire));
        const FiresRead& list = c.path == kml ? pins : waypoints;
        // Guards the index on the next line: a reader that dropped a placemark fails here and does
        // not read past the end.
        ASSERT_GT(list.fires.size(), c.fire);
        const FireRecord& fire = list.fires[c.fire];
        ASSERT_TRUE(fire.problem.empty()) << fire.problem;
        // Compares the optionals whole: an absent height equals only another absent one, so a
        // height of 0 would not pass for none.
        EXPECT_EQ(fire.height, c.height);
        // An empty note must be checked by equality, because find with an empty text succeeds in
        // any string.
        if (*c.note == '\0') {
            EXPECT_EQ(fire.heightNote, "");
        } else {
            EXPECT_NE(fire.heightNote.find(c.note), std::string::npos) << fire.heightNote;
            // The ending is the same for the missing, relative and clamped modes; only the part
            // checked above differs.
            EXPECT_NE(fire.heightNote.find("stands on the ground and has no height of its own"), std::string::npos);
        }
    }
}

TEST(FireReader, ReportsNonPointsByRow) {
    const std::string path = writeText("drawn.geojson",
                                       R"({"type":"FeatureCollection","features":[
          {"type":"Feature","properties":{"name":"a"},"geometry":{"type":"Point","coordinates":[-120.6,38.7]}},
          {"type":"Feature","properties":{"name":"b"},"geometry":{"type":"LineString","coordinates":[[-120.6,38.7],[-120.5,38.7]]}},
          {"type":"Feature","properties":{"name":"c"},"geometry":null}]})");
    const FiresRead list = readFires(path);
    // The line and the null geometry each give a record, so a report can name their rows.
    ASSERT_EQ(list.fires.size(), 3u);
    EXPECT_TRUE(list.fires[0].problem.empty());
    EXPECT_NE(list.fires[1].problem.find("not a point"), std::string::npos);
    // A feature without geometry gets another text than one with the wrong kind, so the two can be
    // told apart.
    EXPECT_NE(list.fires[2].problem.find("no position"), std::string::npos);
}

TEST(FireReader, RefusalsGiveTheReason) {
    // One source that exists but is in no known format, one missing file and one file in a missing
    // folder. The last two must give the system's reason, not the one about the format.
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {writeText("not-vector.txt", "\x01\x02 nothing here"), "is not in a format a planner reads"},
        {::testing::TempDir() + "missing.csv", "No such file or directory"},
        {::testing::TempDir() + "missing-folder/fires.geojson", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            readFires(c.path);
            // Reached only when no exception came. ADD_FAILURE does not leave the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // rfind from position 0 can match only at the start, so this checks that the message
            // begins with the path and not merely that it holds it somewhere.
            EXPECT_EQ(message.rfind("cannot read fires from " + c.path + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(FireReader, PositionColumnsAreChosenByNameNotByOrder) {
    struct Case {
        const char* name;
        const char* text;
        double longitude;
        double latitude;
        std::optional<double> height;
    };
    // In the first case x and y stand first and still lose to longitude and latitude. In the
    // second, names match whatever their case, and Altitude gives 640 although z comes before it
    // with 1. In the third, lng is taken with -121 and long with -122 is not.
    const Case cases[] = {
        {"x-first", "x,y,longitude,latitude\n1,2,-120.5,38.5\n", -120.5, 38.5, std::nullopt},
        {"mixed", "Y,lon,X,Lat,z,Altitude\n5,-120.25,6,38.25,1,640\n", -120.25, 38.25, 640.0},
        {"short-names", "alt,lng,lat,long\n700,-121,39,-122\n", -121.0, 39.0, 700.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name goes into the file name, so each case reads a file of its own.
        const FiresRead list = readFires(writeText(std::string("columns-") + c.name + ".csv", c.text));
        ASSERT_EQ(list.fires.size(), 1u);
        const FireRecord& fire = list.fires[0];
        ASSERT_TRUE(fire.problem.empty()) << fire.problem;
        EXPECT_DOUBLE_EQ(fire.longitude, c.longitude);
        EXPECT_DOUBLE_EQ(fire.latitude, c.latitude);
        EXPECT_EQ(fire.height, c.height);
    }
    // The position here is good and only the height is bad. The fire must be reported for it, not
    // accepted as one without a height.
    const FiresRead bad = readFires(writeText("columns-bad-height.csv", "lon,lat,height\n-120,38,high\n"));
    ASSERT_EQ(bad.fires.size(), 1u);
    EXPECT_EQ(bad.fires[0].problem, "has height \"high\", which is not a number") << "a height is never made up";
}

TEST(FireReader, CsvCellsAreKeptAsWritten) {
    // A satellite hot-spot list as it is published, with columns added that need a type each.
    const std::string path =
        writeText("firms.csv",
                  "latitude,longitude,bright_ti4,scan,track,acq_date,acq_time,satellite,instrument,confidence,version,"
                  "bright_ti5,frp,daynight,count,big,mixed,flag,plus,digits,name,rectClockwise\n"
                  "38.72412,-120.65321,367.62,0.39,0.36,2026-08-02,0942,N,VIIRS,n,2.0NRT,295.1,10.5,D,"
                  "1,5000000000,1,true,+5,0.12345678901234567,ridge,yes\n"
                  "38.80001,-120.50002,331.4,0.45,0.39,2026-08-02,1200,N,VIIRS,h,2.0NRT,290.63,3.08,N,"
                  "2,-7,2.5,false,6,1.5,,\n");
    const FiresRead list = readFires(path);
    ASSERT_EQ(list.fires.size(), 2u);
    using Kind = vek::qor::qnt::Property::Kind;
    // The expected kind belongs to the whole column, while the text belongs to the cell of one
    // fire.
    struct Case {
        std::size_t fire;
        const char* column;
        Kind kind;
        const char* text;  // as getAsString gives it
    };
    // One cell that a number would not keep as written makes its whole column text: 0942 would
    // lose its zero, so 1200 below it is text too. The same holds for +5, and for digits, whose 17
    // significant digits are more than a double is sure to keep. 5000000000 is above 2147483647,
    // the largest 32-bit integer, so -7 in that column is 64-bit as well. The 1 in mixed is real
    // because of the 2.5 in the next row.
    const Case cases[] = {
        {0, "satellite", Kind::String, "N"},
        {0, "daynight", Kind::String, "D"},
        {1, "daynight", Kind::String, "N"},
        {0, "acq_time", Kind::String, "0942"},
        {1, "acq_time", Kind::String, "1200"},
        {0, "acq_date", Kind::String, "2026-08-02"},
        {0, "confidence", Kind::String, "n"},
        {0, "version", Kind::String, "2.0NRT"},
        {0, "bright_ti4", Kind::Real, nullptr},
        {1, "frp", Kind::Real, nullptr},
        {0, "latitude", Kind::Real, nullptr},
        {0, "count", Kind::Integer, "1"},
        {0, "big", Kind::Integer64, "5000000000"},
        {1, "big", Kind::Integer64, "-7"},
        {0, "mixed", Kind::Real, nullptr},
        {0, "flag", Kind::String, "true"},
        {1, "flag", Kind::String, "false"},
        {0, "plus", Kind::String, "+5"},
        {0, "digits", Kind::String, "0.12345678901234567"},
        {0, "rectClockwise", Kind::String, "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " of fire " + std::to_string(c.fire));
        const vek::qor::qnt::Property* value = attribute(list.fires[c.fire], c.column);
        // Ends the test when the column is missing, since the lines below go through the pointer.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->kind(), c.kind);
        // Cases of kind Real have no text, because the spelling of a double is not what is tested;
        // two of their values are compared as numbers after the loop.
        if (c.text != nullptr) {
            EXPECT_EQ(std::string(value->getAsString()), c.text);
        }
    }
    EXPECT_DOUBLE_EQ(attribute(list.fires[0], "bright_ti4")->getAsDouble(), 367.62);
    EXPECT_DOUBLE_EQ(attribute(list.fires[1], "mixed")->getAsDouble(), 2.5);
    // An empty cell is no value, in a text column too: it overrides nothing.
    EXPECT_EQ(attribute(list.fires[1], "name"), nullptr);
    // Were the empty cell an empty text, it would count as a given value for this fire.
    EXPECT_EQ(attribute(list.fires[1], "rectClockwise"), nullptr);
}

using Kind = vek::qor::qnt::Property::Kind;

// A GeoPackage of point layers, each a list of (field name, type) and of rows of field values.
struct TestLayer {
    const char* name;
    std::vector<std::pair<const char*, OGRFieldType>> fields;
    // Only a count: writeGeoPackage makes the values up from the row number.
    int rows;
};

// Writes the layers in the order given, all in the one coordinate system of epsg, and returns the
// path of the closed file. Row numbers start at 0 again in each layer. The points suit EPSG 4326,
// in degrees, or a UTM zone, in metres; any code other than 4326 gets the metres.
std::string writeGeoPackage(const std::string& name, const std::vector<TestLayer>& layers, int epsg) {
    GDALAllRegister();
    const std::string path = ::testing::TempDir() + name;
    GDALDataset* dataset =
        GetGDALDriverManager()->GetDriverByName("GPKG")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    EXPECT_NE(dataset, nullptr);
    OGRSpatialReference srs;
    srs.importFromEPSG(epsg);
    for (const TestLayer& spec : layers) {
        OGRLayer* layer = dataset->CreateLayer(spec.name, &srs, wkbPoint, nullptr);
        for (const auto& [field, type] : spec.fields) {
            OGRFieldDefn definition(field, type);
            // GDAL has no boolean field type: a boolean is an integer field with this subtype. It
            // has to be set before CreateField passes the definition on to the layer.
            if (std::string(field) == "flag") definition.SetSubType(OFSTBoolean);
            layer->CreateField(&definition);
        }
        for (int row = 0; row < spec.rows; ++row) {
            OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
            for (int field = 0; field < feature->GetFieldCount(); ++field) {
                // Rows 4, 9, 14 and so on get a point but no field values. With 400 rows that is
                // 80 of them; layers of fewer than five rows have none.
                if (row % 5 == 4) continue;  // nulls among the values
                // SetField takes text and converts it to the field's type, so one call serves them
                // all. Row 3 gives "v3" in a string field and 1 in the others; the remainder keeps
                // numbers to 0 and 1, which a boolean can hold too. The temporary strings live
                // until the call is over.
                feature->SetField(field, feature->GetFieldDefnRef(field)->GetType() == OFTString
                                             ? ("v" + std::to_string(row)).c_str()
                                             : std::to_string(row % 2).c_str());
            }
            // Row 2 lies at -119.998, 38 in degrees or at 500074, 4290000 in metres. Row 0 of a
            // UTM file is on the central meridian, so its longitude is known without a
            // computation.
            OGRPoint point(epsg == 4326 ? -120.0 + 0.001 * row : 500000.0 + 37.0 * row,
                           epsg == 4326 ? 38.0 : 4290000.0);
            feature->SetGeometry(&point);
            // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to
            // return the path.
            EXPECT_EQ(layer->CreateFeature(feature), OGRERR_NONE);
            OGRFeature::DestroyFeature(feature);
        }
    }
    // Writes out what is pending; the path must not be read before this.
    GDALClose(dataset);
    return path;
}

// Everything a batch writes its schema from is known before the first fire is read: the names,
// the kind of every column (for a CSV from all its cells), and the count where it is known.
TEST(FireReader, ColumnsAndTheirKindsComeBeforeTheFirstFire) {
    // The gap in count leaves it an integer column, and the single 2.5 makes mixed real. The
    // column blank has no value at all and falls back to text. In big, only the second row needs
    // 64 bits.
    const std::string path = writeText("kinds.csv",
                                       "lon,lat,count,mixed,label,blank,big\n"
                                       "-120.1,38.1,1,1,a,,1\n"
                                       "-120.2,38.2,2,2.5,b,,5000000000\n"
                                       "-120.3,38.3,,3,,,\n");
    // No call of next comes before the column and count checks below, so they see what opening the
    // source alone provides.
    FireReader reader(path);
    const std::vector<std::pair<std::string, Kind>> expected = {
        {"lon", Kind::Real},     {"lat", Kind::Real},     {"count", Kind::Integer}, {"mixed", Kind::Real},
        {"label", Kind::String}, {"blank", Kind::String}, {"big", Kind::Integer64}};
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(reader.columns().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(reader.columns()[i].name, expected[i].first);
        EXPECT_EQ(reader.columns()[i].kind, expected[i].second);
    }
    // The count is optional, so it is tested before it is dereferenced.
    ASSERT_TRUE(reader.count().has_value());
    EXPECT_EQ(*reader.count(), 3u);

    // The kinds hold for the records read after them.
    FireReader::RecordMaker maker(reader);
    FireFeature feature;
    std::size_t rows = 0;
    while (reader.next(feature)) {
        const FireRecord fire = maker.make(feature);
        // The counter is raised before the comparison, so rows are expected as 1, 2, 3 without
        // gaps.
        EXPECT_EQ(fire.row, ++rows);
        if (const auto* mixed = attribute(fire, "mixed")) {
            EXPECT_EQ(mixed->kind(), Kind::Real);
        }
    }
    // Catches a loop that ended early, where the checks inside would have passed or never run.
    EXPECT_EQ(rows, 3u);
}

TEST(FireReader, ColumnsOfSeveralLayersTakeTheKindThatHoldsAllTheirValues) {
    const std::string path =
        writeGeoPackage("kinds.gpkg",
                        {{"north", {{"a", OFTInteger}, {"b", OFTInteger}, {"flag", OFTInteger}, {"n", OFTInteger}}, 3},
                         {"south", {{"a", OFTReal}, {"b", OFTString}, {"c", OFTInteger64}, {"n", OFTInteger64}}, 2}},
                        4326);
    FireReader reader(path);
    // "n": an integer in one layer and a 64-bit integer in the other holds both as 64-bit.
    const std::vector<std::pair<std::string, Kind>> expected = {{"a", Kind::Real},
                                                                {"b", Kind::String},
                                                                {"flag", Kind::Boolean},
                                                                {"n", Kind::Integer64},
                                                                {"c", Kind::Integer64}};
    ASSERT_EQ(reader.columns().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(reader.columns()[i].name, expected[i].first);
        EXPECT_EQ(reader.columns()[i].kind, expected[i].second);
    }
    ASSERT_TRUE(reader.count().has_value());
    // The rows of both layers together, 3 and 2.
    EXPECT_EQ(*reader.count(), 5u);
}

// Read on one thread, made into records on several, each with its own coordinate
// transformation: the records are the ones one thread makes alone.
TEST(FireReader, RecordsMadeOnSeveralThreadsAreTheOnesMadeAlone) {
    const std::string path =
        writeGeoPackage("many-utm.gpkg", {{"fires", {{"label", OFTString}, {"size", OFTReal}}, 400}}, 32610);
    // Made by one maker on one thread, this list is the measure for the threaded run.
    const FiresRead alone = readFires(path);
    ASSERT_EQ(alone.fires.size(), 400u);

    FireReader reader(path);
    std::vector<FireFeature> features;
    // All features are read here, before a thread starts, so next is never called from two
    // threads. Each feature is moved out, and next then fills the same object again.
    for (FireFeature feature; reader.next(feature);) features.push_back(std::move(feature));
    ASSERT_EQ(features.size(), alone.fires.size());
    constexpr std::size_t kThreads = 4;
    // Sized in full beforehand, so the threads assign to elements that exist and the vector never
    // reallocates under them.
    std::vector<FireRecord> made(features.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // The loop variable t is captured by value, because it changes while the threads run. The
        // rest is captured by reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            // The maker is built inside the thread, so none is shared; the reader and the features
            // are.
            FireReader::RecordMaker maker(reader);
            // Thread 1 takes features 1, 5, 9 and so on. With four threads each index belongs to
            // exactly one of them, so writing to made needs no lock.
            for (std::size_t i = t; i < features.size(); i += kThreads) made[i] = maker.make(features[i]);
        });
    }
    // The records may be compared only after every thread has finished.
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(made[i].row, alone.fires[i].row);
        EXPECT_EQ(made[i].id, alone.fires[i].id);
        EXPECT_EQ(made[i].problem, alone.fires[i].problem);
        // Exact equality on purpose: the same input through an equal transformation must give the
        // same double, whichever thread made it.
        EXPECT_EQ(made[i].longitude, alone.fires[i].longitude);
        EXPECT_EQ(made[i].latitude, alone.fires[i].latitude);
        // Ends the test on a difference in number, before the loop indexes both attribute lists.
        ASSERT_EQ(made[i].attributes.size(), alone.fires[i].attributes.size());
        for (std::size_t a = 0; a < made[i].attributes.size(); ++a) {
            EXPECT_EQ(made[i].attributes[a].first, alone.fires[i].attributes[a].first);
            EXPECT_EQ(std::string(made[i].attributes[a].second.getAsString()),
                      std::string(alone.fires[i].attributes[a].second.getAsString()));
        }
    }
    // Ties the comparison to a known position: two runs that were wrong in the same way would
    // agree with each other but not with -123.
    EXPECT_NEAR(made[0].longitude, -123.0, 1e-9);
}

}  // namespace
}  // namespace firepoint::tools
