// What the route writer puts into its files: attributes in their own fields, text XML can hold,
// lines split at the antimeridian with the heights of their legs.
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CapturedStream.h"
#include "ScratchFiles.h"
#include "common/XmlText.h"
#include "export/RouteAttributes.h"
#include "export/RouteExport.h"
#include "messages/GdalMessages.h"

namespace firepoint::tools {
namespace {

namespace fs = std::filesystem;
using vek::qor::qnt::Property;

// The build supplies the path. The tests run it through a shell and take exit status 0 as proof
// that the file is well-formed XML.
const std::string kXmllint = FIREPOINT_XMLLINT;

// Counts matches that do not overlap, going on behind the end of the last one. `part` must not be
// empty, or the search would stay at the same place for ever.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// `places` must hold at least one position, since both ends are read from it. Motion type, orbit,
// photo type, clearance and times stay as a new route has them, so a test sets just the ones it
// checks.
PlannedRoute makeRoute(const std::string& mission, const std::vector<GeoPosition>& places) {
    PlannedRoute route;
    route.missionName = mission;
    // Take-off and landing at the ends of the route, on the ground below them.
    route.origin = {places.front().longitude, places.front().latitude, places.front().height - 100.0};
    route.destination = {places.back().longitude, places.back().latitude, places.back().height - 100.0};
    for (std::size_t i = 0; i < places.size(); ++i) {
        RoutePoint point;
        point.index = static_cast<int>(i);
        point.name = "point " + std::to_string(i);
        point.kind = "Waypoint";
        point.place = places[i];
        route.points.push_back(point);
    }
    return route;
}

using firepoint::testing::readFile;

// Gives a test its own scratch directory and removes it afterwards. The drivers are registered
// first because writing and reading back both go through GDAL. A failed assertion in `SetUp` keeps
// the test body from running, so nothing is written to an empty path.
class RouteExport : public ::testing::Test {
protected:
    void SetUp() override {
        GDALAllRegister();
        scratch_ = firepoint::testing::makeScratchDirectory("route-export");
        ASSERT_FALSE(scratch_.empty());
    }
    void TearDown() override { fs::remove_all(scratch_); }
    fs::path scratch_;
};

TEST(XmlText, ReplacesWhatXmlCannotHold) {
    // U+FFFD in UTF-8, the character that stands in for whatever XML 1.0 forbids.
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string text;
        std::string expected;  // empty: the text itself
    };
    // A well-formed but forbidden character gives one replacement, however many bytes it takes:
    // U+FFFE is three bytes and becomes one. Bytes that do not decode give one replacement per
    // byte, so the overlong slash gives two and the surrogate three. The literal with \xFF is
    // split because a following b would be read as another hex digit.
    const Case cases[] = {
        {"plain", "fire 12, ridge", ""},
        {"tab, line feed, carriage return", "a\tb\nc\rd", ""},
        {"accents and emoji", "h\xC3\xB6he \xF0\x9F\x94\xA5", ""},
        {"C1 control and private use", "\xC2\x85\xEE\x80\x80", ""},
        {"the replacement character itself", replacement, ""},
        {"C0 controls", std::string("a\x01") + "b\x1F" + std::string(1, '\0'),
         "a" + replacement + "b" + replacement + replacement},
        {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", replacement + replacement},
        {"non-characters U+FDD0, U+1FFFF, U+10FFFF", "\xEF\xB7\x90\xF0\x9F\xBF\xBF\xF4\x8F\xBF\xBF",
         replacement + replacement + replacement},
        {"a byte that is no UTF-8",
         "a\xFF"
         "b",
         "a" + replacement + "b"},
        {"an overlong slash", "\xC0\xAF", replacement + replacement},
        {"a surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"a sequence cut short", "x\xE2\x82", "x" + replacement + replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as true so that clean text passes only if `xmlText` itself sets the flag to
        // false.
        bool replaced = true;
        const std::string safe = xmlText(c.text, &replaced);
        EXPECT_EQ(safe, c.expected.empty() ? c.text : c.expected);
        // An empty `expected` means the text must come back unchanged, and then the flag must be
        // false as well.
        EXPECT_EQ(replaced, !c.expected.empty());
    }
}

TEST_F(RouteExport, HostileTextMakesValidXmlWithAWarning) {
    // Four kinds of trouble in one string: the non-character U+FFFF, the control byte 1, the
    // non-character U+FDD0 and a last byte that is not UTF-8.
    const std::string hostile = "bad\xEF\xBF\xBF\x01name\xEF\xB7\x90\xFF";
    // The second field has its trouble in the column name, while its value, "fine", is harmless.
    // That separates the warning about a name from the warnings about values.
    const std::vector<ExtraField> fields = {{"note", Property::Kind::String},
                                            {"odd\xEF\xBF\xBE", Property::Kind::String}};
    for (const RouteFormat format : {RouteFormat::Kml, RouteFormat::Gpx}) {
        const fs::path path = scratch_ / (format == RouteFormat::Kml ? "hostile.kml" : "hostile.gpx");
        SCOPED_TRACE(path.filename().string());
        // Declared outside the block so that the text outlives the message handler and the writer.
        // Both are gone before the file and the warnings are looked at.
        firepoint::testing::CapturedStream stream;
        {
            const GdalMessages messages(stream.stream());
            PlannedRoute route = makeRoute(hostile, {{-120.6, 38.7, 700.0}, {-120.5, 38.7, 700.0}});
            // The mission name already reaches the "name" column through the line. A second bad
            // value in the same column must not add a warning, which the count of four below
            // relies on.
            route.points[0].name = hostile;
            route.points[0].photoType = "VL\x02";
            RouteWriter writer(format, path.string(), false, fields);
            writer.add(route, {Property(hostile), Property(std::string("fine"))});
            writer.finish();
        }

        // The shell gets the path in single quotes; a non-zero status means the parser refused the
        // file.
        EXPECT_EQ(std::system((kXmllint + " --noout '" + path.string() + "'").c_str()), 0);
        const std::string written = readFile(path);
        // The first forbidden character must have become U+FFFD right behind "bad", and the raw
        // bytes of U+FFFF must be nowhere in the file. The parser's verdict alone would also pass
        // if the text had simply been dropped.
        EXPECT_NE(written.find("bad\xEF\xBF\xBD"), std::string::npos);
        EXPECT_EQ(written.find("\xEF\xBF\xBF"), std::string::npos);
        // Each a sentence of its own about the file and the column, said as this program's.
        const std::string formatName = format == RouteFormat::Kml ? "KML" : "GPX";
        const std::string said = stream.text();
        // The warnings quote the value as it came in, not as it was written: U+FFFF keeps its
        // bytes, while control bytes are spelled out as a backslash, x and two digits. The
        // quotation of "note" is left open because the rest of it is not compared.
        for (const char* warning :
             {"the name of column \"odd\xEF\xBF\xBE\"", "a value of column \"note\" (\"bad\xEF\xBF\xBF\\x01name",
              "a value of column \"name\"", "a value of column \"photoType\" (\"VL\\x02\")"}) {
            EXPECT_NE(said.find("firepoint-plan: " + path.string() + ": warning: " + std::string(warning)),
                      std::string::npos)
                << warning << " in " << said;
        }
        std::size_t lines = 0;
        for (std::size_t at = said.find('\n'); at != std::string::npos; at = said.find('\n', at + 1)) ++lines;
        // One line for the column name and one for each of the columns "note", "name" and
        // "photoType". More lines would mean a warning repeated per value or a message passed
        // through from GDAL.
        EXPECT_EQ(lines, 4u) << said;
        EXPECT_EQ(said.find("GDAL"), std::string::npos) << said;
        EXPECT_NE(said.find("text that " + formatName + " cannot hold"), std::string::npos) << said;
    }
}

TEST_F(RouteExport, ExtraAttributesLandInTheirOwnFields) {
    // KML and GPX layers hold fields of their own before the ones the writer adds.
    const std::vector<ExtraField> fields = {
        {"fireId", Property::Kind::Integer64}, {"confidence", Property::Kind::String}, {"frp", Property::Kind::Real}};
    const RouteFormat formats[] = {RouteFormat::GeoJson, RouteFormat::Kml, RouteFormat::Gpx, RouteFormat::GeoPackage,
                                   RouteFormat::Csv};
    // Runs parallel to `formats`: the same index picks the format and the extension, so an entry
    // added to one needs its partner in the other.
    const char* extensions[] = {".geojson", ".kml", ".gpx", ".gpkg", ".csv"};
    for (std::size_t f = 0; f < std::size(formats); ++f) {
        const fs::path path = scratch_ / (std::string("fires") + extensions[f]);
        SCOPED_TRACE(path.filename().string());
        {
            // The writer lives in a block of its own so that it is finished and destroyed before
            // GDAL opens the same path for reading.
            RouteWriter writer(formats[f], path.string(), false, fields);
            writer.add(makeRoute("a", {{-120.6, 38.7, 700.0}, {-120.5, 38.7, 700.0}}),
                       {Property(static_cast<GIntBig>(41)), Property(std::string("high")), Property(12.5)});
            writer.finish();
        }
        GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
        ASSERT_TRUE(dataset);
        OGRLayer* layer = dataset->GetLayerByName("waypoints");
        // Where the driver offers no layer called "waypoints", as with formats that keep
        // everything in one layer, the first layer stands in for it.
        if (layer == nullptr) layer = dataset->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        int points = 0;
        for (auto& feature : *layer) {
            // GPX names the extension fields after their element, with the writer's prefix.
            const auto field = [&](const char* name) {
                const int at = feature->GetFieldIndex(name);
                return at >= 0 ? at : feature->GetFieldIndex((std::string("ogr_") + name).c_str());
            };
            ASSERT_GE(field("fireId"), 0);
            EXPECT_EQ(feature->GetFieldAsInteger64(field("fireId")), 41);
            EXPECT_STREQ(feature->GetFieldAsString(field("confidence")), "high");
            EXPECT_DOUBLE_EQ(feature->GetFieldAsDouble(field("frp")), 12.5);
            ++points;
        }
        // At least two, not exactly two: in a one-layer file such as GeoJSON the lines follow the
        // points in the same layer, and they must carry the extra values as well.
        EXPECT_GE(points, 2);
    }
}

// KML and GPX want every point before any line: the lines wait for the end of the file and come
// back in order, whole, with their values.
// The files hold the route's attributes as the one table says, in its order, of its kinds, with
// each value taken from where the table says: a point's own, the line's own.
TEST_F(RouteExport, FilesHoldTheTableOfRouteAttributes) {
    PlannedRoute route = makeRoute("table", {{-120.65, 38.72, 700.0}, {-120.64, 38.73, 710.0}});
    // A reference into the vector, so these values reach the file through `route`. It stays valid
    // only while no point is added. The later changes to `clearance` come after the file is
    // written and touch just the table's own functions.
    RoutePoint& point = route.points[1];
    point.motionType = 3;
    point.orbitRadius = 25.5;
    point.orbitTime = 10;
    point.photoType = "VL;IR";
    point.clearance = 88.25;
    point.arrivalSeconds = 42.5;
    route.flightSeconds = 600.0;
    route.measuredAgainstTerrain = true;
    const fs::path path = scratch_ / "table.gpkg";
    writeRoute(route, RouteFormat::GeoPackage, path.string());
    GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(dataset);
    // The table is asked for with clearance, to match `measuredAgainstTerrain` above. The check on
    // the last name makes sure the column is there before positions are relied on.
    const std::vector<RouteAttribute>& attributes = routeAttributes(true);
    ASSERT_EQ(attributes.back().field.name, "clearance");
    for (const char* layerName : {"waypoints", "route"}) {
        SCOPED_TRACE(layerName);
        OGRLayer* layer = dataset->GetLayerByName(layerName);
        ASSERT_NE(layer, nullptr);
        const OGRFeatureDefn& definition = *layer->GetLayerDefn();
        // No extra fields were given, so the counts must agree exactly. OGR does not count the
        // geometry or the feature id as fields.
        ASSERT_EQ(definition.GetFieldCount(), static_cast<int>(attributes.size()));
        // The second point; the one line.
        std::unique_ptr<OGRFeature> feature(layer->GetFeature(std::string(layerName) == "route" ? 1 : 2));
        // GeoPackage ids begin at 1, so id 2 is `route.points[1]`, the point that was given values
        // above. Id 1 of the other layer is the route line.
        ASSERT_TRUE(feature);
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            const ExtraField& field = attributes[i].field;
            SCOPED_TRACE(field.name);
            const OGRFieldDefn& read = *definition.GetFieldDefn(static_cast<int>(i));
            EXPECT_EQ(read.GetNameRef(), field.name);
            // A kind other than the three numeric ones is expected as a text column.
            const OGRFieldType type = field.kind == Property::Kind::Integer     ? OFTInteger
                                      : field.kind == Property::Kind::Integer64 ? OFTInteger64
                                      : field.kind == Property::Kind::Real      ? OFTReal
                                                                                : OFTString;
            EXPECT_EQ(read.GetType(), type);
            const text::AttributeValue value =
                std::string(layerName) == "route" ? attributes[i].ofLine(route) : attributes[i].ofPoint(point);
            const int at = static_cast<int>(i);
            // Null in the table must be null in the file, not 0 or an empty text. This is an
            // assertion because the comparison below would otherwise read a default value from an
            // unset field.
            ASSERT_EQ(feature->IsFieldSetAndNotNull(at), value.kind != text::AttributeValue::Kind::Null);
            switch (value.kind) {
                case text::AttributeValue::Kind::Integer:
                    EXPECT_EQ(feature->GetFieldAsInteger64(at), value.integer);
                    break;
                // Compared without tolerance: SQLite stores a real as an 8-byte double, so nothing
                // may be lost on the way.
                case text::AttributeValue::Kind::Real: EXPECT_EQ(feature->GetFieldAsDouble(at), value.real); break;
                case text::AttributeValue::Kind::String: EXPECT_EQ(feature->GetFieldAsString(at), value.string); break;
                default: break;
            }
        }
    }
    // Where each value comes from: a point's own values, the line's name and flight time.
    EXPECT_EQ(attributes[1].ofLine(route).string, "table route");
    // The numbers are positions in the table: 4 is the orbit radius, 6 the photo type, 7 the
    // arrival time, 8 the flight time and 9 the clearance. Whoever reorders the table has to
    // change them here.
    EXPECT_EQ(attributes[8].ofLine(route).real, 600.0);
    EXPECT_EQ(attributes[6].ofPoint(point).string, "VL;IR");
    EXPECT_EQ(attributes[9].ofPoint(point).real, 88.25);
    // Times to the second, as the table and the indexes give them.
    EXPECT_EQ(attributes[7].ofPoint(point).real, 43.0);
    EXPECT_EQ(attributes[4].ofPoint(point).real, 25.5);
    // A clearance over a 32-bit raster's height carries its binary noise: reported to the
    // centimetre, 30 m reads 30, never 30.0000244140625; a shortfall is kept short.
    point.clearance = 762.0 - static_cast<double>(731.99997f);
    EXPECT_EQ(attributes[9].ofPoint(point).real, 30.0);
    point.clearance = 29.996;
    // Rounding to the nearest centimetre would turn 29.996 into 30.00 and make a route look as if
    // it kept 30 m. Cutting down gives 29.99, and still gives 30.0 for the noisy value before it.
    EXPECT_EQ(attributes[9].ofPoint(point).real, 29.99);
    // One width for every integer the route itself gives.
    for (const RouteAttribute& attribute : attributes) {
        if (attribute.field.kind == Property::Kind::Integer) ADD_FAILURE() << attribute.field.name << " is 32-bit";
    }
}

// KML 2.2 wants every schema before the first folder, and readers take a field declared "string"
// as text: the integers are declared "int" where their values fit 32 bits, "string" where not.
TEST_F(RouteExport, KmlSchemasComeFirstAndDeclareIntegersThatFit) {
    const std::vector<ExtraField> fields = {{"fireId", Property::Kind::Integer64}, {"big", Property::Kind::Integer64}};
    PlannedRoute route = makeRoute("kml", {{-120.65, 38.72, 700.0}, {-120.64, 38.73, 710.0}});
    route.points[1].motionType = 32;
    route.points[1].orbitTime = 1200;
    route.points[1].kind = "Actpoint";
    const fs::path path = scratch_ / "schemas.kml";
    {
        RouteWriter writer(RouteFormat::Kml, path.string(), false, fields);
        // 7 fits 32 bits and 1 << 40, which is 1099511627776, does not. Both columns have the same
        // kind, so just the values can make their declarations differ.
        writer.add(route, {Property(static_cast<GIntBig>(7)), Property(static_cast<GIntBig>(1) << 40)});
        writer.finish();
    }
    const std::string text = readFile(path);
    const std::size_t folder = text.find("<Folder>");
    ASSERT_NE(folder, std::string::npos) << text;
    // A missing schema fails here too: `find` then returns npos, the largest value there is, which
    // is not less than the folder's place.
    EXPECT_LT(text.find("<Schema name=\"waypoints\""), folder) << text;
    EXPECT_LT(text.find("<Schema name=\"route\""), folder) << text;
    EXPECT_EQ(text.find("<Schema ", folder), std::string::npos) << text;
    EXPECT_EQ(std::system((kXmllint + " --noout " + path.string()).c_str()), 0);
    // Styles once, shared, before the schemas as KML 2.2 orders a document; every placemark names
    // its own, the point where the camera works apart from the others.
    EXPECT_LT(text.find("<Style id=\"route\">"), text.find("<Schema ")) << text;
    EXPECT_EQ(text.find("<Style>"), std::string::npos) << text;
    // Equal counts, together with the absence of inline styles, mean that no placemark is left
    // without a shared style.
    EXPECT_EQ(occurrences(text, "<styleUrl>"), occurrences(text, "<Placemark>"));
    EXPECT_EQ(occurrences(text, "<styleUrl>#route</styleUrl>"), 1u) << text;
    EXPECT_EQ(occurrences(text, "<styleUrl>#actpoint</styleUrl>"), 1u) << text;
    EXPECT_EQ(occurrences(text, "<styleUrl>#waypoint</styleUrl>"), 1u) << text;
    for (const char* style : {"actpoint", "waypoint", "route"}) {
        // The counts above do not stop the test when they fail, so a style that no placemark uses
        // is passed over instead of being reported a second time.
        if (occurrences(text, std::string("<styleUrl>#") + style + "</styleUrl>") == 0) continue;
        EXPECT_NE(text.find(std::string("<Style id=\"") + style + "\">"), std::string::npos) << style;
    }

    GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(dataset);
    for (const char* layerName : {"waypoints", "route"}) {
        SCOPED_TRACE(layerName);
        OGRLayer* layer = dataset->GetLayerByName(layerName);
        ASSERT_NE(layer, nullptr);
        const OGRFeatureDefn& definition = *layer->GetLayerDefn();
        for (const char* integer : {"index", "motionType", "orbitTime", "fireId"}) {
            SCOPED_TRACE(integer);
            const int at = definition.GetFieldIndex(integer);
            ASSERT_GE(at, 0);
            // "fireId" was declared as a 64-bit field, yet reads back as a 32-bit integer because
            // its one value, 7, fits.
            EXPECT_EQ(definition.GetFieldDefn(at)->GetType(), OFTInteger);
        }
        const int big = definition.GetFieldIndex("big");
        ASSERT_GE(big, 0);
        EXPECT_EQ(definition.GetFieldDefn(big)->GetType(), OFTString);
        std::unique_ptr<OGRFeature> last;
        // `release` takes the feature out of the loop's own pointer, which would destroy it at the
        // next step; `reset` frees the one kept before. What remains is the layer's last feature.
        for (auto& feature : *layer) last.reset(feature.release());
        ASSERT_TRUE(last);
        EXPECT_STREQ(last->GetFieldAsString(big), "1099511627776");
    }
    // The second waypoint, the one that was given an orbit time.
    std::unique_ptr<OGRFeature> held(dataset->GetLayerByName("waypoints")->GetFeature(2));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->GetFieldAsInteger(held->GetFieldIndex("orbitTime")), 1200);
}

TEST_F(RouteExport, HeldLinesComeBackInOrderWithTheirValues) {
    constexpr int kRoutes = 200;
    const std::vector<ExtraField> fields = {{"fireId", Property::Kind::Integer64},
                                            {"count", Property::Kind::Integer},
                                            {"frp", Property::Kind::Real},
                                            {"flag", Property::Kind::Boolean},
                                            {"label", Property::Kind::String}};
    // The number of points runs from 3 to 11 and the longitude shifts with the route number, so a
    // line that is cut short, doubled or swapped with its neighbour is noticed. Odd routes alone
    // have a flight time.
    const auto route = [](int number) {
        std::vector<GeoPosition> places;
        for (int i = 0; i < 3 + number % 9; ++i) places.push_back({-120.6 + 0.001 * number + 0.0001 * i, 38.7, 700.0});
        PlannedRoute planned = makeRoute("fire " + std::to_string(number), places);
        if (number % 2) planned.flightSeconds = 60.0 * number;
        return planned;
    };
    // Calculated afresh from the number, so the same call serves for writing and for the expected
    // result. Route 5 gives 6, 35, 0.625, false and "label 5x"; route 6 gives a null count, and
    // its label ends in two x.
    const auto values = [](int number) {
        return std::vector<Property>{Property(static_cast<GIntBig>(number + 1)),
                                     number % 3 ? Property(number * 7) : Property(), Property(0.125 * number),
                                     Property(number % 2 == 0),
                                     Property("label " + std::to_string(number) + std::string(number % 4, 'x'))};
    };
    for (const RouteFormat format : {RouteFormat::Kml, RouteFormat::Gpx}) {
        const fs::path path = scratch_ / (format == RouteFormat::Kml ? "held.kml" : "held.gpx");
        SCOPED_TRACE(path.filename().string());
        {
            RouteWriter writer(format, path.string(), false, fields);
            // Points and lines are handed over route by route, though the file needs them apart.
            // Enough routes are added for held lines to get lost or mixed up if the writer
            // confused them.
            for (int i = 0; i < kRoutes; ++i) writer.add(route(i), values(i));
            writer.finish();
        }
        GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
        ASSERT_TRUE(dataset);
        OGRLayer* lines = dataset->GetLayerByName(format == RouteFormat::Kml ? "route" : "routes");
        ASSERT_NE(lines, nullptr);
        const auto fieldOf = [](const OGRFeature& feature, const char* name) {
            const int at = feature.GetFieldIndex(name);
            return at >= 0 ? at : feature.GetFieldIndex((std::string("ogr_") + name).c_str());
        };
        int number = 0;
        // `number` advances with the file's own order, so comparing names and ids with it checks
        // the order as well as the content.
        for (auto& line : *lines) {
            SCOPED_TRACE(number);
            ASSERT_LT(number, kRoutes);
            const auto field = [&](const char* name) { return fieldOf(*line, name); };
            EXPECT_STREQ(line->GetFieldAsString("name"), ("fire " + std::to_string(number) + " route").c_str());
            // A GPX route is its points, which carry the values (below).
            if (format == RouteFormat::Kml) {
                EXPECT_EQ(line->GetFieldAsInteger64(field("fireId")), number + 1);
                EXPECT_STREQ(line->GetFieldAsString(field("label")), values(number)[4].getAsString().c_str());
                EXPECT_DOUBLE_EQ(line->GetFieldAsDouble(field("frp")), 0.125 * number);
                // Even routes have no flight time, and the field must then be null. A 0 would read
                // as a flight that takes no time.
                EXPECT_EQ(line->IsFieldSetAndNotNull(field("flightTime")), number % 2 == 1);
                if (number % 2) {
                    EXPECT_DOUBLE_EQ(line->GetFieldAsDouble(field("flightTime")), 60.0 * number);
                }
            }
            const OGRGeometry* geometry = line->GetGeometryRef();
            ASSERT_NE(geometry, nullptr);
            // The line may come as a plain or as a multi-part geometry, depending on the format.
            // These routes stay far from the antimeridian, so the first part is the whole line.
            const OGRLineString* path_ = wkbFlatten(geometry->getGeometryType()) == wkbMultiLineString
                                             ? geometry->toMultiLineString()->getGeometryRef(0)
                                             : geometry->toLineString();
            ASSERT_EQ(path_->getNumPoints(), 3 + number % 9);
            EXPECT_DOUBLE_EQ(path_->getX(path_->getNumPoints() - 1), route(number).points.back().place.longitude);
            ++number;
        }
        // Without this a file that lost its last lines, or held none, would pass the loop
        // unnoticed.
        EXPECT_EQ(number, kRoutes);
        if (format != RouteFormat::Gpx) continue;
        // Every route point named, of its route (GDAL numbers them from 0 as it reads them), with
        // the route's values and its kind's type.
        OGRLayer* routePoints = dataset->GetLayerByName("route_points");
        ASSERT_NE(routePoints, nullptr);
        int points = 0;
        for (auto& point : *routePoints) {
            // The id of the route a point belongs to, counted from 0 and therefore equal to the
            // number the route was made from. The expected values are worked out again from it.
            const int of = point->GetFieldAsInteger(point->GetFieldIndex("route_fid"));
            ASSERT_LT(of, kRoutes);
            EXPECT_STRNE(point->GetFieldAsString("name"), "");
            EXPECT_EQ(point->GetFieldAsInteger64(fieldOf(*point, "fireId")), of + 1);
            EXPECT_STREQ(point->GetFieldAsString(fieldOf(*point, "label")), values(of)[4].getAsString().c_str());
            EXPECT_STREQ(point->GetFieldAsString("type"), point->GetFieldAsString(fieldOf(*point, "kind")));
            EXPECT_STRNE(point->GetFieldAsString("sym"), "");
            ++points;
        }
        int expected = 0;
        // The sum of the points per route, 1393 for 200 routes: 600 for the three that each has,
        // 792 for 22 full rounds of 0 to 8, and 1 for the last two routes.
        for (int i = 0; i < kRoutes; ++i) expected += 3 + i % 9;
        EXPECT_EQ(points, expected);
        EXPECT_EQ(number, kRoutes);
    }
}

// A GPX track across the antimeridian is one segment per piece, so that no viewer draws it round
// the world; the route is its named points, each with a type and a symbol by its kind.
TEST_F(RouteExport, GpxTracksAreCutAtTheAntimeridianAndRoutePointsNamed) {
    PlannedRoute route = makeRoute(
        "chukotka",
        {{179.998, 66.30, 100.0}, {-179.998, 66.31, 300.0}, {-179.999, 66.32, 300.0}, {179.999, 66.34, 500.0}});
    // One point of the other kind, so that type and symbol can be seen to follow the kind.
    route.points[1].kind = "Actpoint";
    const fs::path path = scratch_ / "across.gpx";
    writeRoute(route, RouteFormat::Gpx, path.string());
    EXPECT_EQ(std::system((kXmllint + " --noout " + path.string()).c_str()), 0);
    const std::string text = readFile(path);
    // The flight: take-off, across and back again, landing: three pieces.
    EXPECT_EQ(occurrences(text, "<trkseg>"), 3u) << text;
    EXPECT_EQ(occurrences(text, "<rte>"), 1u);
    // The name must follow the opening tag directly, as the GPX schema puts it ahead of the route
    // points.
    EXPECT_NE(text.find("<rte>\n  <name>chukotka route</name>"), std::string::npos) << text;

    GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(dataset);
    OGRLayer* tracks = dataset->GetLayerByName("tracks");
    ASSERT_NE(tracks, nullptr);
    OGRFeatureUniquePtr track(tracks->GetNextFeature());
    ASSERT_TRUE(track);
    const OGRMultiLineString* parts = track->GetGeometryRef()->toMultiLineString();
    ASSERT_EQ(parts->getNumGeometries(), 3);
    for (const OGRLineString* part : *parts) {
        // An uncut crossing from 179.998 to -179.998 would show here as a step of 359.996 degrees,
        // while the real steps are a few thousandths.
        for (int i = 1; i < part->getNumPoints(); ++i) EXPECT_LT(std::fabs(part->getX(i) - part->getX(i - 1)), 1.0);
    }
    OGRLayer* points = dataset->GetLayerByName("route_points");
    ASSERT_NE(points, nullptr);
    std::vector<std::string> named;
    for (auto& point : *points) {
        named.push_back(std::string(point->GetFieldAsString("name")) + " " + point->GetFieldAsString("type") + " " +
                        point->GetFieldAsString("sym"));
    }
    // Four, the points of the route itself. The vertices added at 180 degrees belong to the track
    // and must not turn up as route points.
    ASSERT_EQ(named.size(), route.points.size());
    EXPECT_EQ(named[0], route.points[0].name + " Waypoint Waypoint");
    EXPECT_EQ(named[1], route.points[1].name + " Actpoint Flag, Red");
    OGRLayer* waypoints = dataset->GetLayerByName("waypoints");
    ASSERT_NE(waypoints, nullptr);
    OGRFeatureUniquePtr first(waypoints->GetNextFeature());
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->GetFieldAsString("sym"), "Waypoint");
}

TEST_F(RouteExport, LinesAcrossTheAntimeridianAreSplitWithTheLegsHeights) {
    // East to west across 180° and back, climbing on the way: the legs cross halfway in
    // longitude, so the points added at ±180° lie halfway in latitude and height too.
    const PlannedRoute route = makeRoute(
        "chukotka",
        {{179.998, 66.30, 100.0}, {-179.998, 66.31, 300.0}, {-179.999, 66.32, 300.0}, {179.999, 66.34, 500.0}});
    const fs::path path = scratch_ / "across.geojson";
    writeRoute(route, RouteFormat::GeoJson, path.string());

    GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(dataset);
    const OGRGeometry* found = nullptr;
    OGRLayer* layer = dataset->GetLayer(0);
    // The loop destroys its feature at every step, so the line is cloned and kept here. `found`
    // points into that clone and is valid as long as this vector is.
    std::vector<OGRFeatureUniquePtr> features;
    for (auto& feature : *layer) {
        // The route line; the whole flight's follows it.
        if (found == nullptr && feature->GetGeometryRef() != nullptr &&
            wkbFlatten(feature->GetGeometryRef()->getGeometryType()) != wkbPoint) {
            features.emplace_back(feature->Clone());
            found = features.back()->GetGeometryRef();
        }
    }
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(wkbFlatten(found->getGeometryType()), wkbMultiLineString);
    const OGRMultiLineString* parts = found->toMultiLineString();
    ASSERT_EQ(parts->getNumGeometries(), 3);

    struct Expected {
        int part;
        int vertex;  // -1: the last
        double longitude;
        double latitude;
        double height;
    };
    // The first crossing runs from 179.998 to -179.998, so 180 lies midway: latitude 66.305
    // between 66.30 and 66.31, height 200 between 100 and 300. The crossing back gives 66.33 and
    // 400 in the same way. A cut appears twice, ending one part and starting the next with the
    // opposite sign.
    const Expected added[] = {
        {0, -1, 180.0, 66.305, 200.0},
        {1, 0, -180.0, 66.305, 200.0},
        {1, -1, -180.0, 66.33, 400.0},
        {2, 0, 180.0, 66.33, 400.0},
    };
    for (const Expected& e : added) {
        SCOPED_TRACE("part " + std::to_string(e.part) + " vertex " + std::to_string(e.vertex));
        const OGRLineString* part = parts->getGeometryRef(e.part);
        const int vertex = e.vertex < 0 ? part->getNumPoints() - 1 : e.vertex;
        // The longitude has to be 180 itself, with the sign of the side its part lies on. Latitude
        // and height are interpolated, so they get a small tolerance.
        EXPECT_DOUBLE_EQ(part->getX(vertex), e.longitude);
        EXPECT_NEAR(part->getY(vertex), e.latitude, 1e-7);
        EXPECT_NEAR(part->getZ(vertex), e.height, 1e-6);
    }
    // Two, four and two vertices: the four points of the route, plus two for each of the two
    // crossings. A repeated or dropped vertex changes the sum.
    EXPECT_EQ(parts->getGeometryRef(0)->getNumPoints() + parts->getGeometryRef(1)->getNumPoints() +
                  parts->getGeometryRef(2)->getNumPoints(),
              4 + 4);
}

}  // namespace
}  // namespace firepoint::tools
