#include "vek/qor/qnt/GeoSpheroid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using ::testing::HasSubstr;
using vek::qor::qnt::GeoPosition;
using vek::qor::qnt::GeoSpheroid;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
// Equatorial radius of WGS 84 in metres. A default-constructed GeoSpheroid is expected to report
// exactly this value.
constexpr double kA = 6378137.0;
// Flattening of the same ellipsoid; the squared eccentricity follows from it as f(2 - f).
constexpr double kF = 1.0 / 298.257223563;

// One millimetre on the ground, in degrees of latitude (a degree of latitude is at least
// 110.5 km); a degree of longitude shrinks with cos(latitude).
constexpr double kMillimetreInLatitude = 9e-9;
// Widens the tolerance in step with the narrowing meridians: at latitude 60 the cosine is 0.5, so
// 9e-9 becomes 1.8e-8 degrees. It grows without limit towards a pole, so it suits cases that keep
// some distance from one.
double millimetreInLongitude(double latitude) {
    return kMillimetreInLatitude / std::cos(latitude * kPi / 180.0);
}

// Difference of two longitudes folded into [-180, 180]: the grid is not wrapped, so a route
// across the antimeridian reads back as 180.2 where the reference says -179.8.
double longitudeDifference(double a, double b) {
    // std::remainder rounds to the nearest multiple, so 180.2 and -179.8 differ by 0 and a
    // difference of 359.9 becomes -0.1. std::fmod would leave 359.9 as it is.
    return std::remainder(a - b, 360.0);
}

// Stricter than ==, which treats 0.0 and -0.0 as equal; here their sign bits make them differ.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reference values of the direct problem on WGS 84, from PROJ's geod (its own C geodesic
// code), one line per case:
//   echo "lat lon azimuth distance" | geod +ellps=WGS84 -f "%.12f"
struct DirectCase {
    const char* name;
    double latitude;
    double longitude;
    // Degrees clockwise from north: 0 is north and 90 east, as the short cases around 30.5, 114.3
    // show.
    double bearing;
    // Metres along the surface. A negative value runs opposite to the bearing: -50 at bearing 90
    // ends up west of the start.
    double distance;
    double expectedLatitude;
    double expectedLongitude;
};

const DirectCase kDirectCases[] = {
    {"mid-latitude", 45, 10, 30, 100000, 45.777431864676, 10.642881323068},
    {"near the equator", 0.5, -30, 60, 25000, 0.613042958398, -29.805498102301},
    {"high latitude", 80, 20, 45, 50000, 80.311509467903, 21.881388427471},
    {"across the antimeridian", -20, 179.9, 90, 30000, -19.999768127703, -179.813322446205},
    {"thousands of km", 40, -74, 50, 5500000, 52.433070809161, -1.722328059115},
    {"thousands of km, southern", -33.9, 18.4, 200, 8000000, -66.258072217226, -107.890593219970},
    {"40 m north", 30.5, 114.3, 0, 40, 30.500360812466, 114.300000000000},
    {"60 m east", 30.5, 114.3, 90, 60, 30.499999998502, 114.300625006984},
    {"40 m south", 30.5, 114.3, 180, 40, 30.499639187514, 114.300000000000},
    {"60 m west", 30.5, 114.3, 270, 60, 30.499999998502, 114.299374993016},
    {"negative distance goes backwards", 30.5, 114.3, 90, -50, 30.499999998960, 114.299479160847},
};

TEST(GeoSpheroidTest, DestinationMatchesIndependentReference) {
    GeoSpheroid spheroid;
    for (const DirectCase& c : kDirectCases) {
        SCOPED_TRACE(c.name);
        // Longitude comes first in this call, the reverse of the table's column order. Both are
        // plain doubles, so the compiler would not notice a swap.
        Coordinate start = spheroid.fromGeographic(c.longitude, c.latitude, 120.0);
        // Replaces the measure that fromGeographic filled in, so the check at the end shows that
        // the start's own measure is carried over.
        start.m = 12345.0;
        const Coordinate end = spheroid.getDestination(start, c.distance, c.bearing, 30.0);
        const GeoPosition place = spheroid.toGeographic(end);
        EXPECT_NEAR(place.latitude, c.expectedLatitude, kMillimetreInLatitude);
        // The folded difference is compared with 0 because the longitude read back may lie a full
        // turn away from the reference.
        EXPECT_NEAR(longitudeDifference(place.longitude, c.expectedLongitude), 0.0,
                    millimetreInLongitude(c.expectedLatitude));
        // The last argument of getDestination is a change in height added to the start's: 120 + 30
        // = 150. It has no part in the geodesic.
        EXPECT_EQ(end.z, 150.0);
        EXPECT_EQ(end.m, 12345.0);
    }
}

// Reference distances of the inverse problem, from PROJ's geod:
//   echo "lat1 lon1 lat2 lon2" | geod -I +ellps=WGS84 -f "%.9f" -F "%.6f"
struct InverseCase {
    const char* name;
    double latitude1;
    double longitude1;
    double latitude2;
    double longitude2;
    double expectedDistance;
};

// The hard cases are deliberate corners of the problem. Over the pole, the meridians 20 and -160
// lie opposite each other, so the path covers 10 + 9 = 19 degrees of latitude, about 2122 km.
// Nearly antipodal points are where simple iterative inverse formulas are known to converge badly.
const InverseCase kInverseCases[] = {
    {"mid-latitude", 45, 10, 45.777431864676, 10.642881323068, 100000.000000},
    {"across the antimeridian", -20, 179.9, -19.9, -179.8, 33298.127350},
    // The grid is not wrapped: 180.2 is the same place as -179.8.
    {"across the antimeridian, unwrapped", -20, 179.9, -19.9, 180.2, 33298.127350},
    {"over the pole", 80, 20, 81, -160, 2121988.513826},
    {"thousands of km", 40, -74, 51.5, -0.1, 5636723.947395},
    {"tens of metres", 30.5, 114.3, 30.5003, 114.3004, 50.799954},
    {"nearly antipodal", 0, 0, 0.5, 179.5, 19936288.578965},
};

TEST(GeoSpheroidTest, DistanceMatchesIndependentReference) {
    GeoSpheroid spheroid;
    for (const InverseCase& c : kInverseCases) {
        SCOPED_TRACE(c.name);
        // The two heights differ by 500 m and must not count: the distance runs along the
        // ellipsoid. If height entered, the case of 50.8 m would come out above 500 m.
        const Coordinate from = spheroid.fromGeographic(c.longitude1, c.latitude1, 500.0);
        const Coordinate to = spheroid.fromGeographic(c.longitude2, c.latitude2, 0.0);
        EXPECT_NEAR(spheroid.getDistance(from, to), c.expectedDistance, 1e-3);
        // Swapping the ends must give the same length.
        EXPECT_NEAR(spheroid.getDistance(to, from), c.expectedDistance, 1e-3);
    }
}

TEST(GeoSpheroidTest, GridRoundTripReturnsTheInput) {
    const GeoSpheroid spheroid;
    struct Case {
        double longitude;
        double latitude;
        double height;
    };
    // Longitudes 200 and -540 have to come back as they went in, not folded into -180..180. The
    // latitudes near the poles are where the northing is most stretched.
    const Case cases[] = {{0, 0, 0},           {114.3, 30.5, 35}, {-74, 40, -10},
                          {179.999, -60, 1e4}, {200, 10, 0},      {-540, -20, 0},
                          {10, 89.9, 0},       {-10, -89.999, 0}, {0.0001, 1e-7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.longitude << ", " << c.latitude);
        const Coordinate grid = spheroid.fromGeographic(c.longitude, c.latitude, c.height);
        EXPECT_EQ(grid.z, c.height);
        // The measure is supplied by fromGeographic itself, as no argument sets it.
        EXPECT_EQ(grid.m, kHostMeasure);
        const GeoPosition back = spheroid.toGeographic(grid);
        // Longitude and latitude go through a formula and its inverse, so they get a small
        // tolerance; the height is handed through and must match exactly.
        EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
        EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
        EXPECT_EQ(back.height, c.height);
    }
}

// Each thread remembers the latitudes it unprojected last, by northing and radius: a point read
// again, the same northing on another ellipsoid, and the two zeros must each keep their own.
TEST(GeoSpheroidTest, RepeatedUnprojectionKeepsEllipsoidsAndZerosApart) {
    const GeoSpheroid wgs84;
    const GeoSpheroid smaller(6371000.0);
    const Coordinate grid = wgs84.fromGeographic(20.0, 50.0, 7.0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const GeoPosition here = wgs84.toGeographic(grid);
        EXPECT_NEAR(here.latitude, 50.0, 1e-9);
        EXPECT_NEAR(here.longitude, 20.0, 1e-9);
        EXPECT_EQ(here.height, 7.0);
        // The same northing lies farther north on the smaller ellipsoid.
        const double there = smaller.toGeographic(grid).latitude;
        EXPECT_GT(there, 50.01);
        EXPECT_NEAR(smaller.fromGeographic(0.0, there, 0.0).y, grid.y, 1e-6);
        EXPECT_TRUE(std::signbit(wgs84.toGeographic(Coordinate(0.0, -0.0)).latitude));
        EXPECT_FALSE(std::signbit(wgs84.toGeographic(Coordinate(0.0, 0.0)).latitude));
    }
}

TEST(GeoSpheroidTest, GridFormulaAtHandComputedPoints) {
    const GeoSpheroid spheroid;
    EXPECT_EQ(spheroid.equatorialRadius(), kA);

    // x = a·λ with λ in radians; the equator is y = 0 exactly.
    const Coordinate onEquator = spheroid.fromGeographic(10.0, 0.0, 0.0);
    EXPECT_NEAR(onEquator.x, kA * 10.0 * kPi / 180.0, 1e-6);
    // The same easting as a literal, so a mistake in the expression above could not hide: 10
    // degrees is about 0.174533 rad, times 6378137 m.
    EXPECT_NEAR(onEquator.x, 1113194.9079327357, 1e-6);
    EXPECT_EQ(onEquator.y, 0.0);

    // Ellipsoidal Mercator in its closed form: y = a·(atanh(sin φ) − e·atanh(e·sin φ)).
    const double e = std::sqrt(kF * (2.0 - kF));
    // With this flattening e is about 0.0818. The term with e is what separates the ellipsoid's
    // northing from that of a sphere.
    const double sinPhi = std::sin(45.0 * kPi / 180.0);
    const double expectedY = kA * (std::atanh(sinPhi) - e * std::atanh(e * sinPhi));
    const Coordinate north = spheroid.fromGeographic(-30.0, 45.0, 0.0);
    EXPECT_NEAR(north.y, expectedY, 1e-6);
    EXPECT_NEAR(north.x, -kA * 30.0 * kPi / 180.0, 1e-6);
    // Compared without tolerance: southern northings must be the exact negatives of northern ones.
    EXPECT_EQ(spheroid.fromGeographic(-30.0, -45.0, 0.0).y, -north.y);
}

// A step of no length must return x and y unchanged down to the last bit. Converting to degrees
// and back could disturb the final digits, which a tolerance would hide. The height change still
// applies: 10 + 5.5 = 15.5.
TEST(GeoSpheroidTest, ZeroDistanceKeepsThePlaceBitForBit) {
    GeoSpheroid spheroid;
    // Negative zero is equal to zero but has its own sign bit, so it is tried separately.
    for (const double distance : {0.0, -0.0}) {
        SCOPED_TRACE(distance);
        Coordinate start = spheroid.fromGeographic(114.3, 30.5, 10.0);
        start.m = 631065600.0;
        const Coordinate end = spheroid.getDestination(start, distance, 37.0, 5.5);
        EXPECT_TRUE(sameBits(end.x, start.x));
        EXPECT_TRUE(sameBits(end.y, start.y));
        EXPECT_EQ(end.z, 15.5);
        EXPECT_EQ(end.m, start.m);
    }
}

// Unknown input must yield an unknown result rather than an exception or a plausible number. Which
// outputs turn NaN depends on the input, hence the extra flag in the table.
TEST(GeoSpheroidTest, NaNFlowsThrough) {
    GeoSpheroid spheroid;
    const Coordinate fire = spheroid.fromGeographic(114.3, 30.5, 0.0);
    struct Case {
        const char* name;
        Coordinate start;
        double distance;
        double bearing;
        // A geodesic's end latitude does not depend on the start's longitude, so an unknown
        // easting leaves the northing computable.
        bool northingUnknown;
    };
    const Case cases[] = {
        {"NaN x", Coordinate(kNaN, fire.y, 0, 0), 60, 90, false},
        {"NaN y", Coordinate(fire.x, kNaN, 0, 0), 60, 90, true},
        {"NaN x and y", Coordinate(kNaN, kNaN, 0, 0), 60, 90, true},
        {"NaN distance", fire, kNaN, 90, true},
        {"NaN bearing", fire, 60, kNaN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Coordinate end = spheroid.getDestination(c.start, c.distance, c.bearing, 0.0);
        EXPECT_TRUE(std::isnan(end.x)) << end.x;
        // In the case with only x unknown, y is left unchecked.
        if (c.northingUnknown) {
            EXPECT_TRUE(std::isnan(end.y)) << end.y;
        }
    }
    // An unknown height change is checked on z, the field it is added to.
    EXPECT_TRUE(std::isnan(spheroid.getDestination(fire, 60, 90, kNaN).z));
    EXPECT_TRUE(std::isnan(spheroid.getDistance(Coordinate(kNaN, fire.y), fire)));
    EXPECT_TRUE(std::isnan(spheroid.getDistance(fire, Coordinate(fire.x, kNaN))));
    // A default Coordinate has NaN for x and y and so acts as an unknown place.
    EXPECT_TRUE(std::isnan(spheroid.getDistance(fire, Coordinate())));
    EXPECT_TRUE(std::isnan(spheroid.fromGeographic(kNaN, 10, 0).x));
    // NaN must get past the pole check, which throws for latitudes of 90 and beyond.
    EXPECT_TRUE(std::isnan(spheroid.fromGeographic(10, kNaN, 0).y));
    const GeoPosition unknown = spheroid.toGeographic(Coordinate());
    EXPECT_TRUE(std::isnan(unknown.longitude));
    EXPECT_TRUE(std::isnan(unknown.latitude));
}

// The Mercator northing grows without bound towards the poles, so 90 degrees has no grid point.
// Latitudes at or beyond it raise std::domain_error, whose message names the offending value.
TEST(GeoSpheroidTest, LatitudeAtOrBeyondAPoleIsRefused) {
    const GeoSpheroid spheroid;
    struct Case {
        double latitude;
        const char* named;
    };
    // The space after 90 belongs to the match: it keeps "latitude 90.5" from passing for 90 and
    // also requires the number to be printed without trailing zeros.
    const Case cases[] = {{90.0, "latitude 90 "},
                          {-90.0, "latitude -90 "},
                          {90.5, "latitude 90.5"},
                          {-123.25, "latitude -123.25"},
                          {HUGE_VAL, "latitude inf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latitude);
        // A try block instead of EXPECT_THROW, because the message is inspected. An exception of
        // another type is not caught here and fails the test.
        try {
            spheroid.fromGeographic(0.0, c.latitude, 0.0);
            ADD_FAILURE() << "no exception";
        } catch (const std::domain_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.named));
        }
    }
    // The limit is the pole itself, with no margin before it: 89.999999 is still accepted.
    EXPECT_NO_THROW(spheroid.fromGeographic(0.0, 89.999999, 0.0));
}

TEST(GeoSpheroidTest, DestinationOnAPoleIsRefused) {
    GeoSpheroid spheroid;
    // The meridian arc from 89° to the pole, from geod -I with -F "%.11f": it lands on 90°.
    const double toThePole = 111693.86491419985;
    const Coordinate start = spheroid.fromGeographic(0.0, 89.0, 0.0);
    // The start is valid; it is the computed end that reaches latitude 90, and it is refused with
    // the same exception type as a direct conversion.
    EXPECT_THROW(spheroid.getDestination(start, toThePole, 0.0, 0.0), std::domain_error);
    // A metre short of it is an ordinary, if far-north, grid point.
    const Coordinate near = spheroid.getDestination(start, toThePole - 1.0, 0.0, 0.0);
    EXPECT_TRUE(std::isfinite(near.y));
    // One metre is roughly 0.000009 degrees of latitude, so the end lies near 89.99999, above the
    // bound used here.
    EXPECT_GT(spheroid.toGeographic(near).latitude, 89.9999);
}

TEST(GeoSpheroidTest, AssignmentCopiesTheRadius) {
    GeoSpheroid target;
    // A radius different from the default, so that a failed copy would show in target.
    const GeoSpheroid other(6371000.0);
    GeoSpheroid& self = (target = other);
    EXPECT_EQ(&self, &target);
    EXPECT_EQ(target.equatorialRadius(), 6371000.0);
    // Zero, NaN and infinity are refused on construction. NaN needs its own case because a plain
    // test for radius <= 0 is false for it. The braces matter: GeoSpheroid(kNaN) as a statement
    // would declare a variable named kNaN instead of building an object.
    EXPECT_THROW(GeoSpheroid{0.0}, std::invalid_argument);
    EXPECT_THROW(GeoSpheroid{kNaN}, std::invalid_argument);
    EXPECT_THROW(GeoSpheroid{HUGE_VAL}, std::invalid_argument);
}

}  // namespace
