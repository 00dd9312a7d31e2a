// The built firepoint-plan with --dem on rasters made here: a ridge between the origin and the fire,
// a hill under a corner of the loop, a slope under the loop, rasters that cover only part of the
// flight, a projected raster, and a fire list over all of it. Every number the program gives is
// checked against heights GDAL itself interpolates at the same places, and every leg of the
// missions it writes is flown again here, sample by sample, over those heights.
#include <gdal_priv.h>
#include <ogr_api.h>
#include <ogr_spatialref.h>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ProgramRunner.h"
#include "ReportedFigures.h"
#include "ScratchFolderTest.h"
#include "TestRaster.h"
#include "VectorFileReader.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

const std::string kProgram = FIREPOINT_PLAN_PROGRAM;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The mission of the examples: origin and destination 5 km south-west of the fire, the route
// 150 m above the fire's 612 m, at 762 m.
constexpr double kOriginLongitude = -120.7001;
constexpr double kOriginLatitude = 38.6952;
constexpr double kFireLongitude = -120.6532;
constexpr double kFireLatitude = 38.7241;
constexpr double kRouteHeight = 762.0;
constexpr char kMission[] = R"({
  "fire": [-120.6532, 38.7241, 612.0],
  "origin": [-120.7001, 38.6952, 540.0],
  "destination": [-120.7001, 38.6952, 540.0],
  "relativeHeight": 150,
  "vehicle": { "minTurnAngle": 30 },
  "properties": { "rectWidth": 120, "rectHeight": 80 }
})";

// Rasters in degrees: cells of 0.0005 degrees (about 43 m east-west, 56 m north-south) from
// (-120.72, 38.74), 160 x 120 of them, over origin, fire and destination.
constexpr double kWest = -120.72;
constexpr double kNorth = 38.74;
constexpr double kCell = 0.0005;
constexpr int kColumns = 160;
constexpr int kRows = 120;
constexpr double kGround = 540.0;

double centreLongitude(int column, double west = kWest) {
    return west + (column + 0.5) * kCell;
}
double centreLatitude(int row) {
    return kNorth - (row + 0.5) * kCell;
}

// Cells of 800 m whose centres lie between -120.6825 and -120.6775: a ridge 430 m wide across
// the way from the origin to the fire and back.
constexpr double kRidgeHeight = 800.0;
bool onRidge(double longitude) {
    return longitude > -120.6826 && longitude < -120.6774;
}

using HeightOf = std::function<double(int column, int row)>;

// A GeoTIFF of `columns` x `rows` cells from (`west`, `north`) of `cell` units in `epsg`'s system.
void writeRaster(const std::string& path, int epsg, double west, double north, double cell, int columns, int rows,
                 const HeightOf& height) {
    firepoint::testing::writeTestRaster(path, epsg, west, north, cell, columns, rows, height);
}

// Heights as GDAL itself interpolates them: its own transformation from WGS 84 into the raster's
// system, then its own bilinear resampling of a window a millionth of a cell wide around the
// place. Nothing within half a cell of the edge, where resamplers part ways on what lies beyond.
class GdalTerrain {
public:
    explicit GdalTerrain(const std::string& path)
            : dataset_(static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly))) {
        EXPECT_NE(dataset_, nullptr);
        dataset_->GetGeoTransform(geoTransform_);
        EXPECT_TRUE(GDALInvGeoTransform(geoTransform_, inverse_));
        OGRSpatialReference wgs84;
        wgs84.SetWellKnownGeogCS("WGS84");
        wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        OGRSpatialReference raster(*dataset_->GetSpatialRef());
        raster.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        toRaster_.reset(OGRCreateCoordinateTransformation(&wgs84, &raster));
    }
    ~GdalTerrain() { GDALClose(dataset_); }

    std::optional<double> at(double longitude, double latitude) const {
        double x = longitude;
        double y = latitude;
        if (!toRaster_->Transform(1, &x, &y)) return std::nullopt;
        const double column = inverse_[0] + inverse_[1] * x + inverse_[2] * y;
        const double row = inverse_[3] + inverse_[4] * x + inverse_[5] * y;
        if (column < 0.5 || row < 0.5 || column > dataset_->GetRasterXSize() - 0.5 ||
            row > dataset_->GetRasterYSize() - 0.5) {
            return std::nullopt;
        }
        GDALRasterIOExtraArg extra;
        INIT_RASTERIO_EXTRA_ARG(extra);
        extra.eResampleAlg = GRIORA_Bilinear;
        extra.bFloatingPointWindowValidity = TRUE;
        constexpr double kWindow = 1e-6;
        extra.dfXOff = column - kWindow / 2;
        extra.dfYOff = row - kWindow / 2;
        extra.dfXSize = kWindow;
        extra.dfYSize = kWindow;
        double height = 0.0;
        if (dataset_->GetRasterBand(1)->RasterIO(GF_Read, static_cast<int>(std::floor(extra.dfXOff)),
                                                 static_cast<int>(std::floor(extra.dfYOff)), 1, 1, &height, 1, 1,
                                                 GDT_Float64, 0, 0, &extra) != CE_None) {
            return std::nullopt;
        }
        return height;
    }

private:
    GDALDataset* dataset_;
    double geoTransform_[6] = {};
    double inverse_[6] = {};
    std::unique_ptr<OGRCoordinateTransformation, void (*)(OGRCoordinateTransformation*)> toRaster_{
        nullptr, OGRCoordinateTransformation::DestroyCT};
};

// GDAL resamples in single precision here and there: heights agree to a tenth of a millimetre.
constexpr double kGdalAgreement = 1e-3;

// The least height above the terrain of a mission as its file flies it: every leg between two
// navigation items along its geodesic, sampled every two metres at the height it changes to
// evenly, and every straight-up leg at its lowest (the take-off and the landing at their top,
// their foot being the ground).
struct FlownClearance {
    double least = std::numeric_limits<double>::infinity();
    double longitude = 0.0;
    double latitude = 0.0;
    std::size_t samples = 0;
    std::size_t navigationItems = 0;
};

FlownClearance flyPlanFile(const fs::path& planFile, const GdalTerrain& terrain) {
    const nlohmann::json plan = nlohmann::json::parse(readFile(planFile));
    const auto& home = plan.at("mission").at("plannedHomePosition");
    struct Place {
        double latitude, longitude, altitude;
    };
    Place at{home[0].get<double>(), home[1].get<double>(), home[2].get<double>()};
    FlownClearance flown;
    const auto measure = [&](double latitude, double longitude, double altitude) {
        if (const std::optional<double> ground = terrain.at(longitude, latitude)) {
            ++flown.samples;
            if (altitude - *ground < flown.least)
                flown = {altitude - *ground, longitude, latitude, flown.samples, flown.navigationItems};
        }
    };
    const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
    for (const auto& item : plan.at("mission").at("items")) {
        const int command = item.at("command").get<int>();
        if (command != 16 && command != 19 && command != 21 && command != 22) continue;
        ++flown.navigationItems;
        const auto& p = item.at("params");
        const Place next{p[4].get<double>(), p[5].get<double>(), p[6].get<double>()};
        if (command == 22) {
            measure(at.latitude, at.longitude, next.altitude);
        } else if (command == 21) {
            measure(next.latitude, next.longitude, at.altitude);
        } else {
            const GeographicLib::GeodesicLine line =
                geodesic.InverseLine(at.latitude, at.longitude, next.latitude, next.longitude);
            const int steps = std::max(1, static_cast<int>(std::ceil(line.Distance() / 2.0)));
            for (int i = 0; i <= steps; ++i) {
                const double f = static_cast<double>(i) / steps;
                double latitude = 0.0;
                double longitude = 0.0;
                line.Position(f * line.Distance(), latitude, longitude);
                measure(latitude, longitude, (1 - f) * at.altitude + f * next.altitude);
            }
        }
        at = next;
    }
    return flown;
}

// The positioned navigation items of a plan file: command and altitude, in order.
std::vector<std::pair<int, double>> navigationAltitudes(const fs::path& planFile) {
    std::vector<std::pair<int, double>> items;
    const nlohmann::json plan = nlohmann::json::parse(readFile(planFile));
    for (const auto& item : plan.at("mission").at("items")) {
        const int command = item.at("command").get<int>();
        if (command == 16 || command == 19 || command == 21 || command == 22) {
            items.emplace_back(command, item.at("params")[6].get<double>());
        }
    }
    return items;
}

struct LegRow {
    int leg = 0;
    std::string kind;
    std::string from;
    std::string to;
    double length = 0.0;
    std::optional<double> clearance;
    double clearanceAt = 0.0;
    double terrain = 0.0;
    double noTerrain = 0.0;
    long long fireId = -1;
    // The leg's ends at their flown heights.
    double startLongitude = 0.0, startLatitude = 0.0, startHeight = 0.0;
    double endLongitude = 0.0, endLatitude = 0.0, endHeight = 0.0;
};

struct PointRow {
    std::string name;
    double longitude = 0.0;
    double latitude = 0.0;
    double height = 0.0;
};

struct GeoPackageRoute {
    std::vector<PointRow> points;
    std::vector<LegRow> legs;
    std::optional<double> lineClearance;
};

GeoPackageRoute readGeoPackage(const fs::path& path) {
    GeoPackageRoute route;
    const firepoint::testing::VectorFileRead file = firepoint::testing::readVectorFile(path);
    EXPECT_TRUE(file.opened) << path;
    for (const char* layer : {"waypoints", "route", "legs"}) {
        EXPECT_NE(std::find(file.layers.begin(), file.layers.end(), layer), file.layers.end()) << layer;
    }
    const auto number = [](const firepoint::testing::FeatureRead& f, const char* name) {
        return f.has(name) ? std::stod(f.field(name)) : 0.0;
    };
    for (const firepoint::testing::FeatureRead& f : file.features) {
        if (f.layer == "waypoints") {
            route.points.push_back({f.field("name"), f.vertices[0][0], f.vertices[0][1], f.vertices[0][2]});
        } else if (f.layer == "route") {
            if (f.has("clearance")) route.lineClearance = number(f, "clearance");
        } else if (f.layer == "legs") {
            LegRow leg;
            leg.leg = static_cast<int>(number(f, "leg"));
            leg.kind = f.field("kind");
            leg.from = f.field("fromPoint");
            leg.to = f.field("toPoint");
            leg.length = number(f, "length");
            if (f.has("clearance")) leg.clearance = number(f, "clearance");
            leg.clearanceAt = number(f, "clearanceAt");
            leg.terrain = number(f, "terrain");
            leg.noTerrain = number(f, "noTerrain");
            if (f.has("fireId")) leg.fireId = std::stoll(f.field("fireId"));
            leg.startLongitude = f.vertices[0][0];
            leg.startLatitude = f.vertices[0][1];
            leg.startHeight = f.vertices[0][2];
            // A leg cut at the antimeridian ends at its last piece's end.
            leg.endLongitude = f.vertices.back()[0];
            leg.endLatitude = f.vertices.back()[1];
            leg.endHeight = f.vertices.back()[2];
            route.legs.push_back(leg);
        }
    }
    return route;
}

const LegRow* legOfKind(const GeoPackageRoute& route, const std::string& kind) {
    for (const LegRow& leg : route.legs) {
        if (leg.kind == kind) return &leg;
    }
    return nullptr;
}

// Where along a leg its least clearance lies, from the leg's own ends.
void positionAlong(const LegRow& leg, double& longitude, double& latitude) {
    const GeographicLib::GeodesicLine line = GeographicLib::Geodesic::WGS84().InverseLine(
        leg.startLatitude, leg.startLongitude, leg.endLatitude, leg.endLongitude);
    line.Position(leg.clearanceAt, latitude, longitude);
}

// Every leg the GeoPackage holds, checked against GDAL's heights at the place it names.
void expectLegsAgreeWithGdal(const GeoPackageRoute& route, const GdalTerrain& terrain) {
    for (const LegRow& leg : route.legs) {
        SCOPED_TRACE("leg " + std::to_string(leg.leg) + " " + leg.kind + " " + leg.from + " -> " + leg.to);
        if (!leg.clearance) continue;
        double longitude = 0.0;
        double latitude = 0.0;
        positionAlong(leg, longitude, latitude);
        const std::optional<double> ground = terrain.at(longitude, latitude);
        if (!ground) continue;
        firepoint::tools::testing::expectReportedMetres(leg.terrain, *ground, kGdalAgreement);
        const double f = leg.length > 0.0 ? leg.clearanceAt / leg.length : 0.0;
        double flown = (1 - f) * leg.startHeight + f * leg.endHeight;
        // Straight up: the take-off and the landing are measured at their top, the others at their foot.
        if (leg.length == 0.0) {
            flown = leg.kind == "take-off" || leg.kind == "landing" ? std::max(leg.startHeight, leg.endHeight)
                                                                    : std::min(leg.startHeight, leg.endHeight);
        }
        firepoint::tools::testing::expectReportedClearance(*leg.clearance, flown - *ground, kGdalAgreement);
    }
}

class TerrainLegs : public firepoint::testing::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        if (HasFatalFailure()) return;
        mission_ = (scratch_ / "mission.json").string();
        writeFile(mission_, kMission);
    }

    std::string raster(const std::string& name, const HeightOf& height, double west = kWest, int columns = kColumns) {
        const std::string path = (scratch_ / name).string();
        writeRaster(path, 4326, west, kNorth, kCell, columns, kRows, height);
        return path;
    }

    Outcome run(const std::vector<std::string>& arguments) { return runProgram(kProgram, arguments, {}, scratch_); }
    std::string file(const std::string& name) const { return (scratch_ / name).string(); }

    std::string mission_;
};

TEST_F(TerrainLegs, RidgeBetweenOriginAndFireIsFlownOverLevel) {
    const std::string dem =
        raster("ridge.tif", [](int c, int) { return onRidge(centreLongitude(c)) ? kRidgeHeight : kGround; });
    const GdalTerrain terrain(dem);
    const Outcome planned = run({mission_, "--dem", dem, "-o", file("ridge.plan")});
    ASSERT_EQ(planned.status, 0) << planned.err;
    // Both straight legs at the route's 762 m cross the 800 m ridge: 38 m into it.
    for (const std::string leg : {"transit leg origin -> preCor", "arrival leg topCor_End -> destination"}) {
        EXPECT_TRUE(contains(planned.err, "warning: " + leg + ": least clearance -38.00 m at ")) << planned.err;
    }
    EXPECT_TRUE(contains(planned.err,
                         "flown at 762.00 m over terrain 800.00 m: below the minimum of 30 m; a mission "
                         "flies it level at 830.00 m or higher, 30 m above its highest terrain (800.00 m), "
                         "climbing over the origin and descending over preCor"))
        << planned.err;
    EXPECT_TRUE(contains(planned.err, "climbing over topCor_End and descending only over the destination"))
        << planned.err;

    // Up over the origin to 830 m, level to over preCor, down to the route; back up over the
    // closing point, level to over the destination, down.
    const std::vector<std::pair<int, double>> expected = {
        {22, 830.0}, {16, 830.0}, {16, 762.0}, {19, 762.0}, {19, 762.0}, {16, 762.0}, {19, 762.0}, {16, 762.0},
        {19, 762.0}, {16, 762.0}, {19, 762.0}, {16, 762.0}, {19, 762.0}, {16, 830.0}, {16, 830.0}, {21, 540.0}};
    EXPECT_EQ(navigationAltitudes(file("ridge.plan")), expected);
    const FlownClearance flown = flyPlanFile(file("ridge.plan"), terrain);
    EXPECT_GT(flown.samples, 5000u);
    EXPECT_GE(flown.least, 30.0 - kGdalAgreement);
    // Just 30 m over the crest, and there.
    EXPECT_NEAR(flown.least, 30.0, kGdalAgreement);
    EXPECT_TRUE(onRidge(flown.longitude)) << flown.longitude;

    // The table after the route's: every leg as flown, the transit at its least over the crest.
    const Outcome table = run({mission_, "--dem", dem});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_TRUE(contains(table.out, "legs as flown")) << table.out;
    EXPECT_TRUE(contains(table.out,
                         "transit flown level: at 830.00 m or higher\narrival flown level: at 830.00 m or "
                         "higher\n"))
        << table.out;

    const Outcome exported = run({mission_, "--dem", dem, "-o", file("ridge.gpkg")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const GeoPackageRoute route = readGeoPackage(file("ridge.gpkg"));
    const std::vector<std::string> kinds = {"take-off", "transit", "descent", "approach", "approach", "loop",
                                            "loop",     "loop",    "loop",    "loop",     "loop",     "loop",
                                            "closing",  "climb",   "arrival", "landing"};
    ASSERT_EQ(route.legs.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(route.legs[i].kind, kinds[i]) << i;
    expectLegsAgreeWithGdal(route, terrain);
    const LegRow& transit = *legOfKind(route, "transit");
    EXPECT_EQ(transit.from, "origin");
    EXPECT_EQ(transit.to, "preCor");
    ASSERT_TRUE(transit.clearance);
    EXPECT_NEAR(*transit.clearance, 30.0, 1e-9);
    EXPECT_EQ(transit.terrain, kRidgeHeight);
    // The route itself is 222 m above the plain; so is the route line.
    ASSERT_TRUE(route.lineClearance);
    EXPECT_NEAR(*route.lineClearance, kRouteHeight - kGround, 1e-9);
}

// Winged aircraft over the same ridge: a quadplane flies the transit and the arrival level at
// 830 m, circling down over preCor and up over the closing point, and its level approach and vertical landing need nothing more; a
// fixed-wing aircraft's glide from 830 m, 2.9 km long, would cross the ridge, which no altitude
// mends: refused with the place.
TEST_F(TerrainLegs, WingedLandingsOverTheRidge) {
    const std::string dem =
        raster("ridge.tif", [](int c, int) { return onRidge(centreLongitude(c)) ? kRidgeHeight : kGround; });
    const std::string vehicle = "\"vehicle\": { \"minTurnAngle\": 30 }";
    const std::string typed = "\"vehicle\": { \"minTurnAngle\": 30, \"type\": \"";
    std::string quadplane = kMission;
    quadplane.replace(quadplane.find(vehicle), vehicle.size(), typed + "quadplane\" }");
    writeFile(file("quadplane.json"), quadplane);
    const Outcome flown = run({file("quadplane.json"), "--dem", dem, "-o", file("quadplane.plan")});
    ASSERT_EQ(flown.status, 0) << flown.err;
    const nlohmann::json plan = nlohmann::json::parse(readFile(file("quadplane.plan")));
    std::vector<std::pair<int, double>> tail;
    for (const auto& item : plan.at("mission").at("items")) {
        const int command = item.at("command").get<int>();
        if (command == 31 || command == 85) tail.emplace_back(command, item.at("params")[6].get<double>());
    }
    // Down to the route circling over preCor, up over the closing point, the approach point at
    // 830 m, the landing.
    const std::vector<std::pair<int, double>> expected = {{31, 762.0}, {31, 830.0}, {31, 830.0}, {85, 540.0}};
    EXPECT_EQ(tail, expected);

    std::string plane = kMission;
    plane.replace(plane.find(vehicle), vehicle.size(), typed + "fixedwing\" }");
    writeFile(file("plane.json"), plane);
    const Outcome refused = run({file("plane.json"), "--dem", dem, "-o", file("plane.plan")});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(contains(refused.err, "landing approach leg approach point -> destination: the terrain rises "))
        << refused.err;
    EXPECT_FALSE(fs::exists(file("plane.plan")));
}

// A plateau of 750 m cells under rtCor, 12 m below the loop: the route cannot keep 30 m there,
// and is not flown unless lifted as a whole.
TEST_F(TerrainLegs, HillUnderACornerRefusesTheRouteOrLiftsItWhole) {
    const double cornerLongitude = -120.65251;
    const double cornerLatitude = 38.72446;
    const std::string dem = raster("hill.tif", [&](int c, int r) {
        return std::fabs(centreLongitude(c) - cornerLongitude) < 0.0006 &&
                       std::fabs(centreLatitude(r) - cornerLatitude) < 0.0006
                   ? 750.0
                   : kGround;
    });
    const GdalTerrain terrain(dem);
    // The fire's 612 m stand 57 m above the terrain there (the plain's 540 m and the hill's edge):
    // a tolerance that takes it, so that the hill, not the fire's height, is what is judged.
    const std::string tolerance = "--height-tolerance=100";

    const Outcome refused = run({mission_, "--dem", dem, tolerance, "-o", file("hill.plan")});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_FALSE(fs::exists(file("hill.plan")));
    EXPECT_TRUE(contains(refused.err,
                         "mission.json: not planned: the route does not clear the terrain by the minimum "
                         "of 30 m; --raise-loop would lift it by 18.00 m\n"))
        << refused.err;
    EXPECT_TRUE(contains(refused.err,
                         "mission.json: point 3 \"rtCor\" at 762.00 m over terrain 750.00 m: clearance "
                         "12.00 m\n"))
        << refused.err;
    // The table is still shown, with the points' and legs' clearances.
    EXPECT_TRUE(contains(refused.out, "legs as flown")) << refused.out;
    // Every point named is one GDAL puts below 30 m, and the other way round.
    const Outcome points = run({mission_, "--dem", dem, tolerance, "--min-clearance", "0", "-o", file("points.gpkg")});
    ASSERT_EQ(points.status, 0) << points.err;
    int named = 0;
    for (const PointRow& point : readGeoPackage(file("points.gpkg")).points) {
        SCOPED_TRACE(point.name);
        const double clearance = point.height - *terrain.at(point.longitude, point.latitude);
        EXPECT_EQ(contains(refused.err, "\"" + point.name + "\" at "), clearance < 30.0) << refused.err;
        named += clearance < 30.0 ? 1 : 0;
    }
    EXPECT_GE(named, 1);

    const Outcome lifted = run({mission_, "--dem", dem, tolerance, "--raise-loop", "-o", file("hill.gpkg")});
    ASSERT_EQ(lifted.status, 0) << lifted.err;
    EXPECT_TRUE(contains(lifted.err,
                         "warning: point 3 \"rtCor\" at 762.00 m over terrain 750.00 m: clearance 12.00 m: "
                         "below the minimum of 30 m\n"))
        << lifted.err;
    EXPECT_TRUE(contains(lifted.err,
                         "warning: the whole route is lifted by 18.00 m to clear the terrain by 30 m "
                         "(--raise-loop)\n"))
        << lifted.err;
    const GeoPackageRoute route = readGeoPackage(file("hill.gpkg"));
    ASSERT_EQ(route.points.size(), 11u);
    for (const PointRow& point : route.points) EXPECT_EQ(point.height, kRouteHeight + 18.0) << point.name;
    ASSERT_TRUE(route.lineClearance);
    EXPECT_NEAR(*route.lineClearance, 30.0, 1e-9);
    expectLegsAgreeWithGdal(route, terrain);

    ASSERT_EQ(run({mission_, "--dem", dem, tolerance, "--raise-loop", "-o", file("hill.plan")}).status, 0);
    const FlownClearance flown = flyPlanFile(file("hill.plan"), terrain);
    EXPECT_GE(flown.least, 30.0 - kGdalAgreement);
    EXPECT_NEAR(flown.least, 30.0, kGdalAgreement);
    // The take-off and the approach keep the mission's 150 m above the origin and the destination.
    const auto items = navigationAltitudes(file("hill.plan"));
    EXPECT_EQ(items.front(), std::make_pair(22, kRouteHeight + 18.0));
    EXPECT_EQ(items[items.size() - 2], std::make_pair(16, kRouteHeight + 18.0));
}

// Terrain rising 20 m per cell (0.46 m per metre) eastwards through the fire's 612 m: the loop's
// east side is 27.6 m nearer the ground than the fire. A plane is its own bilinear interpolation,
// so its height anywhere is known without the raster.
TEST_F(TerrainLegs, SlopeUnderTheLoopNamesItsUphillSide) {
    const auto plane = [](double longitude) { return 612.0 + 20.0 * (longitude - kFireLongitude) / kCell; };
    const std::string dem = raster("slope.tif", [&](int c, int) { return plane(centreLongitude(c)); });
    const GdalTerrain terrain(dem);
    const Outcome measured = run({mission_, "--dem", dem, "--min-clearance", "0", "-o", file("slope.gpkg")});
    ASSERT_EQ(measured.status, 0) << measured.err;
    const GeoPackageRoute route = readGeoPackage(file("slope.gpkg"));
    expectLegsAgreeWithGdal(route, terrain);
    double east = -180.0;
    for (const PointRow& point : route.points) east = std::max(east, point.longitude);
    const double leastOfLoop = kRouteHeight - plane(east);
    // The loop legs' least clearance is on their eastern end, where the plane says.
    for (const LegRow& leg : route.legs) {
        if (leg.kind != "loop" && leg.kind != "closing" && leg.kind != "approach") continue;
        SCOPED_TRACE(leg.from + " -> " + leg.to);
        ASSERT_TRUE(leg.clearance);
        double longitude = 0.0;
        double latitude = 0.0;
        positionAlong(leg, longitude, latitude);
        firepoint::tools::testing::expectReportedClearance(*leg.clearance, kRouteHeight - plane(longitude), 1e-6);
        EXPECT_GE(*leg.clearance, leastOfLoop - 0.01 - 1e-6);
        EXPECT_NEAR(longitude, std::max(leg.startLongitude, leg.endLongitude), 1e-9);
    }
    ASSERT_TRUE(route.lineClearance);
    firepoint::tools::testing::expectReportedClearance(*route.lineClearance, leastOfLoop, 1e-6);

    // 140 m: the east side does not clear (122.4 m), the rest does.
    const Outcome refused = run({mission_, "--dem", dem, "--min-clearance", "140"});
    EXPECT_EQ(refused.status, 1);
    for (const char* name : {"rtCor", "rightCor", "rbCor"}) {
        EXPECT_TRUE(contains(refused.err, std::string("\"") + name + "\" at 762.00 m over terrain")) << refused.err;
    }
    for (const char* name : {"preCor", "fireCor", "topCor", "ltCor", "leftCor", "lbCor", "bottomCor"}) {
        EXPECT_FALSE(contains(refused.err, std::string("\"") + name + "\" at")) << refused.err;
    }
    EXPECT_TRUE(contains(refused.err, "loop leg rtCor -> rightCor: least clearance ")) << refused.err;
    const double needed = std::ceil((140.0 - leastOfLoop) * 100.0) / 100.0;
    char lift[96];
    std::snprintf(lift, sizeof lift, "--raise-loop would lift it by %.2f m\n", needed);
    EXPECT_TRUE(contains(refused.err, lift)) << refused.err << "\n" << lift;

    const Outcome lifted =
        run({mission_, "--dem", dem, "--min-clearance", "140", "--raise-loop", "-o", file("slope.plan")});
    ASSERT_EQ(lifted.status, 0) << lifted.err;
    const FlownClearance flown = flyPlanFile(file("slope.plan"), terrain);
    EXPECT_GE(flown.least, 140.0 - kGdalAgreement);
    EXPECT_NEAR(flown.least, 140.0, 0.01 + kGdalAgreement);
}

// Terrain the raster does not cover is said leg by leg and never counted as clear.
TEST_F(TerrainLegs, LegsPartlyOffTheRasterAreNamedAndNotTakenForClear) {
    // From -120.68 eastwards: the origin, the destination and 1.7 km of each way lie west of it.
    const double west = -120.68;
    const std::string dem = raster(
        "east.tif", [](int, int) { return kGround; }, west, 80);
    const Outcome planned = run({mission_, "--dem", dem, "-o", file("east.gpkg")});
    ASSERT_EQ(planned.status, 0) << planned.err;
    EXPECT_TRUE(contains(planned.err,
                         "warning: take-off over origin: no terrain height (outside the terrain model): "
                         "its clearance is unknown"))
        << planned.err;
    EXPECT_TRUE(contains(planned.err, "warning: transit leg origin -> preCor: no terrain height under "))
        << planned.err;
    EXPECT_TRUE(contains(planned.err, "warning: landing over destination: no terrain height")) << planned.err;

    const GeoPackageRoute route = readGeoPackage(file("east.gpkg"));
    const LegRow& transit = *legOfKind(route, "transit");
    // Where the transit's geodesic crosses the raster's western edge, found here by bisection.
    const GeographicLib::GeodesicLine line = GeographicLib::Geodesic::WGS84().InverseLine(
        transit.startLatitude, transit.startLongitude, transit.endLatitude, transit.endLongitude);
    double low = 0.0;
    double high = line.Distance();
    for (int i = 0; i < 60; ++i) {
        double latitude = 0.0;
        double longitude = 0.0;
        line.Position((low + high) / 2, latitude, longitude);
        (longitude < west ? low : high) = (low + high) / 2;
    }
    // The samples stand for half a cell (about 22 m) each.
    EXPECT_NEAR(transit.noTerrain, low, 22.0);
    EXPECT_GT(transit.noTerrain, 1000.0);
    ASSERT_TRUE(transit.clearance);
    EXPECT_NEAR(*transit.clearance, kRouteHeight - kGround, 1e-9);
    EXPECT_FALSE(legOfKind(route, "take-off")->clearance);
    EXPECT_FALSE(legOfKind(route, "landing")->clearance);
    // The route itself lies on the raster: its line has a clearance.
    ASSERT_TRUE(route.lineClearance);

    // A raster whose western edge runs through the loop, just east of the fire: the line's
    // clearance is unknown, not the least of the half it covers.
    const std::string half = raster(
        "half.tif", [](int, int) { return kGround; }, -120.6530, 40);
    const Outcome partly = run({mission_, "--dem", half, "-o", file("half.gpkg")});
    ASSERT_EQ(partly.status, 0) << partly.err;
    EXPECT_TRUE(
        contains(partly.err, "warning: loop leg lbCor -> leftCor: no terrain height under 40.0 m of its 40.0 m"))
        << partly.err;
    const GeoPackageRoute halfRoute = readGeoPackage(file("half.gpkg"));
    EXPECT_FALSE(halfRoute.lineClearance);
    bool someCovered = false;
    for (const LegRow& leg : halfRoute.legs) someCovered = someCovered || (leg.kind == "loop" && leg.noTerrain == 0.0);
    EXPECT_TRUE(someCovered);
}

// Cells no surface has, under the origin and beside the ridge on the transit: no-data, named as
// such; a void between known cells refuses the route unless accepted, and then the ridge is still
// flown over level. An infinity once gave NaN clearances that passed
// every check (the transit flown into the ridge), the largest float (a raster's undeclared fill)
// and heights beyond any on Earth an endless search for an altitude above them.
TEST_F(TerrainLegs, CellsNoSurfaceHasAreNoDataBesideTheRidge) {
    const int originColumn = static_cast<int>((kOriginLongitude - kWest) / kCell);
    struct Case {
        const char* what;
        double value;
    };
    const Case cases[] = {
        {"+inf", HUGE_VAL},
        {"-inf", -HUGE_VAL},
        {"the largest float", 3.4028234663852886e38},
        {"1.5e14 m", 1.5e14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "odd-" + std::to_string(&c - cases);
        const std::string dem = raster(name + ".tif", [&](int column, int) {
            if (onRidge(centreLongitude(column))) return kRidgeHeight;
            // Under the origin, where the transit starts, and beside the ridge.
            return column == originColumn || onRidge(centreLongitude(column + 1)) ? c.value : kGround;
        });
        // A void beside the crest may hide the crest itself: not flown unless the operator says so.
        const Outcome refused = run({mission_, "--dem", dem, "-o", file(name + ".plan")});
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_TRUE(contains(refused.err,
                             "not planned: the terrain under the flight is unknown in places inside the "
                             "raster's coverage"))
            << refused.err;
        EXPECT_TRUE(contains(refused.err, "transit leg origin -> preCor: no terrain data over ")) << refused.err;
        EXPECT_FALSE(fs::exists(file(name + ".plan")));
        const Outcome planned = run({mission_, "--dem", dem, "--accept-voids", "-o", file(name + ".plan")});
        ASSERT_EQ(planned.status, 0) << planned.err;
        EXPECT_TRUE(contains(planned.err, "warning: transit leg origin -> preCor: least clearance -38.00 m"))
            << planned.err;
        EXPECT_TRUE(contains(planned.err, "a mission flies it level at 830.00 m or higher")) << planned.err;
        EXPECT_TRUE(contains(planned.err, "warning: transit leg origin -> preCor: no terrain height under "))
            << planned.err;
        EXPECT_TRUE(contains(planned.err, "(no terrain data): its clearance there is unknown")) << planned.err;
        const std::vector<std::pair<int, double>> altitudes = navigationAltitudes(file(name + ".plan"));
        ASSERT_GE(altitudes.size(), 2u);
        EXPECT_EQ(altitudes[0], std::make_pair(22, 830.0));
        EXPECT_EQ(altitudes[1], std::make_pair(16, 830.0));
    }
}

// A ridge east of the antimeridian, in a raster whose longitudes run on past 180 (179.90 ..
// 180.20): the transit from an origin at -179.87 crosses it at -179.94, which is the raster's
// 180.06, and is flown level over it; once it was "outside the terrain model" and flown at the
// route's 205 m through the 300 m ridge.
TEST_F(TerrainLegs, RidgeEastOfTheAntimeridianIsMet) {
    const std::string mission = file("chukotka.json");
    writeFile(mission, R"({
  "fire": [179.9950, 66.3200, 85.0],
  "origin": [-179.8700, 66.3510, 12.0],
  "destination": [179.9100, 66.2900, 40.0],
  "relativeHeight": 120,
  "vehicle": { "minTurnAngle": 20 },
  "properties": { "rectWidth": 200, "rectHeight": 200, "rectRotate": -15 }
})");
    const std::string dem = file("chukotka.tif");
    writeRaster(dem, 4326, 179.90, 66.36, 0.002, 150, 50, [](int column, int) {
        const double longitude = 179.90 + (column + 0.5) * 0.002;
        return longitude > 180.05 && longitude < 180.07 ? 300.0 : 10.0;
    });
    const Outcome planned = run({mission, "--dem", dem, "-o", file("chukotka.gpkg")});
    ASSERT_EQ(planned.status, 0) << planned.err;
    EXPECT_FALSE(contains(planned.err, "outside the terrain model")) << planned.err;
    EXPECT_TRUE(contains(planned.err,
                         "flown at 205.00 m over terrain 300.00 m: below the minimum of 30 m; a mission flies it "
                         "level at 330.00 m or higher"))
        << planned.err;
    const GeoPackageRoute route = readGeoPackage(file("chukotka.gpkg"));
    const LegRow& transit = *legOfKind(route, "transit");
    ASSERT_TRUE(transit.clearance);
    EXPECT_NEAR(*transit.clearance, 30.0, 1e-9);
    EXPECT_EQ(transit.terrain, 300.0);
    EXPECT_EQ(transit.noTerrain, 0.0);
    double longitude = 0.0;
    double latitude = 0.0;
    positionAlong(transit, longitude, latitude);
    EXPECT_GT(longitude, -179.951);
    EXPECT_LT(longitude, -179.929);
}

// The same ridge in a projected raster: UTM zone 10 north, 30 m cells.
TEST_F(TerrainLegs, ProjectedRasterIsSampledOnTheGround) {
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference utm;
    utm.importFromEPSG(32610);
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation, void (*)(OGRCoordinateTransformation*)> toUtm(
        OGRCreateCoordinateTransformation(&wgs84, &utm), OGRCoordinateTransformation::DestroyCT);
    double x[2] = {kOriginLongitude, kFireLongitude};
    double y[2] = {kOriginLatitude, kFireLatitude};
    ASSERT_TRUE(toUtm->Transform(2, x, y));
    const double west = std::floor(x[0] / 30.0) * 30.0 - 1500.0;
    const double north = std::floor(y[1] / 30.0) * 30.0 + 1500.0;
    const int columns = static_cast<int>((x[1] - west + 1500.0) / 30.0);
    const int rows = static_cast<int>((north - y[0] + 1500.0) / 30.0);
    // 300 m of 800 m cells half way across, north to south.
    const double ridge = (x[0] + x[1]) / 2;
    const std::string dem = file("utm.tif");
    writeRaster(dem, 32610, west, north, 30.0, columns, rows, [&](int c, int) {
        return std::fabs(west + (c + 0.5) * 30.0 - ridge) < 150.0 ? kRidgeHeight : kGround;
    });
    const GdalTerrain terrain(dem);

    const Outcome planned = run({mission_, "--dem", dem, "-o", file("utm.plan")});
    ASSERT_EQ(planned.status, 0) << planned.err;
    EXPECT_TRUE(contains(planned.err, "transit leg origin -> preCor: least clearance -38.00 m")) << planned.err;
    const auto items = navigationAltitudes(file("utm.plan"));
    EXPECT_EQ(items.front(), std::make_pair(22, 830.0));
    const FlownClearance flown = flyPlanFile(file("utm.plan"), terrain);
    EXPECT_GE(flown.least, 30.0 - kGdalAgreement);
    EXPECT_NEAR(flown.least, 30.0, kGdalAgreement);

    ASSERT_EQ(run({mission_, "--dem", dem, "-o", file("utm.gpkg")}).status, 0);
    const GeoPackageRoute route = readGeoPackage(file("utm.gpkg"));
    expectLegsAgreeWithGdal(route, terrain);
    EXPECT_EQ(legOfKind(route, "transit")->terrain, kRidgeHeight);
}

// A fire list over one raster: a fire behind the ridge, one on a hill its loop cannot clear, and
// one more behind the ridge; every fire gets the same checks, the hill's is named with its reason.
TEST_F(TerrainLegs, BatchPlansTheFiresThatCanBeMadeSafe) {
    const double hillLongitude = -120.66;
    const double hillLatitude = 38.715;
    const std::string dem = raster("fires.tif", [&](int c, int r) {
        if (std::fabs(centreLongitude(c) - hillLongitude) < 0.0015 &&
            std::fabs(centreLatitude(r) - hillLatitude) < 0.0015) {
            return 750.0;
        }
        return onRidge(centreLongitude(c)) ? kRidgeHeight : kGround;
    });
    const GdalTerrain terrain(dem);
    writeFile(file("fires.csv"), "lon,lat,height\n-120.6532,38.7241,612\n-120.66,38.715,612\n-120.65,38.70,600\n");
    writeFile(file("template.json"), R"({
  "origin": [-120.7001, 38.6952, 540.0],
  "destination": [-120.7001, 38.6952, 540.0],
  "relativeHeight": 150,
  "vehicle": { "minTurnAngle": 30 }
})");
    const auto batch = [&](const std::vector<std::string>& more) {
        // The fires' 600 and 612 m stand 60-72 m above the plain, fire 2's 138 m below its hill: a
        // tolerance that takes them, so that the hill is what is judged.
        std::vector<std::string> arguments = {
            "--fires", file("fires.csv"), "--mission", file("template.json"),   "--dem",
            dem,       "--threads",       "3",         "--height-tolerance=200"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(arguments);
    };
    fs::create_directory(file("missions"));
    fs::create_directory(file("lifted"));
    const Outcome planned = batch({"-o", file("missions/{fireId}.plan")});
    EXPECT_EQ(planned.status, 1) << planned.err;
    EXPECT_TRUE(contains(planned.err,
                         "fires.csv: row 2 (fireId 2): not planned: the route does not clear the terrain "
                         "by the minimum of 30 m; --raise-loop would lift it by 18.00 m; point 0 \"preCor\" "
                         "at 762.00 m over terrain 750.00 m: clearance 12.00 m;"))
        << planned.err;
    EXPECT_TRUE(contains(planned.err, "(fireId 1): warning: transit leg origin -> preCor: least clearance -38.00 m"))
        << planned.err;
    EXPECT_TRUE(contains(planned.err, "(fireId 3): warning: transit leg origin -> preCor: least clearance -"))
        << planned.err;
    EXPECT_TRUE(contains(planned.out, "2 of 3 fires planned, 1 not")) << planned.out;
    EXPECT_FALSE(fs::exists(file("missions/2.plan")));
    for (const char* id : {"1", "3"}) {
        SCOPED_TRACE(id);
        const fs::path mission = file(std::string("missions/") + id + ".plan");
        ASSERT_TRUE(fs::exists(mission));
        const FlownClearance flown = flyPlanFile(mission, terrain);
        EXPECT_GE(flown.least, 30.0 - kGdalAgreement);
        EXPECT_TRUE(onRidge(flown.longitude)) << flown.longitude;
    }

    const Outcome lifted = batch({"--raise-loop", "-o", file("lifted/{fireId}.plan")});
    EXPECT_EQ(lifted.status, 0) << lifted.err;
    EXPECT_TRUE(contains(lifted.err, "(fireId 2): warning: the whole route is lifted by 18.00 m")) << lifted.err;
    const FlownClearance flown = flyPlanFile(file("lifted/2.plan"), terrain);
    EXPECT_GE(flown.least, 30.0 - kGdalAgreement);

    // The legs of every fire in one table, each with its fire's id.
    ASSERT_EQ(batch({"--raise-loop", "-o", file("all.gpkg")}).status, 0);
    std::map<long long, int> legsPerFire;
    for (const LegRow& leg : readGeoPackage(file("all.gpkg")).legs) ++legsPerFire[leg.fireId];
    EXPECT_EQ(legsPerFire, (std::map<long long, int>{{1, 16}, {2, 16}, {3, 16}}));
}

}  // namespace
