// Detections merged into fires: single linkage on the ellipsoid, checked against every pair's
// geodesic, and the fires it makes from a list in the public active-fire layout.
#include <lemon/maps.h>
#include <lemon/unionfind.h>
#include <GeographicLib/Geodesic.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fires/AcquisitionTime.h"
#include "fires/DetectionGroups.h"
#include "fires/FireMerge.h"
#include "fires/FireReader.h"

namespace firepoint::tools {
namespace {

using Groups = std::vector<std::vector<std::size_t>>;
using GeographicLib::Geodesic;

// Checks how nearby detections are grouped and what fires a list then yields. The geometry tests
// place detections at known geodesic offsets with destination, then compare groupDetections with
// groups written by hand or with everyPair, a quadratic reference. The reader tests write a small
// list to the temporary directory, open it with FireReader, merge, and only then drain it through
// readAll, so the records they see are fires. Reading of acquisition times is tested on its own.
DetectionPlace destination(const DetectionPlace& from, double azimuth, double metres) {
    DetectionPlace to;
    Geodesic::WGS84().Direct(from.latitude, from.longitude, azimuth, metres, to.latitude, to.longitude);
    return to;
}

// Single linkage the slow way: every pair's geodesic.
Groups everyPair(const std::vector<DetectionPlace>& places, double metres) {
    // UnionFind keeps a reference to this map and stores each item's position in it, so the map is
    // declared first and outlives it. Its keys are the ints from 0 to size - 1, hence the casts.
    lemon::RangeMap<int> index(static_cast<int>(places.size()));
    lemon::UnionFind<lemon::RangeMap<int>> groups(index);
    // Each place must be inserted as a set of its own before find or join may name it.
    for (std::size_t i = 0; i < places.size(); ++i) groups.insert(static_cast<int>(i));
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            double distance = 0.0;
            Geodesic::WGS84().Inverse(places[i].latitude, places[i].longitude, places[j].latitude, places[j].longitude,
                                      distance);
            // The comparison is strict: a pair exactly at the distance is not linked directly,
            // though a chain through other places may still unite it. Joining two places already
            // in one set changes nothing.
            if (distance < metres) groups.join(static_cast<int>(i), static_cast<int>(j));
        }
    }
    Groups result;
    // Maps the number find gives for a set to that set's position in result; -1 marks a set not
    // met yet.
    std::vector<int> slot(places.size(), -1);
    for (std::size_t i = 0; i < places.size(); ++i) {
        // A reference, so that opening a group below also records its position. Walking the places
        // in ascending order sorts groups by their first member and members by index, which the
        // order-sensitive comparisons in the tests rely on. With sets {0, 2} and {1}, place 0
        // opens group 0, place 1 opens group 1 and place 2 returns to group 0, giving {{0, 2},
        // {1}}.
        int& s = slot[static_cast<std::size_t>(groups.find(static_cast<int>(i)))];
        if (s < 0) {
            s = static_cast<int>(result.size());
            result.emplace_back();
        }
        result[static_cast<std::size_t>(s)].push_back(i);
    }
    return result;
}

// Two detections a hair inside and a hair beyond the distance, wherever the grid's cells fall:
// at the equator, at high latitude, beside a pole, across the antimeridian, in every direction,
// from half a metre to the largest distance.
TEST(DetectionGroups, LinksExactlyTheDetectionsCloserThanTheDistance) {
    struct Case {
        const char* where;
        DetectionPlace from;
        double metres;
    };
    // The polar start lies about 56 m from the pole, so a 375 m step north passes over it; the
    // antimeridian start is about 11 m short of 180 degrees, so eastward steps change the
    // longitude's sign.
    const Case cases[] = {
        {"equator", {0.0, 10.0}, 375.0},
        {"sierra foothills", {38.7241, -120.6532}, 1000.0},
        {"boreal", {64.8, -147.7}, 750.0},
        {"beside the north pole", {89.9995, 30.0}, 375.0},
        {"across the antimeridian", {-16.5, 179.9999}, 1000.0},
        {"half a metre", {-33.9, 151.2}, 0.5},
        {"largest distance", {45.0, 5.0}, kMaxMergeMetres},
    };
    for (const Case& c : cases) {
        for (double azimuth = -180.0; azimuth < 180.0; azimuth += 22.5) {
            SCOPED_TRACE(std::string(c.where) + " azimuth " + std::to_string(azimuth));
            // The margin is relative: 0.1 mm at 1000 m and 50 nm at half a metre, still above the
            // roughly 15 nm error of GeographicLib's geodesics.
            const std::vector<DetectionPlace> near = {c.from, destination(c.from, azimuth, c.metres * (1 - 1e-7))};
            const std::vector<DetectionPlace> far = {c.from, destination(c.from, azimuth, c.metres * (1 + 1e-7))};
            EXPECT_EQ(groupDetections(near, c.metres, 1), (Groups{{0, 1}}));
            EXPECT_EQ(groupDetections(far, c.metres, 1), (Groups{{0}, {1}}));
        }
    }
}

// Clumps of detections as a season's fires give them, chained and apart, on several threads:
// the groups are the ones every pair's geodesic gives, in the order of their first detection.
TEST(DetectionGroups, GroupsAsEveryPairsGeodesicDoes) {
    // The fixed seed repeats the run on one standard library, but the distributions' algorithms
    // are left to the implementation, so layouts may differ between libraries.
    std::mt19937 random(20260802);
    for (const double metres : {375.0, 1000.0, 5000.0}) {
        SCOPED_TRACE(metres);
        std::vector<DetectionPlace> places;
        std::uniform_real_distribution<double> azimuth(-180.0, 180.0);
        // The mean offset equals the merge distance, so many pixels link up while the long tail
        // leaves some on their own.
        std::exponential_distribution<double> spread(1.0 / metres);
        for (int fire = 0; fire < 40; ++fire) {
            // The factors of 40 cancel: fire n is centred n merge distances from the base point,
            // from 0 up to 39, in a random direction. Inner clumps therefore tend to run together
            // and outer ones to stand apart.
            const DetectionPlace centre = destination({38.5, -120.5}, azimuth(random), 40 * metres * fire / 40.0);
            for (int pixel = 0; pixel < 20; ++pixel)
                places.push_back(destination(centre, azimuth(random), spread(random)));
        }
        // Without the shuffle a clump's detections would sit next to each other in the list, and
        // the index order of the groups would hardly be tested.
        std::shuffle(places.begin(), places.end(), random);
        const Groups expected = everyPair(places, metres);
        // These two bounds keep the comparison meaningful: the 800 places must form more than 5
        // groups but fewer than 400, so neither one big cluster nor mostly single detections.
        ASSERT_GT(expected.size(), 5u);
        ASSERT_LT(expected.size(), places.size() / 2);
        EXPECT_EQ(groupDetections(places, metres, 1), expected);
        EXPECT_EQ(groupDetections(places, metres, 4), expected);
    }
}

TEST(DetectionGroups, ChainsMergeAndAGapParts) {
    // Detections 900 m apart along a line, one step of 1100 m: two chains at 1 km.
    std::vector<DetectionPlace> places = {{38.0, -120.0}};
    // Each place is measured from the one before it, and the 1100 m step leads from place 3 to
    // place 4. The ends of a chain are 2700 m apart and still share a group, since links only need
    // neighbours.
    for (int i = 1; i < 8; ++i) places.push_back(destination(places.back(), 90.0, i == 4 ? 1100.0 : 900.0));
    EXPECT_EQ(groupDetections(places, 1000.0, 2), (Groups{{0, 1, 2, 3}, {4, 5, 6, 7}}));
    EXPECT_EQ(groupDetections({}, 1000.0, 2), Groups{});
}

TEST(DetectionGroups, RefusesADistanceOutsideItsRange) {
    // NaN compares false with everything, so a check written only as "too small or too large"
    // would let it through. A single detection is passed, so the refusal cannot depend on there
    // being a pair to measure.
    for (const double metres : {0.0, -5.0, std::nan(""), kMaxMergeMetres * 1.01, HUGE_VAL}) {
        SCOPED_TRACE(metres);
        EXPECT_THROW(groupDetections({{0.0, 0.0}}, metres, 1), std::invalid_argument);
    }
}

TEST(AcquisitionTime, ReadsTheFormsServicesWrite) {
    struct Case {
        const char* date;
        std::optional<const char*> time;
        std::optional<std::string> expected;
    };
    // Digits alone are read as hours and minutes without their leading zeros: "942" is 09:42 and
    // "5" is 00:05. With a colon the hour needs both digits. A missing time yields the date alone,
    // whereas an empty one is refused.
    const Case cases[] = {
        {"2026-08-02", "0942", "2026-08-02T09:42:00Z"},
        {"2026-08-02", "942", "2026-08-02T09:42:00Z"},
        {"2026-08-02", "5", "2026-08-02T00:05:00Z"},
        {"2026-08-02", "18:10", "2026-08-02T18:10:00Z"},
        {"2026-08-02", "18:10:07", "2026-08-02T18:10:07Z"},
        {"2026-08-02", std::nullopt, "2026-08-02"},
        {"2028-02-29", "0000", "2028-02-29T00:00:00Z"},
        {"2026-02-29", "0942", std::nullopt},
        {"2026-13-01", "0942", std::nullopt},
        {"2026/08/02", "0942", std::nullopt},
        {"2026-08-02", "2460", std::nullopt},
        {"2026-08-02", "9:42", std::nullopt},
        {"2026-08-02", "", std::nullopt},
        {"2026-08-02", "12345", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time.value_or("(none)"));
        EXPECT_EQ(acquisitionTime(c.date, c.time ? std::optional<std::string_view>(*c.time) : std::nullopt),
                  c.expected);
    }
}

std::string writeText(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a reader opens it.
    std::ofstream(path) << text;
    return path;
}

// Returns the first attribute of that name, or null if there is none. The pointer leads into the
// record, so it holds only while the record lives unchanged.
const vek::qor::qnt::Property* attribute(const FireRecord& fire, const std::string& name) {
    for (const auto& [key, value] : fire.attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::vector<FireRecord> readAll(FireReader& reader) {
    // Made after the caller has set the id column and merged, so it works on the reader as
    // configured.
    FireReader::RecordMaker maker(reader);
    std::vector<FireRecord> fires;
    for (FireFeature feature; reader.next(feature);) fires.push_back(maker.make(feature));
    return fires;
}

// A missing attribute becomes "(none)", so a comparison fails with a readable value instead of
// dereferencing null.
std::string text(const vek::qor::qnt::Property* value) {
    return value ? std::string(value->getAsString()) : std::string("(none)");
}

// Three detections of one fire (375 m pixels, over two passes), one far away, and a row without
// a position, in the layout the public active-fire service gives.
constexpr char kDetections[] =
    "latitude,longitude,bright_ti4,scan,track,acq_date,acq_time,satellite,instrument,confidence,version,bright_ti5,"
    "frp,daynight\n"
    "38.72410,-120.65320,330.1,0.39,0.36,2026-08-02,0942,N,VIIRS,n,2.0NRT,290.2,5.2,D\n"
    "38.72700,-120.65100,345.7,0.39,0.36,2026-08-02,0942,N,VIIRS,h,2.0NRT,291.5,21.7,D\n"
    "39.10000,-121.00000,331.0,0.39,0.36,2026-08-02,0942,N,VIIRS,n,2.0NRT,289.0,3.1,D\n"
    "38.72550,-120.64900,333.3,0.39,0.36,2026-08-01,2118,1,VIIRS,n,2.0NRT,288.0,7.9,N\n"
    ",-120.60000,333.3,0.39,0.36,2026-08-01,2118,1,VIIRS,n,2.0NRT,288.0,7.9,N\n";

TEST(FireMerge, AListsDetectionsBecomeFiresAtTheirHottestPixel) {
    FireReader reader(writeText("merge-frp.csv", kDetections), 2);
    // Rows 1, 2 and 4 lie within about 400 m of each other; row 3 is some 50 km away.
    const FireMerging merging = reader.mergeWithin(750.0, 3);
    EXPECT_EQ(merging.placing, FirePlacing::GreatestFrp);
    // The row without a position counts as a detection and as a fire: {1, 2, 4}, {3} and {5}.
    EXPECT_EQ(merging.detections, 5u);
    EXPECT_EQ(merging.fires, 3u);
    ASSERT_EQ(reader.count(), std::optional<std::size_t>(3));
    std::vector<std::string> tail;
    for (std::size_t i = reader.columns().size() - 5; i < reader.columns().size(); ++i)
        tail.push_back(reader.columns()[i].name);
    EXPECT_EQ(tail,
              (std::vector<std::string>{"detections", "firstAcquired", "lastAcquired", "greatestFrp", "memberRows"}));

    const std::vector<FireRecord> fires = readAll(reader);
    ASSERT_EQ(fires.size(), 3u);
    const FireRecord& merged = fires[0];
    // The second detection is the hottest: the fire stands there, with its id and attributes.
    EXPECT_EQ(merged.row, 2u);
    // No id column was chosen, so the id is the row number, counted from 1 after the header.
    EXPECT_EQ(merged.id, "2");
    EXPECT_DOUBLE_EQ(merged.latitude, 38.727);
    EXPECT_DOUBLE_EQ(merged.longitude, -120.651);
    EXPECT_EQ(text(attribute(merged, "confidence")), "h");
    EXPECT_EQ(merged.memberRows, (std::vector<std::size_t>{1, 2, 4}));
    EXPECT_EQ(text(attribute(merged, "detections")), "3");
    // The earliest time comes from row 4, the last of the three in the list, so times are compared
    // rather than taken in row order.
    EXPECT_EQ(text(attribute(merged, "firstAcquired")), "2026-08-01T21:18:00Z");
    EXPECT_EQ(text(attribute(merged, "lastAcquired")), "2026-08-02T09:42:00Z");
    EXPECT_DOUBLE_EQ(attribute(merged, "greatestFrp")->getAsDouble(), 21.7);
    EXPECT_EQ(text(attribute(merged, "memberRows")), "1;2;4");

    EXPECT_EQ(fires[1].id, "3");
    EXPECT_EQ(text(attribute(fires[1], "detections")), "1");
    EXPECT_EQ(text(attribute(fires[1], "memberRows")), "3");
    // A row without a position stays a fire of its own, to be named as not planned.
    EXPECT_EQ(fires[2].row, 5u);
    EXPECT_NE(fires[2].problem, "");
}

TEST(FireMerge, WithoutFrpAFireStandsAtItsDetectionsCentroid) {
    // Two detections either side of the antimeridian, 400 m apart, and a list column that the
    // merged fires' count would take.
    FireReader reader(writeText("merge-centroid.csv",
                                "lat,lon,detections,acq_date\n"
                                "-16.50000,179.99814,a,2026-08-02\n"
                                "-16.50000,-179.99814,b,2026-08-03\n"),
                      1);
    const FireMerging merging = reader.mergeWithin(1000.0, 2);
    EXPECT_EQ(merging.placing, FirePlacing::Centroid);
    ASSERT_EQ(merging.notes.size(), 1u);
    EXPECT_NE(merging.notes[0].find("\"detections_2\""), std::string::npos) << merging.notes[0];
    const std::vector<FireRecord> fires = readAll(reader);
    ASSERT_EQ(fires.size(), 1u);
    // A plain mean of the two longitudes would be 0, half a world away. The absolute value accepts
    // the meridian as either 180 or -180.
    EXPECT_NEAR(std::abs(fires[0].longitude), 180.0, 1e-9);
    EXPECT_NEAR(fires[0].latitude, -16.5, 1e-6);
    EXPECT_EQ(text(attribute(fires[0], "detections")), "a") << "the list's own column keeps its name and value";
    EXPECT_EQ(text(attribute(fires[0], "detections_2")), "2");
    // The list has no time column, so the dates stand without a time of day.
    EXPECT_EQ(text(attribute(fires[0], "firstAcquired")), "2026-08-02");
    EXPECT_EQ(text(attribute(fires[0], "lastAcquired")), "2026-08-03");
    EXPECT_EQ(attribute(fires[0], "greatestFrp"), nullptr);
}

TEST(FireMerge, AMergedFireKeepsItsPlacingDetectionsIdFromTheIdColumn) {
    FireReader reader(writeText("merge-ids.csv",
                                "pixel,latitude,longitude,frp\n"
                                "VIIRS-17,38.72410,-120.65320,5.2\n"
                                "VIIRS-18,38.72700,-120.65100,21.7\n"
                                "VIIRS-19,38.64370,-120.67230,3.1\n"),
                      1);
    // Set before merging, so the merged fire can take the id of row 2, its greatest frp. Row 3 is
    // about 9 km south and stays alone.
    reader.takeIdsFrom("pixel");
    reader.mergeWithin(750.0, 2);
    const std::vector<FireRecord> fires = readAll(reader);
    ASSERT_EQ(fires.size(), 2u);
    EXPECT_EQ(fires[0].id, "VIIRS-18");
    EXPECT_EQ(text(attribute(fires[0], "pixel")), "VIIRS-18");
    EXPECT_EQ(fires[1].id, "VIIRS-19");
}

TEST(FireMerge, ADistanceOutOfRangeIsRefusedBeforeTheListIsRead) {
    FireReader reader(writeText("merge-range.csv", kDetections), 1);
    EXPECT_THROW(reader.mergeWithin(0.0, 1), std::invalid_argument);
    EXPECT_THROW(reader.mergeWithin(2e5, 1), std::invalid_argument);
    // The refused calls leave the reader usable: all five rows still come out, unmerged.
    EXPECT_EQ(readAll(reader).size(), 5u);
}

}  // namespace
}  // namespace firepoint::tools
