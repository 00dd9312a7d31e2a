// Several aircraft flying a list's sorties from one base, planned with the built firepoint-plan:
// the fleet's index and each aircraft's read back, the times checked against each other, the
// bands against the missions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "TestRaster.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;
using Json = nlohmann::json;
using Row = std::map<std::string, std::string>;

const std::string kProgram = FIREPOINT_PLAN_PROGRAM;

// A multirotor's base with 60 minutes of battery, 48 of them to fly.
constexpr char kTemplate[] = R"({
  "name": "base",
  "origin": [-120.7001, 38.6952, 540.0],
  "destination": [-120.7001, 38.6952, 540.0],
  "relativeHeight": 150,
  "vehicle": { "minTurnAngle": 30, "endurance": 60 },
  "properties": { "rectWidth": 120, "rectHeight": 80, "rectRotate": 0, "rectClockwise": true }
})";

// Eight fires within 7 km of the base with their radiative power; fire 2 burns hardest.
constexpr char kFires[] =
    "name,longitude,latitude,height,frp\n"
    "a,-120.6723,38.6437,686.6,5\n"
    "b,-120.7318,38.6437,640.0,90\n"
    "c,-120.6532,38.7241,612.0,1\n"
    "d,-120.7600,38.7300,700.0,4\n"
    "e,-120.6400,38.6800,650.0,3\n"
    "f,-120.7100,38.7500,620.0,9\n"
    "g,-120.6900,38.7100,600.0,2\n"
    "h,-120.7400,38.6700,660.0,7\n";

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

// The rows of an index without quoted cells.
std::vector<Row> readIndex(const fs::path& path) {
    std::istringstream text(readFile(path));
    std::string line;
    std::getline(text, line);
    const std::vector<std::string> columns = split(line, ',');
    std::vector<Row> rows;
    while (std::getline(text, line)) {
        std::vector<std::string> cells = split(line, ',');
        cells.resize(columns.size());
        Row row;
        for (std::size_t c = 0; c < columns.size(); ++c) row[columns[c]] = cells[c];
        rows.push_back(row);
    }
    return rows;
}

class Fleet : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = firepoint::testing::makeScratchDirectory("fleet");
        ASSERT_FALSE(scratch_.empty());
        writeFile(scratch_ / "base.json", kTemplate);
        writeFile(scratch_ / "fires.csv", kFires);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    Outcome plan(std::vector<std::string> arguments, const std::string& folder = "fleet") {
        arguments.insert(arguments.begin(), {"--fires", (scratch_ / "fires.csv").string(), "--mission",
                                             (scratch_ / "base.json").string(), "--sorties", "--closing-hold", "60",
                                             "-o", (scratch_ / folder / "{aircraft}/{sortieId}.plan").string()});
        return runProgram(kProgram, arguments, {}, scratch_);
    }

    fs::path scratch_;
};

// Every fire flown once; each aircraft's sorties one after another with the turnaround between,
// each sortie's fires first photographed in flying order between its take-off and landing; every
// aircraft's own index the fleet's rows of that aircraft, its missions where the fleet's index
// says; the last first photograph the one the summary gives.
TEST_F(Fleet, EachAircraftFliesItsSortiesInTurnAndEveryFireOnce) {
    const Outcome run = plan({"--aircraft", "3", "--turnaround", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Row> index = readIndex(scratch_ / "fleet/index.csv");
    std::multiset<std::string> flown;
    std::map<std::string, std::vector<Row>> byAircraft;
    double lastPhoto = 0.0;
    for (const Row& row : index) {
        SCOPED_TRACE("aircraft " + row.at("aircraft") + ", sortie " + row.at("sortieId"));
        ASSERT_EQ(row.at("status"), "flown");
        const std::vector<std::string> fires = split(row.at("fireIds"), ';');
        flown.insert(fires.begin(), fires.end());
        byAircraft[row.at("aircraft")].push_back(row);
        EXPECT_TRUE(fs::exists(scratch_ / "fleet" / row.at("file"))) << row.at("file");
        EXPECT_EQ(row.at("file"), row.at("aircraft") + "/" + row.at("sortieId") + ".plan");
        const double takeOff = std::stod(row.at("takeOffTime"));
        const double landing = std::stod(row.at("landingTime"));
        EXPECT_NEAR(landing - takeOff, std::stod(row.at("flightTime")), 1.0);
        const std::vector<std::string> photos = split(row.at("firstPhotoTimes"), ';');
        ASSERT_EQ(photos.size(), fires.size());
        double previous = takeOff;
        for (const std::string& photo : photos) {
            EXPECT_GT(std::stod(photo), previous);
            previous = std::stod(photo);
        }
        EXPECT_LT(previous, landing);
        lastPhoto = std::max(lastPhoto, previous);
        EXPECT_EQ(std::stod(row.at("transitRaise")), 30.0 * (std::stod(row.at("aircraft")) - 1.0));
    }
    EXPECT_EQ(flown, (std::multiset<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(byAircraft.size(), 3u);
    for (const auto& [aircraft, rows] : byAircraft) {
        SCOPED_TRACE("aircraft " + aircraft);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].at("sortieId"), std::to_string(k + 1));
            if (k == 0) {
                EXPECT_EQ(std::stod(rows[k].at("takeOffTime")), 0.0);
            }
            if (k > 0) {
                EXPECT_NEAR(std::stod(rows[k].at("takeOffTime")), std::stod(rows[k - 1].at("landingTime")) + 300.0,
                            1.0);
            }
        }
        const std::vector<Row> own = readIndex(scratch_ / "fleet" / aircraft / "index.csv");
        ASSERT_EQ(own.size(), rows.size());
        for (std::size_t k = 0; k < own.size(); ++k) {
            EXPECT_EQ(own[k].at("fireIds"), rows[k].at("fireIds"));
            EXPECT_EQ(own[k].at("file"), rows[k].at("sortieId") + ".plan");
        }
    }
    const std::size_t at = run.out.find("the last fire first photographed ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::size_t open = run.out.find('(', at);
    EXPECT_NEAR(std::stod(run.out.substr(open + 1)), lastPhoto, 1.0) << run.out;
}

// More aircraft photograph the last fire earlier; by priority the hardest-burning fire is in a
// sortie that takes off first.
TEST_F(Fleet, MoreAircraftFinishEarlierAndPriorityFliesTheHottestFireFirst) {
    std::vector<double> lastPhotos;
    for (const char* aircraft : {"1", "2", "4"}) {
        const std::string folder = std::string("fleet") + aircraft;
        const Outcome run = plan({"--aircraft", aircraft, "--separation", "0"}, folder);
        ASSERT_EQ(run.status, 0) << run.err;
        double last = 0.0;
        for (const Row& row : readIndex(scratch_ / folder / "index.csv")) {
            for (const std::string& photo : split(row.at("firstPhotoTimes"), ';'))
                last = std::max(last, std::stod(photo));
        }
        lastPhotos.push_back(last);
    }
    EXPECT_LT(lastPhotos[1], lastPhotos[0] * 0.7);
    EXPECT_LE(lastPhotos[2], lastPhotos[1]);

    const Outcome run = plan({"--aircraft", "1", "--priority", "frp"}, "urgent");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Row> index = readIndex(scratch_ / "urgent/index.csv");
    ASSERT_FALSE(index.empty());
    const std::vector<std::string> first = split(index.front().at("fireIds"), ';');
    EXPECT_NE(std::find(first.begin(), first.end(), "2"), first.end()) << index.front().at("fireIds");
    EXPECT_EQ(std::stod(index.front().at("takeOffTime")), 0.0);
}

// The second aircraft's take-off climb, transits and way home fly the separation higher than the
// first's would, and it leaves and rejoins its band straight down over each fire's first route
// point and straight up over its closing point; its route points and its landing do not move. The
// first aircraft's missions are those of a fleet without bands.
TEST_F(Fleet, EachAircraftsTransitsFlyInABandOfItsOwn) {
    ASSERT_EQ(plan({"--aircraft", "2", "--separation", "0"}, "flat").status, 0);
    ASSERT_EQ(plan({"--aircraft", "2", "--separation", "40"}, "banded").status, 0);
    const auto items = [&](const std::string& folder, const std::string& file) {
        return Json::parse(readFile(scratch_ / folder / file))["mission"]["items"];
    };
    const std::vector<Row> flat = readIndex(scratch_ / "flat/index.csv");
    const std::vector<Row> banded = readIndex(scratch_ / "banded/index.csv");
    ASSERT_EQ(flat.size(), banded.size());
    int raised = 0;
    int verticalEnds = 0;
    for (std::size_t r = 0; r < flat.size(); ++r) {
        SCOPED_TRACE(flat[r].at("file"));
        ASSERT_EQ(flat[r].at("fireIds"), banded[r].at("fireIds"));
        const Json low = items("flat", flat[r].at("file"));
        const Json high = items("banded", banded[r].at("file"));
        const bool second = flat[r].at("aircraft") == "2";
        if (!second) {
            EXPECT_EQ(low, high);
            continue;
        }
        EXPECT_GT(std::stod(banded[r].at("flightTime")), std::stod(flat[r].at("flightTime")));
        // Every item of the flat mission in the banded one in order; those between are waypoints
        // straight above the place before or after them.
        std::size_t h = 0;
        for (std::size_t i = 0; i < low.size(); ++i, ++h) {
            const int command = low[i]["command"];
            // A point followed by a photograph is a route point; the landing is on the ground.
            const bool routePoint = i + 1 < low.size() && low[i + 1]["command"] == 2000;
            const bool kept = routePoint || command == 21 || command == 195 || command < 16 || command > 100;
            const auto rise = [&](std::size_t k) {
                const Json& item = high[k];
                if (item["command"] != command || item["params"][4] != low[i]["params"][4] ||
                    item["params"][5] != low[i]["params"][5]) {
                    return -1.0;
                }
                return item["params"][6].get<double>() - low[i]["params"][6].get<double>();
            };
            // The item itself, raised or not; a waypoint 40 m above it followed by the item as it was
            // is the way down into it.
            const auto same = [&](std::size_t k) {
                if (rise(k) == 0.0) return true;
                return !kept && std::fabs(rise(k) - 40.0) < 1e-9 && !(k + 1 < high.size() && rise(k + 1) == 0.0);
            };
            while (h < high.size() && !same(h)) {
                ASSERT_EQ(high[h]["command"], 16) << "banded item " << h;
                const auto above = [&](const Json& other) {
                    return other["params"][4] == high[h]["params"][4] && other["params"][5] == high[h]["params"][5] &&
                           std::fabs(high[h]["params"][6].get<double>() - other["params"][6].get<double>() - 40.0) <
                               1e-9;
                };
                bool overPrevious = false;
                for (std::size_t k = i; k-- > 0;) {
                    if (low[k]["command"] == 16 || low[k]["command"] == 19) {
                        overPrevious = above(low[k]);
                        break;
                    }
                }
                EXPECT_TRUE(above(low[i]) || overPrevious) << "banded item " << h << " is above neither neighbour";
                ++verticalEnds;
                ++h;
            }
            ASSERT_LT(h, high.size()) << "item " << i << " of the flat mission is not in the banded one";
            raised += high[h]["params"][6].get<double>() > low[i]["params"][6].get<double>() ? 1 : 0;
        }
        EXPECT_EQ(h, high.size());
        EXPECT_EQ(high[1]["command"], 22);
        EXPECT_NEAR(high[1]["params"][6].get<double>() - low[1]["params"][6].get<double>(), 40.0, 1e-9)
            << "the take-off climbs into the band";
    }
    EXPECT_GE(raised, 2);
    EXPECT_GE(verticalEnds, 2);
}

// A run of a mission's places at one spot (the items over it, in order): the heights it is
// entered and left at, the fire whose part of the mission it starts in, whether it holds an item
// of a fire's route.
struct Spot {
    double latitude = 0.0;
    double longitude = 0.0;
    double entered = 0.0;
    double left = 0.0;
    int fire = 0;
    bool route = false;
};

bool placed(const Json& item) {
    return item["command"].get<int>() < 100;
}

// The spots `mission` flies over; `routeItem` says which of its items are route points.
std::vector<Spot> spotsOf(const Json& mission, const std::vector<bool>& routeItem) {
    std::vector<Spot> spots;
    int fire = 0;
    for (std::size_t i = 0; i < mission.size(); ++i) {
        const Json& item = mission[i];
        if (item["command"] == 195) ++fire;
        if (!placed(item)) continue;
        const double latitude = item["params"][4];
        const double longitude = item["params"][5];
        const double height = item["params"][6];
        if (spots.empty() || spots.back().latitude != latitude || spots.back().longitude != longitude) {
            spots.push_back(Spot{latitude, longitude, height, height, fire, false});
        }
        spots.back().left = height;
        spots.back().route = spots.back().route || routeItem[i];
    }
    return spots;
}

// A winged aircraft in the second band flies to each fire in its band, circles down over the
// fire's first route point, circles back up over each closing point and flies home in its band
// to the approach circle, which it circles down on: every leg but the route's own and the
// landing lies at or above the same leg of the mission without bands raised by the separation.
TEST_F(Fleet, AWingedAircraftsTransitsAndWayHomeFlyInItsBand) {
    for (const char* vehicle : {"quadplane", "fixedwing"}) {
        SCOPED_TRACE(vehicle);
        std::string base = kTemplate;
        const std::string endurance = "\"endurance\": 60";
        base.replace(base.find(endurance), endurance.size(), endurance + ", \"type\": \"" + vehicle + "\"");
        writeFile(scratch_ / "base.json", base);
        const std::string flatFolder = std::string("flat-") + vehicle;
        const std::string bandedFolder = std::string("banded-") + vehicle;
        ASSERT_EQ(plan({"--aircraft", "2", "--separation", "0"}, flatFolder).status, 0);
        const Outcome run = plan({"--aircraft", "2", "--separation", "40"}, bandedFolder);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("slope from their bands"), std::string::npos) << run.err;
        std::size_t legs = 0;
        std::size_t fires = 0;
        for (const Row& row : readIndex(scratch_ / bandedFolder / "index.csv")) {
            if (row.at("aircraft") != "2") continue;
            SCOPED_TRACE(row.at("file"));
            // The same fires in the same order in the fleet without bands, where the bands
            // left the grouping as it was.
            const Json high = Json::parse(readFile(scratch_ / bandedFolder / row.at("file")))["mission"]["items"];
            std::string lowFile;
            for (const Row& other : readIndex(scratch_ / flatFolder / "index.csv")) {
                if (other.at("fireIds") == row.at("fireIds")) lowFile = other.at("file");
            }
            if (lowFile.empty()) continue;
            const Json low = Json::parse(readFile(scratch_ / flatFolder / lowFile))["mission"]["items"];
            // Every placed item of the mission without bands in the banded one, as it was or
            // raised by the separation; those left over are the band's own.
            std::vector<bool> lowRoute(low.size(), false);
            std::vector<bool> highRoute(high.size(), false);
            std::size_t h = 0;
            std::size_t lowPlaced = 0;
            for (const Json& item : low) lowPlaced += placed(item) ? 1 : 0;
            std::size_t lowSeen = 0;
            for (std::size_t l = 0; l < low.size(); ++l) {
                const Json& item = low[l];
                if (!placed(item)) continue;
                ++lowSeen;
                // The landing and the approach circle before it keep their heights; no route point.
                const bool landing = lowSeen + 2 > lowPlaced;
                const auto rise = [&](std::size_t k) {
                    const Json& other = high[k];
                    if (other["command"] != item["command"] || other["params"][4] != item["params"][4] ||
                        other["params"][5] != item["params"][5]) {
                        return -1.0;
                    }
                    return other["params"][6].get<double>() - item["params"][6].get<double>();
                };
                bool found = false;
                for (; h < high.size() && !found; ++h) {
                    if (!placed(high[h])) continue;
                    found = rise(h) == 0.0 || std::fabs(rise(h) - 40.0) < 1e-9;
                    // A waypoint in the band over a route point is the way down to it: the point is
                    // the item as it was after it, at the same place.
                    for (std::size_t k = h + 1; found && rise(h) != 0.0 && k < high.size(); ++k) {
                        if (!placed(high[k])) continue;
                        if (high[k]["params"][4] != high[h]["params"][4] ||
                            high[k]["params"][5] != high[h]["params"][5])
                            break;
                        if (rise(k) == 0.0) h = k;
                    }
                    if (found) {
                        highRoute[h] = rise(h) == 0.0 && !landing;
                        lowRoute[l] = highRoute[h];
                    }
                }
                ASSERT_TRUE(found) << "an item of the mission without bands is not in the banded one";
            }
            const std::vector<Spot> flat = spotsOf(low, lowRoute);
            const std::vector<Spot> banded = spotsOf(high, highRoute);
            ASSERT_EQ(flat.size(), banded.size()) << "the banded mission flies over other places";
            for (std::size_t k = 0; k + 1 < banded.size(); ++k) {
                ASSERT_EQ(flat[k].latitude, banded[k].latitude);
                ASSERT_EQ(flat[k].longitude, banded[k].longitude);
                if (k + 2 == banded.size()) continue;  // the landing
                if (banded[k].route && banded[k + 1].route && banded[k].fire == banded[k + 1].fire) {
                    EXPECT_EQ(banded[k].left, flat[k].left) << "route leg " << k;
                    EXPECT_EQ(banded[k + 1].entered, flat[k + 1].entered) << "route leg " << k;
                    continue;
                }
                EXPECT_GE(banded[k].left, flat[k].left + 40.0 - 1e-9) << "leg " << k << " leaves below its band";
                EXPECT_GE(banded[k + 1].entered, flat[k + 1].entered + 40.0 - 1e-9)
                    << "leg " << k << " arrives below its band";
                ++legs;
            }
            // Each fire's descent is a circle down to its first route point, over it.
            for (std::size_t i = 0; i + 1 < high.size(); ++i) {
                if (high[i]["command"] != 31 || !highRoute[i + 1]) continue;
                EXPECT_EQ(high[i]["params"][4], high[i + 1]["params"][4]);
                EXPECT_EQ(high[i]["params"][6], high[i + 1]["params"][6]);
                ++fires;
            }
            EXPECT_EQ(static_cast<std::ptrdiff_t>(fires),
                      std::count(row.at("fireIds").begin(), row.at("fireIds").end(), ';') + 1);
            fires = 0;
        }
        EXPECT_GE(legs, 2u);
    }
}

// A terrain 500 m high under the fires and the base, with a column `spikeHeight` high within
// 15 m of `spike` (longitude, latitude) when given.
void writeTerrain(const fs::path& path, const double* spike, double spikeHeight) {
    constexpr double kWest = -120.78;
    constexpr double kNorth = 38.77;
    constexpr double kCell = 0.0001;
    const auto height = [&](int column, int row) {
        if (spike == nullptr) return 500.0;
        const double metresPerDegree = 111320.0;
        const double east = (kWest + (column + 0.5) * kCell - spike[0]) * metresPerDegree *
                            std::cos(spike[1] * 3.14159265358979323846 / 180.0);
        const double north = (kNorth - (row + 0.5) * kCell - spike[1]) * metresPerDegree;
        return std::hypot(east, north) <= 15.0 ? spikeHeight : 500.0;
    };
    firepoint::testing::writeTestRaster(path.string(), 4326, kWest, kNorth, kCell, 1600, 1500, height);
}

// Over terrain that clears every circle into and out of the bands a winged fleet's run says
// nothing of its bands. A hill on the circle down over one fire's first route point, clear of
// everything the planning flew: the aircraft slopes down to that fire from its band as planned,
// circles everywhere else, and the run names that fire once.
TEST_F(Fleet, AWingedAircraftSlopesFromItsBandWhereACircleWouldNotClearTheTerrainAndSaysWhere) {
    const std::string said = "slope from their bands as planned";
    const auto withVehicle = [&](const char* vehicle) {
        std::string base = kTemplate;
        const std::string endurance = "\"endurance\": 60";
        base.replace(base.find(endurance), endurance.size(), endurance + ", \"type\": \"" + vehicle + "\"");
        writeFile(scratch_ / "base.json", base);
    };
    const fs::path flat = scratch_ / "flat.tif";
    writeTerrain(flat, nullptr, 0.0);
    const std::vector<std::string> overTerrain = {"--dem", flat.string(), "--height-tolerance", "250"};
    for (const char* vehicle : {"quadplane", "fixedwing"}) {
        SCOPED_TRACE(vehicle);
        withVehicle(vehicle);
        std::vector<std::string> arguments = {"--aircraft", "3", "--separation", "30"};
        arguments.insert(arguments.end(), overTerrain.begin(), overTerrain.end());
        const Outcome run = plan(arguments, std::string("clear-") + vehicle);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find(said), std::string::npos) << run.err;
    }

    withVehicle("quadplane");
    std::vector<std::string> arguments = {"--aircraft", "2", "--separation", "30"};
    arguments.insert(arguments.end(), overTerrain.begin(), overTerrain.end());
    ASSERT_EQ(plan(arguments, "clear").status, 0);
    // The first circle down of the second aircraft's first sortie, and the place the leg into it
    // comes from.
    const Json items = Json::parse(readFile(scratch_ / "clear/2/1.plan"))["mission"]["items"];
    std::size_t circle = 0;
    for (std::size_t i = 1; i + 1 < items.size() && circle == 0; ++i) {
        if (items[i]["command"] == 31 && items[i - 1]["command"] == 16 &&
            items[i - 1]["params"][4] == items[i]["params"][4] &&
            items[i - 1]["params"][6].get<double>() > items[i]["params"][6].get<double>()) {
            circle = i;
        }
    }
    ASSERT_GT(circle, 1u);
    std::size_t from = circle - 2;
    while (from > 0 && (items[from]["command"].get<int>() >= 100)) --from;
    const double latitude = items[circle]["params"][4];
    const double longitude = items[circle]["params"][5];
    const double radius = std::fabs(items[circle]["params"][1].get<double>());
    const double cosine = std::cos(latitude * 3.14159265358979323846 / 180.0);
    // Across the leg in, on the side away from the fire.
    double east = (longitude - items[from]["params"][5].get<double>()) * cosine;
    double north = latitude - items[from]["params"][4].get<double>();
    const double length = std::hypot(east, north);
    east /= length;
    north /= length;
    double fire[2] = {0.0, 0.0};
    for (std::size_t i = circle; i-- > 0;) {
        if (items[i]["command"] == 195) {
            fire[0] = items[i]["params"][5];
            fire[1] = items[i]["params"][4];
            break;
        }
    }
    double spike[2] = {0.0, 0.0};
    double farthest = -1.0;
    for (const double side : {1.0, -1.0}) {
        const double spikeEast = longitude + side * north * radius / 111320.0 / cosine;
        const double spikeNorth = latitude - side * east * radius / 111320.0;
        const double off = std::hypot((spikeEast - fire[0]) * cosine, spikeNorth - fire[1]);
        if (off > farthest) {
            farthest = off;
            spike[0] = spikeEast;
            spike[1] = spikeNorth;
        }
    }
    const fs::path hill = scratch_ / "hill.tif";
    writeTerrain(hill, spike, items[circle]["params"][6].get<double>() - 5.0);
    arguments = {"--aircraft", "2", "--separation", "30", "--dem", hill.string(), "--height-tolerance", "250"};
    const Outcome run = plan(arguments, "hill");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t at = run.err.find(said);
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(said, at + 1), std::string::npos) << "said more than once";
    // The fire's row in the list is its id here.
    const std::vector<std::string> rows = split(kFires, '\n');
    std::string fireId;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> cells = split(rows[r], ',');
        if (std::fabs(std::stod(cells[1]) - fire[0]) < 1e-6 && std::fabs(std::stod(cells[2]) - fire[1]) < 1e-6) {
            fireId = std::to_string(r);
        }
    }
    ASSERT_FALSE(fireId.empty());
    EXPECT_NE(run.err.find("down to " + (scratch_ / "fires.csv").string() + ": row " + fireId), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("home"), std::string::npos) << run.err;
    // Every mission over the hill: no circle at that point, and one over every other fire's.
    bool sloped = false;
    for (const Row& row : readIndex(scratch_ / "hill/index.csv")) {
        const Json mission = Json::parse(readFile(scratch_ / "hill" / row.at("file")))["mission"]["items"];
        for (std::size_t i = 0; i + 1 < mission.size(); ++i) {
            if (mission[i]["params"][4] != latitude || mission[i]["params"][5] != longitude) continue;
            EXPECT_NE(mission[i]["command"], 31) << row.at("file") << " circles over the hill";
            sloped = true;
        }
    }
    EXPECT_TRUE(sloped);
}

// A fleet planned again with fewer aircraft: the earlier run's aircraft folders this run does not
// write are left with none of their missions and no index, everything moved aside and said once;
// while another run holds such a folder the run is refused before anything moves; a file the run
// reads in such a folder stays where it is.
TEST_F(Fleet, FewerAircraftMoveTheEarlierRunsOtherAircraftAside) {
    ASSERT_EQ(plan({"--aircraft", "3"}).status, 0);
    const fs::path third = scratch_ / "fleet/3";
    std::map<std::string, std::string> earlier;
    for (const auto& entry : fs::directory_iterator(third))
        earlier[entry.path().filename().string()] = readFile(entry.path());
    ASSERT_TRUE(earlier.count("index.csv"));
    ASSERT_GE(earlier.size(), 2u);
    // The template, read by the next run, kept in the third aircraft's folder.
    fs::copy_file(scratch_ / "base.json", third / "base.json");
    const auto planTwo = [&] {
        return runProgram(
            kProgram,
            {"--fires", (scratch_ / "fires.csv").string(), "--mission", (third / "base.json").string(), "--sorties",
             "--closing-hold", "60", "--aircraft", "2", "-o", (scratch_ / "fleet/{aircraft}/{sortieId}.plan").string()},
            {}, scratch_);
    };
    {
        const int lock = open((third / ".firepoint-plan.lock").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(lock, 0);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(lock, F_SETLK, &whole), 0);
        const Outcome refused = planTwo();
        close(lock);
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("another run writes its missions there"), std::string::npos) << refused.err;
        EXPECT_TRUE(fs::exists(third / "index.csv"));
        fs::remove(third / ".firepoint-plan.lock");
    }

    const Outcome run = planTwo();
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<fs::path> asides;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(third)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.rfind("superseded-", 0) == 0) {
            asides.push_back(entry.path());
        } else {
            left.push_back(name);
        }
    }
    EXPECT_EQ(left, std::vector<std::string>{"base.json"});
    ASSERT_EQ(asides.size(), 1u);
    std::map<std::string, std::string> movedAside;
    for (const auto& entry : fs::directory_iterator(asides.front()))
        movedAside[entry.path().filename().string()] = readFile(entry.path());
    EXPECT_EQ(movedAside, earlier);
    const std::string said = run.out + run.err;
    const std::string line = "aircraft 3 of an earlier run, not in this fleet: moved " +
                             std::to_string(earlier.size()) + " of their missions and indexes aside into " +
                             asides.front().string();
    const std::size_t at = said.find(line);
    EXPECT_NE(at, std::string::npos) << said;
    int times = 0;
    for (std::size_t next = said.find("not in this fleet"); next != std::string::npos;
         next = said.find("not in this fleet", next + 1))
        ++times;
    EXPECT_EQ(times, 1) << said;
    // The fleet's index and the two aircraft's are this run's.
    for (const Row& row : readIndex(scratch_ / "fleet/index.csv")) EXPECT_NE(row.at("aircraft"), "3");
    EXPECT_TRUE(fs::exists(scratch_ / "fleet/2/index.csv"));
}

TEST_F(Fleet, UsageErrorsStopBeforeAnyOutput) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::string fires = (scratch_ / "fires.csv").string();
    const std::string base = (scratch_ / "base.json").string();
    const std::string out = (scratch_ / "out").string();
    const Case cases[] = {
        {"a fleet without sorties",
         {"--fires", fires, "--mission", base, "--aircraft", "2", "-o", out + "/r.geojson"},
         "give --sorties too"},
        {"the aircraft in the file name",
         {"--fires", fires, "--mission", base, "--sorties", "--aircraft", "2", "-o",
          out + "/{aircraft}-{sortieId}.plan"},
         "in the folder, not the file name"},
        {"missions of a fleet in one folder",
         {"--fires", fires, "--mission", base, "--sorties", "--aircraft", "2", "-o", out + "/{sortieId}.plan"},
         "a folder of its own"},
        {"a turnaround without a fleet",
         {"--fires", fires, "--mission", base, "--sorties", "--turnaround", "5", "-o", out + "/{sortieId}.plan"},
         "give --aircraft too"},
        {"no aircraft",
         {"--fires", fires, "--mission", base, "--sorties", "--aircraft", "0", "-o",
          out + "/{aircraft}/{sortieId}.plan"},
         "a whole number from 1"},
        {"a priority the list does not have",
         {"--fires", fires, "--mission", base, "--sorties", "--aircraft", "2", "--priority", "brightness", "-o",
          out + "/{aircraft}/{sortieId}.plan"},
         "has no such column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = runProgram(kProgram, c.arguments, {}, scratch_);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(scratch_ / "out"));
    }
}

}  // namespace
