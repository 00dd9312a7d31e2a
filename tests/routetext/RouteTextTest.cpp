// Route text written directly must read back through OGR as the text OGR writes itself.
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_p.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "export/RouteExport.h"
#include "routetext/RouteTextRenderer.h"
#include "routetext/text/NumberText.h"

namespace firepoint::tools {
namespace {

using vek::qor::qnt::Property;
using Kind = vek::qor::qnt::Property::Kind;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Texts a fire list can bring: quotes, backslashes, control bytes, UTF-8 and bytes that are not
// UTF-8, CSV's separators and line breaks, JSON that GDAL's writer passes on as JSON, and
// strings that only look like numbers.
const std::vector<std::string> kHostileTexts = {
    "plain",
    "say \"hi\"",
    "back\\slash \\\"",
    std::string("bell\x01tab\tnew\nline\rform\f") + '\x1f' + "end",
    "nörd 火 🔥",
    "caf\xe9 \xff\xfe",
    "a, b; c",
    "\"quoted\"",
    "[1, 2]",
    "{\"a\": [true, null, 1.5]}",
    "[1,]",
    "[not json]",
    "{}",
    "007",
    "1e5",
    " spaced ",
    "",
    "slash/ and \x7f",
};

// Reals at the ends of the range, values that print with binary noise, and whole numbers on both
// sides of fifteen digits.
const std::vector<double> kHostileReals = {
    0.1 + 0.2, 1e300, -1e-300, 5e-324, 1e14,          1e15,      123456789012345678.0, -0.0, 149.89999999999998, 12.3,
    2.5,       -7.0,  1e21,    0.001,  6.02214076e23, 1.0 / 3.0, 99999.99999999999};

// Builds a route purely from its number, so writeBoth can call it once for each writer and get
// equal input. Each route has eleven points, and routes 3, 4 and 5 replace the longitude, route 5
// also the latitude and height, with a special case.
PlannedRoute hostileRoute(int number) {
    PlannedRoute route;
    route.missionName = kHostileTexts[static_cast<std::size_t>(number) % kHostileTexts.size()];
    route.measuredAgainstTerrain = true;
    for (int i = 0; i < 11; ++i) {
        // A running number over the points of all routes: point 2 of route 3 has pick 35.
        // Consecutive routes therefore carry on through the text and real lists where the last one
        // stopped, instead of repeating the same start.
        const std::size_t pick = static_cast<std::size_t>(number * 11 + i);
        RoutePoint point;
        point.index = i;
        point.name = kHostileTexts[pick % kHostileTexts.size()];
        point.kind = i % 2 ? "Actpoint" : "Waypoint";
        point.place = {-120.6 + 0.0013 * number + 0.00017 * i, 38.7 + 0.00021 * i + 1e-9 * number,
                       700.0 + number + 0.125 * i};
        // Points go in pairs east and west of the line: 0 and 1 lie at 179.99985 and 179.99986, 2
        // and 3 at -179.99987 and -179.99988, then 4 is east again. Eleven points make five
        // crossings.
        if (number == 3) {
            // Across the antimeridian and back: the line is cut into pieces there.
            point.place.longitude = i % 4 < 2 ? 179.99985 + 0.00001 * i : -179.99985 - 0.00001 * i;
        }
        // Here the points lie exactly on the antimeridian, with the sign changing at each step:
        // the same meridian written in two ways, with no distance in longitude between neighbours.
        if (number == 4) point.place.longitude = i % 2 ? 180.0 : -180.0;
        if (number == 5) {
            // Seven decimals end in runs of zeros and nines that GDAL's writer trims away.
            point.place.longitude = -120.0000001 - 0.01 * i;
            point.place.latitude = 38.6999999 + (i % 3 == 0 ? 0.0 : 1e-3 * i);
            point.place.height = 701.9999999 + i;
        }
        // Each optional member is left out by a different test on pick, so presence varies from
        // point to point and gaps fall in different columns. Pick 2 has a motion type of 32 and an
        // orbit radius of -1e-300 but no orbit time, while pick 3 has no motion type but does have
        // an orbit time.
        if (pick % 3 != 0) point.motionType = pick % 2 ? 128 : 32;
        if (pick % 4 != 1) point.orbitRadius = kHostileReals[pick % kHostileReals.size()];
        // The offset puts the values far outside 32 bits: pick 0 gives -40000000000, and pick 439,
        // the last of 40 routes, gives -39560998683. A path that narrowed them to int would change
        // them.
        if (pick % 5 != 2) point.orbitTime = static_cast<long long>(pick) * 1000003LL - 40000000000LL;
        if (pick % 3 != 1) point.photoType = kHostileTexts[(pick + 5) % kHostileTexts.size()];
        if (pick % 6 != 3) point.clearance = kHostileReals[(pick + 7) % kHostileReals.size()];
        if (pick % 7 != 4) point.arrivalSeconds = 61.5 * i + kHostileReals[(pick + 3) % kHostileReals.size()];
        route.points.push_back(point);
    }
    // The whole flight from an origin beside the first point, over the antimeridian for route 3.
    const double inward = route.points[0].place.longitude > 0.0 ? -0.002 : 0.002;
    // The shift is toward longitude zero, so the origin stays within 180 degrees even when the
    // first point is at the limit: route 4 starts at -180 and gets -179.998, route 3 starts at
    // 179.99985 and gets 179.99785.
    route.origin = {route.points[0].place.longitude + inward, route.points[0].place.latitude - 0.001, 600.0 + number};
    route.fire = {route.points[1].place.longitude, route.points[1].place.latitude, 650.0};
    route.destination = route.origin;
    if (number % 2) route.transitAltitude = 800.0 + number;
    if (number % 3 != 1) {
        route.flightSeconds = 1234.5 + kHostileReals[static_cast<std::size_t>(number) % kHostileReals.size()];
    }
    // The line's clearance is the least of its legs', and none where a leg lacks terrain.
    for (int leg = 0; leg < (number % 4 < 2 ? 3 : 0); ++leg) {
        MeasuredLeg measured;
        measured.kind = leg == 2 ? FlightLegKind::Transit : FlightLegKind::Route;
        measured.leastClearance = kHostileReals[static_cast<std::size_t>(number + leg) % kHostileReals.size()] - leg;
        if (number % 4 == 1 && leg == 1) measured.uncoveredSamples = 2;
        route.legs.push_back(measured);
    }
    return route;
}

// The order is a contract: hostileValues and ordinaryValues return their nine values by position
// in this list, so a field added or moved here must be added or moved in both. The last name holds
// quotes and a comma, which CSV and JSON each have to escape in a header or key.
const std::vector<ExtraField> kFields = {
    {"fireId", Kind::Integer64}, {"count", Kind::Integer},  {"big", Kind::Integer64},
    {"frp", Kind::Real},         {"fromWhole", Kind::Real}, {"flag", Kind::Boolean},
    {"label", Kind::String},     {"extreme", Kind::Real},   {"say \"what\", now", Kind::String},
};

// Returns one value for each entry of kFields, in the same order, where an empty Property stands
// for a missing value. The fire id is the route number plus one, and RealsReadBackExactly relies
// on that to find the route a feature came from.
std::vector<Property> hostileValues(int number) {
    const std::size_t n = static_cast<std::size_t>(number);
    const double extremes[] = {kInfinity, -kInfinity, std::nan(""), 1.5};
    // Multiples of three leave the count empty, and the others cover both signs and zero: route 1
    // gives -6000, route 7 gives 0 and route 8 gives 1000.
    return {Property(static_cast<GIntBig>(number + 1)), number % 3 ? Property(number * 1000 - 7000) : Property(),
            Property(static_cast<GIntBig>(number % 2 ? 9000000000000000000LL : -9000000000000000000LL)),
            Property(kHostileReals[n % kHostileReals.size()]),
            // Written to a real field from an integer, as a column of mixed numbers is.
            number % 4 ? Property(number - 2) : Property(), number % 3 == 2 ? Property() : Property(number % 2 == 0),
            Property(kHostileTexts[(n * 7 + 3) % kHostileTexts.size()]),
            number % 5 == 4 ? Property() : Property(extremes[n % 4]),
            Property(kHostileTexts[(n + 2) % kHostileTexts.size()])};
}

std::string memoryText(const std::string& path) {
    vsi_l_offset length = 0;
    // FALSE leaves the buffer with the in-memory file, so it must not be freed here. The returned
    // string is a copy and outlives the file's removal. A path with no file gives a null buffer
    // and so an empty string.
    const GByte* data = VSIGetMemFileBuffer(path.c_str(), &length, FALSE);
    return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), length);
}

// Returns void because the ASSERT macros need it. A failed assertion leaves only this function,
// and the caller runs on with the failure recorded.
void writeMemoryFile(const std::string& path, const std::string& text) {
    VSILFILE* file = VSIFOpenL(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(VSIFWriteL(text.data(), 1, text.size(), file), text.size());
    VSIFCloseL(file);
}

GDALDatasetUniquePtr openForReading(const std::string& path, RouteFormat format) {
    // CSV cells are typed from their text, as a reader of the table would; the position columns
    // become the geometry.
    const char* const csvOptions[] = {"AUTODETECT_TYPE=YES", "X_POSSIBLE_NAMES=X",   "Y_POSSIBLE_NAMES=Y",
                                      "Z_POSSIBLE_NAMES=Z",  "KEEP_GEOM_COLUMNS=NO", nullptr};
    // A file that can't be opened gives a null pointer, which callers must check before they ask
    // for a layer. The options belong to the CSV driver, so GeoJSON is opened without them.
    return GDALDatasetUniquePtr(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                                                  format == RouteFormat::Csv ? csvOptions : nullptr, nullptr));
}

// Both writers' reals agree to the fifteen significant digits OGR's writers keep at least.
bool sameReal(double fromOgr, double direct) {
    // NaN compares unequal to everything, itself included, so it is settled first: two NaNs agree,
    // and one NaN against a number does not.
    if (std::isnan(fromOgr) || std::isnan(direct)) return std::isnan(fromOgr) && std::isnan(direct);
    // The tolerance is relative, since the values run from 5e-324 to 6e23. For 149.9 it is about
    // 1.5e-12, which accepts 149.89999999999998 beside it. Zero has no tolerance, but 0.0 and -0.0
    // count as equal here; RealsReadBackExactly checks the sign.
    return fromOgr == direct || std::fabs(fromOgr - direct) <= 1e-14 * std::fabs(fromOgr);
}

void expectSamePositions(const OGRSimpleCurve& fromOgr, const OGRSimpleCurve& direct) {
    // Fatal, because the loop indexes both curves by the first one's length.
    ASSERT_EQ(fromOgr.getNumPoints(), direct.getNumPoints());
    for (int i = 0; i < fromOgr.getNumPoints(); ++i) {
        // 1e-9 is a hundredth of a step in the seventh decimal, so noise from parsing passes while
        // coordinates that differ by one in that decimal fail.
        EXPECT_NEAR(fromOgr.getX(i), direct.getX(i), 1e-9) << "point " << i;
        EXPECT_NEAR(fromOgr.getY(i), direct.getY(i), 1e-9) << "point " << i;
        EXPECT_NEAR(fromOgr.getZ(i), direct.getZ(i), 1e-9) << "point " << i;
    }
}

void expectSameGeometry(const OGRGeometry* fromOgr, const OGRGeometry* direct) {
    ASSERT_EQ(fromOgr == nullptr, direct == nullptr);
    if (fromOgr == nullptr) return;
    // Flattening drops the Z flag from the type, and the Is3D check below compares the dimension
    // by itself. The type must match before the toPoint, toLineString and toMultiLineString casts,
    // because the branch is chosen from the first geometry alone.
    const OGRwkbGeometryType type = wkbFlatten(fromOgr->getGeometryType());
    ASSERT_EQ(type, wkbFlatten(direct->getGeometryType())) << fromOgr->getGeometryName();
    EXPECT_EQ(fromOgr->Is3D(), direct->Is3D());
    if (type == wkbPoint) {
        const OGRPoint& a = *fromOgr->toPoint();
        const OGRPoint& b = *direct->toPoint();
        EXPECT_NEAR(a.getX(), b.getX(), 1e-9);
        EXPECT_NEAR(a.getY(), b.getY(), 1e-9);
        EXPECT_NEAR(a.getZ(), b.getZ(), 1e-9);
    } else if (type == wkbLineString) {
        expectSamePositions(*fromOgr->toLineString(), *direct->toLineString());
    } else if (type == wkbMultiLineString) {
        const OGRMultiLineString& a = *fromOgr->toMultiLineString();
        const OGRMultiLineString& b = *direct->toMultiLineString();
        ASSERT_EQ(a.getNumGeometries(), b.getNumGeometries());
        for (int i = 0; i < a.getNumGeometries(); ++i) expectSamePositions(*a.getGeometryRef(i), *b.getGeometryRef(i));
    } else {
        // A kind of geometry this comparison doesn't know fails the test, so it can't pass without
        // having been compared.
        ADD_FAILURE() << "unexpected geometry " << fromOgr->getGeometryName();
    }
}

// Field for field and coordinate for coordinate, what OGR reads from both files.
void expectSameReadBack(const std::string& fromOgrPath, const std::string& directPath, RouteFormat format) {
    // The datasets own the layers and field definitions referred to below, so both must stay alive
    // until the end of the function.
    GDALDatasetUniquePtr fromOgr = openForReading(fromOgrPath, format);
    GDALDatasetUniquePtr direct = openForReading(directPath, format);
    ASSERT_TRUE(fromOgr);
    ASSERT_TRUE(direct) << CPLGetLastErrorMsg();
    ASSERT_EQ(fromOgr->GetLayerCount(), 1);
    ASSERT_EQ(direct->GetLayerCount(), 1);
    OGRLayer& a = *fromOgr->GetLayer(0);
    OGRLayer& b = *direct->GetLayer(0);
    const OGRFeatureDefn& definition = *a.GetLayerDefn();
    // Fatal, since every later loop uses the first file's field indexes on the second file's layer
    // and features.
    ASSERT_EQ(definition.GetFieldCount(), b.GetLayerDefn()->GetFieldCount());
    for (int f = 0; f < definition.GetFieldCount(); ++f) {
        const OGRFieldDefn& expected = *definition.GetFieldDefn(f);
        const OGRFieldDefn& got = *b.GetLayerDefn()->GetFieldDefn(f);
        EXPECT_STREQ(expected.GetNameRef(), got.GetNameRef());
        EXPECT_EQ(expected.GetType(), got.GetType()) << expected.GetNameRef();
        EXPECT_EQ(expected.GetSubType(), got.GetSubType()) << expected.GetNameRef();
    }
    EXPECT_EQ(a.GetFeatureCount(), b.GetFeatureCount());
    // Counting the features may move a layer's read cursor in some drivers, so both start again
    // from the first feature before they are read in step.
    a.ResetReading();
    b.ResetReading();
    int count = 0;
    for (;;) {
        std::unique_ptr<OGRFeature> x(a.GetNextFeature());
        std::unique_ptr<OGRFeature> y(b.GetNextFeature());
        // Both layers must end together. If one runs out first, this stops the function before the
        // missing feature is used.
        ASSERT_EQ(x == nullptr, y == nullptr) << "feature " << count;
        if (!x) break;
        SCOPED_TRACE("feature " + std::to_string(count++));
        for (int f = 0; f < definition.GetFieldCount(); ++f) {
            const OGRFieldDefn& field = *definition.GetFieldDefn(f);
            SCOPED_TRACE(field.GetNameRef());
            // Unset and null are separate states in OGR: a GeoJSON key that is absent differs from
            // one that holds null. Both are compared before the values, which are read only where
            // they exist.
            ASSERT_EQ(x->IsFieldSet(f), y->IsFieldSet(f));
            ASSERT_EQ(x->IsFieldNull(f), y->IsFieldNull(f));
            if (!x->IsFieldSetAndNotNull(f)) continue;
            if (field.GetType() == OFTReal) {
                EXPECT_TRUE(sameReal(x->GetFieldAsDouble(f), y->GetFieldAsDouble(f)))
                    << x->GetFieldAsDouble(f) << " against " << y->GetFieldAsDouble(f);
            } else {
                // OGR returns a pointer into storage held by the feature. The two calls are on
                // different features, so neither overwrites the other's text.
                EXPECT_STREQ(x->GetFieldAsString(f), y->GetFieldAsString(f));
            }
        }
        expectSameGeometry(x->GetGeometryRef(), y->GetGeometryRef());
    }
    // Two files that both read as empty would agree in everything above, so a minimum number of
    // features is required.
    EXPECT_GT(count, 100);
}

struct Written {
    std::string fromOgr;
    std::string direct;
};

// The same routes through OGR's writer and joined from two renderers' texts, as two planning
// threads and the batch's writer join them.
Written writeBoth(RouteFormat format, const std::string& stem, int routes, PlannedRoute (*route)(int),
                  std::vector<Property> (*values)(int)) {
    const std::string extension = format == RouteFormat::Csv ? ".csv" : ".geojson";
    Written paths{"/vsimem/route-text-test/" + stem + "-ogr" + extension,
                  "/vsimem/route-text-test/" + stem + "-direct" + extension};
    // The /vsimem file system is shared by the whole process and its files last until they are
    // removed, so each test that calls writeBoth deletes this directory when it has finished with
    // the paths.
    VSIMkdir("/vsimem/route-text-test", 0700);
    RouteWriter writer(format, paths.fromOgr, true, kFields, true);
    // The route and value functions are called again for the rendered text below, so they must
    // depend on nothing but the number.
    for (int i = 0; i < routes; ++i) writer.add(route(i), values(i));
    writer.finish();
    const RouteTextRenderer first(format, true, kFields);
    const RouteTextRenderer second(format, true, kFields);
    std::string joined = first.frame().header;
    for (int i = 0; i < routes; ++i) {
        if (i > 0) joined += first.frame().separator;
        // Odd routes come from the second renderer, while the header, separators and footer come
        // from the first. The pieces fit only if a rendered route doesn't depend on what the same
        // renderer produced before it. The separator goes between routes, not after the last, as
        // JSON allows no trailing comma.
        joined += (i % 2 ? second : first).render(route(i), values(i));
    }
    joined += first.frame().footer;
    writeMemoryFile(paths.direct, joined);
    return paths;
}

TEST(RouteText, HostileRoutesReadBackAsOgrsOwnText) {
    // Silences GDAL's messages until the test ends. The last error is still recorded, so
    // CPLGetLastErrorMsg can explain a file that fails to open.
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    for (const RouteFormat format : {RouteFormat::GeoJson, RouteFormat::Csv}) {
        SCOPED_TRACE(format == RouteFormat::Csv ? "CSV" : "GeoJSON");
        // Forty routes go through the 18 texts and 17 reals at least twice as mission names and
        // frp values, and include the special routes 3, 4 and 5.
        const Written paths = writeBoth(format, "hostile", 40, hostileRoute, hostileValues);
        expectSameReadBack(paths.fromOgr, paths.direct, format);
    }
    VSIRmdirRecursive("/vsimem/route-text-test");
}

TEST(RouteText, LineAcrossTheAntimeridianIsCutAsOgrCutsIt) {
    const PlannedRoute route = hostileRoute(3);
    const RouteTextRenderer renderer(RouteFormat::GeoJson, true, kFields);
    const std::string text = renderer.render(route, hostileValues(3));
    EXPECT_NE(text.find("\"type\": \"MultiLineString\""), std::string::npos);
    // A cut line ends on the meridian on one side and starts again on the other, so both signs of
    // 180 must appear, though none of route 3's points lies exactly there.
    EXPECT_NE(text.find("[ 180.0, "), std::string::npos);
    EXPECT_NE(text.find("[ -180.0, "), std::string::npos);
    // The whole flight's line, after the route's, is cut too.
    const std::size_t flight = text.find("\"kind\": \"Flight\"");
    ASSERT_NE(flight, std::string::npos);
    // Searching from the flight's own position keeps the route's line, which comes earlier in the
    // text, from satisfying this check.
    EXPECT_NE(text.find("\"type\": \"MultiLineString\"", flight), std::string::npos);
}

// Reals the direct text holds read back as the very doubles written, where OGR's writers round
// to fifteen significant digits or drop what looks like binary noise.
TEST(RouteText, RealsReadBackExactly) {
    for (const RouteFormat format : {RouteFormat::GeoJson, RouteFormat::Csv}) {
        SCOPED_TRACE(format == RouteFormat::Csv ? "CSV" : "GeoJSON");
        const Written paths =
            writeBoth(format, "reals", static_cast<int>(kHostileReals.size()), hostileRoute, hostileValues);
        GDALDatasetUniquePtr direct = openForReading(paths.direct, format);
        ASSERT_TRUE(direct);
        OGRLayer& layer = *direct->GetLayer(0);
        const int frp = layer.GetLayerDefn()->GetFieldIndex("frp");
        const int fireId = layer.GetLayerDefn()->GetFieldIndex("fireId");
        ASSERT_GE(frp, 0);
        for (auto& feature : layer) {
            // Reverses the fire id that hostileValues sets: id 1 is route 0, whose frp is 0.1 +
            // 0.2.
            const std::size_t route = static_cast<std::size_t>(feature->GetFieldAsInteger64(fireId) - 1);
            const double written = kHostileReals[route % kHostileReals.size()];
            EXPECT_EQ(feature->GetFieldAsDouble(frp), written) << "route " << route;
            // The equality above accepts 0.0 for -0.0, so the sign is checked separately.
            EXPECT_EQ(std::signbit(feature->GetFieldAsDouble(frp)), std::signbit(written)) << "route " << route;
        }
    }
    VSIRmdirRecursive("/vsimem/route-text-test");
}

// Uses coordinates of at most four decimals: point 3 of route 2 has longitude -120.5977. Binary
// noise from the sums vanishes when they are written with seven decimals. Some optional members
// are still left out, so the byte comparison covers missing values as well.
PlannedRoute ordinaryRoute(int number) {
    PlannedRoute route;
    route.missionName = "fire " + std::to_string(number);
    route.measuredAgainstTerrain = true;
    for (int i = 0; i < 11; ++i) {
        RoutePoint point;
        point.index = i;
        point.name = i == 0 ? "preCor" : "point \"" + std::to_string(i) + "\", with a comma";
        point.kind = i % 2 ? "Actpoint" : "Waypoint";
        point.place = {-120.6 + 0.001 * number + 0.0001 * i, 38.7 + 0.0002 * i, 700.0 + number};
        if (i % 3 == 0) point.motionType = 128;
        if (i % 2 == 0) point.orbitRadius = 30.5;
        if (i == 10) point.orbitTime = 1200;
        if (i % 2) point.photoType = "VL;IR";
        if (i != 4) point.clearance = 150.0 - i;
        point.arrivalSeconds = 12.5 * i;
        route.points.push_back(point);
    }
    route.origin = {-120.61, 38.69, 690.0};
    route.fire = route.points[1].place;
    route.destination = {-120.59, 38.71, 695.0};
    route.flightSeconds = 1800.25;
    return route;
}

// Nine values in the order of kFields, with big, fromWhole and extreme left empty. Multiples of
// 0.25 are exact in binary and short in decimal, such as 74.75 for route 299.
std::vector<Property> ordinaryValues(int number) {
    return {Property(static_cast<GIntBig>(number + 1)),
            Property(number),
            Property(),
            Property(0.25 * number),
            Property(),
            Property(number % 2 == 0),
            Property("2026-08-01"),
            Property(),
            Property("x")};
}

// Where OGR's numbers are already the shortest, the direct text is OGR's own, byte for byte.
TEST(RouteText, OrdinaryGeoJsonIsOgrsTextByteForByte) {
    const Written paths = writeBoth(RouteFormat::GeoJson, "ordinary", 300, ordinaryRoute, ordinaryValues);
    const std::string fromOgr = memoryText(paths.fromOgr);
    // memoryText gives an empty string for a file that isn't there, and two empty strings would
    // pass the byte comparison below.
    EXPECT_GT(fromOgr.size(), 100000u);
    std::size_t flights = 0;
    for (std::size_t at = fromOgr.find("\"kind\": \"Flight\""); at != std::string::npos;
         at = fromOgr.find("\"kind\": \"Flight\"", at + 1))
        ++flights;
    EXPECT_EQ(flights, 300u) << "every route's whole flight";
    // Compared inside EXPECT_TRUE so that a failure doesn't print both texts, each over a hundred
    // thousand bytes. The check doesn't stop the test, so the read-back comparison after it can
    // name the feature and field that differ.
    EXPECT_TRUE(fromOgr == memoryText(paths.direct));
    expectSameReadBack(paths.fromOgr, paths.direct, RouteFormat::GeoJson);
    VSIRmdirRecursive("/vsimem/route-text-test");
}

// The constructor itself must throw, before anything is rendered. The second case has a supported
// format and is refused with an extra field called Name.
TEST(RouteText, OnlyGeoJsonAndCsvAreRendered) {
    EXPECT_THROW(RouteTextRenderer(RouteFormat::GeoPackage, false, {}), std::runtime_error);
    EXPECT_THROW(RouteTextRenderer(RouteFormat::GeoJson, false, {{"Name", Kind::String}}), std::runtime_error);
}

// GDAL's own formatting of a coordinate at seven decimals is the reference for every value,
// those that end in runs of zeros or nines above all.
TEST(RouteText, SevenDecimalCoordinatesAreGdalsText) {
    std::vector<double> values = {
        0.0, -0.0, 180.0, -180.0, 179.9999999, -179.99999995, 38.6999999, -120.0000001, 12345.0000001, 99999.9999999,
        9.99999995, 0.00000004, -0.00000005, 1e-300, 123456789.123, 1e50, -1e51, 2e15 + 0.5, 750.0, 66.32,
        // Halves at the seventh decimal: ties, which round to even.
        0.00390625, -12.00390625, 179.99609375, 1.5e-7, -2.5e-7, -1e-9, 99999999.0, 100000000.5, 123456.78125};
    // The fixed seed repeats the same values on each run with a given standard library, so a
    // mismatch can be reproduced.
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> anywhere(-180.0, 180.0);
    std::uniform_int_distribution<int> tail(0, 99);
    for (int i = 0; i < 200000; ++i) {
        const double value = anywhere(random);
        values.push_back(value);
        // Values a hair beside a seventh decimal: runs of zeros or nines after rounding.
        const double onGrid = std::round(value * 1e7) / 1e7;
        // The offset is at most 5e-11, far below half a step of 5e-8, so the value rounds back to
        // its grid point.
        values.push_back(onGrid + (tail(random) - 50) * 1e-12);
        // Offsets run from -5e-8 to 4.9e-8 around a number with two decimals. Most round back to
        // it and leave a run of zeros to trim, while the lowest falls right beside the halfway
        // point between two seventh decimals.
        values.push_back(std::round(value * 1e2) / 1e2 + (tail(random) - 50) * 1e-9);
        // Scales by powers of two from 1 to 2^24, which takes the magnitude up to about 3e9 and
        // varies the number of digits before the point.
        values.push_back(std::ldexp(value, tail(random) / 4));
        // Odd multiples of 1/256 have exactly eight decimals, the last a 5, and are exact in
        // binary, so they are true ties: 3/256 is 0.01171875 and rounds to the even 0.0117188.
        values.push_back(std::round(value * 256.0) / 256.0);
    }
    int mismatches = 0;
    for (const double value : values) {
        char expected[128];
        OGRFormatDouble(expected, sizeof expected, value, '.', 7, 'f');
        if (std::fabs(value) > 1e50) std::snprintf(expected, sizeof expected, "%.18g", value);
        std::string got;
        text::appendSevenDecimalCoordinate(got, value);
        // Beyond 1e50 the text isn't compared with GDAL's; it only has to read back as the same
        // double. Of the values here this applies to -1e51, while 1e50 itself is still compared as
        // text.
        if (std::fabs(value) > 1e50) {
            EXPECT_EQ(std::strtod(got.c_str(), nullptr), value);
            continue;
        }
        // Every mismatch is counted but only the first ten are printed, since about a million
        // values are tried. The check after the loop fails on the full count.
        if (got != expected && ++mismatches <= 10) ADD_FAILURE() << value << ": " << got << " against " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace firepoint::tools
