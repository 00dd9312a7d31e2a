// The SVG preview as a crew reads it: every label readable (apart from the others and inside the
// plot), what each point is flown and filmed at, how the aircraft flies, and why a route is not
// flown. The pictures are read back as text; text widths are estimated here on their own.

#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "preview/SvgPreview.h"
#include "preview/svg/LabelPlacer.h"
#include "preview/svg/PageLayout.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools {
namespace {

using GeographicLib::Geodesic;

GeoPosition offset(const GeoPosition& from, double east, double north, double turnDegrees) {
    const double turn = turnDegrees * M_PI / 180.0;
    const double e = east * std::cos(turn) - north * std::sin(turn);
    const double n = east * std::sin(turn) + north * std::cos(turn);
    double latitude = 0.0, longitude = 0.0;
    Geodesic::WGS84().Direct(from.latitude, from.longitude, std::atan2(e, n) * 180.0 / M_PI, std::hypot(e, n), latitude,
                             longitude);
    return GeoPosition{longitude, latitude, from.height};
}

// A route as the planner lays one out round a `width` x `height` rectangle turned by `turn`
// degrees, with the planner's names, holds, camera bands and arrival times.
PlannedRoute plannedLoop(double width, double height, double turn, VehicleType type) {
    PlannedRoute route{};
    route.missionName = "ridge";
    route.fire = GeoPosition{-120.6532, 38.7241, 612.0};
    route.origin = offset(route.fire, -3000.0, -4000.0, 0.0);
    route.destination = route.origin;
    route.entry = "topCor";
    route.direction = "clockwise";
    route.lengths = RouteLengths{10880.0, 5000.0, 5000.0};
    route.airframe = defaultAirframe(type);
    route.speeds = defaultSpeeds(type);
    route.flightSeconds = 2142.0;
    route.holdSeconds = 1243.0;
    route.measuredAgainstTerrain = true;
    struct Corner {
        const char* name;
        double east;
        double north;
        bool photo;
    };
    const double w = width / 2, h = height / 2;
    const Corner corners[] = {{"preCor", 0, -h - 90, false}, {"fireCor", 0, 0, true},    {"topCor", 0, h, true},
                              {"rtCor", w, h, false},        {"rightCor", w, 0, true},   {"rbCor", w, -h, false},
                              {"bottomCor", 0, -h, true},    {"lbCor", -w, -h, false},   {"leftCor", -w, 0, true},
                              {"ltCor", -w, h, false},       {"topCor_End", 0, h, false}};
    int index = 0;
    for (const Corner& corner : corners) {
        RoutePoint point{index,
                         corner.name,
                         corner.photo ? "Actpoint" : "Waypoint",
                         offset(route.fire, corner.east, corner.north, turn),
                         {},
                         {},
                         {},
                         {},
                         150.0,
                         400.0 + 6 * index};
        point.place.height = 762.0;
        if (corner.photo) {
            point.orbitTime = index == 1 ? 3 : 10;
            point.photoType = index == 1 ? "VL" : "VL;IR";
            point.orbitRadius = 30.0;
        }
        if (index == 10) point.orbitTime = 1200;
        route.points.push_back(point);
        ++index;
    }
    return route;
}

struct SvgText {
    double x;
    double y;
    int size;
    bool bold;
    std::string content;
    std::string anchor = "start";
};

// The texts of the group `id` (a group without groups inside it).
std::vector<SvgText> textsOfGroup(const std::string& svg, const std::string& id) {
    std::vector<SvgText> texts;
    const std::size_t start = svg.find("<g id=\"" + id + "\"");
    if (start == std::string::npos) return texts;
    const std::string group = svg.substr(start, svg.find("</g>", start) - start);
    const std::regex text(
        R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" text-anchor="(\w+)" font-size="([0-9]+)" font-weight="(\w+)"[^>]*>([^<]*)</text>)re");
    for (auto it = std::sregex_iterator(group.begin(), group.end(), text); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        texts.push_back(SvgText{std::stod(m[1]), std::stod(m[2]), std::stoi(m[4]), m[5] == "bold", m[6], m[3]});
    }
    return texts;
}

std::vector<SvgText> allTexts(const std::string& svg) {
    std::vector<SvgText> texts;
    const std::regex text(R"re(<text [^>]*>([^<]*)</text>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it) {
        texts.push_back(SvgText{0, 0, 0, false, (*it)[1]});
    }
    return texts;
}

bool anyTextHas(const std::string& svg, const std::string& part) {
    for (const SvgText& text : allTexts(svg)) {
        if (text.content.find(part) != std::string::npos) return true;
    }
    return false;
}

// DejaVu Sans's widest common advances (0.6 em regular, 0.66 em bold) over the whole text;
// ascent 0.76 em above the baseline, descent 0.24 em below.
struct TextBox {
    double left, top, right, bottom;
};
TextBox boxOf(const SvgText& text) {
    std::size_t characters = 0;
    for (const char c : text.content) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    const double width = static_cast<double>(characters) * text.size * (text.bold ? 0.66 : 0.6);
    const double left = text.anchor == "end" ? text.x - width : text.anchor == "middle" ? text.x - width / 2 : text.x;
    return TextBox{left, text.y - 0.76 * text.size, left + width, text.y + 0.24 * text.size};
}

// Labels that would each go where the one before went, or off the page, are set apart and inside.
TEST(LabelPlacer, SetsCrowdedLabelsApartAndInsideTheBounds) {
    const svg::Box bounds{0, 0, 400, 300};
    svg::LabelPlacer placer(bounds);
    std::vector<svg::Box> placed;
    const std::vector<std::string> lines = {"4 rightCor @7:11", "762 m, 150 agl, VL;IR, hold 10 s"};
    // Five points a few pixels apart, all wanting their label to the right; one at the corner.
    for (int i = 0; i < 5; ++i) placed.push_back(placer.place({150.0 + 3 * i, 150.0}, lines, 12, false, {1, 0}, 8).box);
    placed.push_back(placer.place({398, 2}, lines, 12, true, {1, 0}, 8).box);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(bounds.holds(placed[i])) << i;
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(placed[i].overlaps(placed[j])) << i << " " << j;
    }
    // A mark to avoid is avoided; a line crossed only where nothing else is free.
    svg::LabelPlacer marked(bounds);
    marked.avoid({100, 100, 300, 140});
    const svg::Box beside = marked.place({200, 120}, {"fire"}, 12, false, {0, 1}, 4).box;
    EXPECT_FALSE(beside.overlaps(svg::Box{100, 100, 300, 140}));
    EXPECT_TRUE(svg::crosses(svg::Box{0, 0, 10, 10}, {-5, 5}, {15, 5}));
    EXPECT_FALSE(svg::crosses(svg::Box{0, 0, 10, 10}, {-5, 15}, {15, 15}));
}

TEST(SvgPreview, LabelsOverlapNoOtherAndStayInsideThePlot) {
    struct Case {
        const char* name;
        double width, height, turn;
        VehicleType type;
    };
    const Case cases[] = {
        // The default rectangle, where the fire's label once ran into rightCor's.
        {"default rectangle", 120, 80, 0, VehicleType::Multirotor},
        {"turned 30 degrees", 120, 80, 30, VehicleType::Multirotor},
        {"narrow and tall", 40, 300, 0, VehicleType::Quadplane},
        {"wide and flat", 600, 30, 0, VehicleType::FixedWing},
        {"square, turned", 200, 200, -45, VehicleType::Multirotor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string svg = renderRouteSvg(plannedLoop(c.width, c.height, c.turn, c.type));
        const std::vector<SvgText> labels = textsOfGroup(svg, "labels");
        // Two lines for each of the ten places (topCor and its closing point share one), the
        // terminal's.
        ASSERT_GE(labels.size(), 21u);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const TextBox a = boxOf(labels[i]);
            EXPECT_GE(a.left, svg::kPlotLeft) << labels[i].content;
            EXPECT_LE(a.right, svg::kPlotRight) << labels[i].content;
            EXPECT_GE(a.top, svg::kPlotTop) << labels[i].content;
            EXPECT_LE(a.bottom, svg::kPlotBottom) << labels[i].content;
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                const TextBox b = boxOf(labels[j]);
                const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
                EXPECT_FALSE(overlap) << "\"" << labels[i].content << "\" and \"" << labels[j].content << "\"";
            }
        }
    }
}

TEST(SvgPreview, EveryPointSaysItsHeightCameraAndHoldAndTheHeaderHowItIsFlown) {
    PlannedRoute route = plannedLoop(120, 80, 0, VehicleType::Quadplane);
    route.transitAltitude = 830.0;
    MeasuredLeg transit;
    transit.kind = FlightLegKind::Transit;
    transit.start = route.origin;
    transit.start.height = 845.0;  // the take-off altitude, higher than the one asked for
    transit.end = route.points.front().place;
    transit.end.height = 845.0;
    route.legs.push_back(transit);
    route.points[3].clearance = 29.7;  // shown short, never as 30
    const std::string svg = renderRouteSvg(route);
    EXPECT_TRUE(anyTextHas(svg, "762 m, 29 agl"));
    EXPECT_TRUE(anyTextHas(svg, "1 fireCor @6:46 (fire)"));
    EXPECT_TRUE(anyTextHas(svg, "762 m, 150 agl, VL, hold 3 s"));
    EXPECT_TRUE(anyTextHas(svg, "762 m, 150 agl, VL;IR, hold 10 s"));
    EXPECT_TRUE(anyTextHas(svg, "762 m, 150 agl, hold 1200 s"));
    // The quadplane circles at its own 60 m, not the loop's 30 m, and flies the transit level.
    EXPECT_TRUE(anyTextHas(svg, "quadplane at 25.0 m/s; holds circling at radius 60 m; transit level at 845 m"));
    EXPECT_TRUE(anyTextHas(svg, "transit level at 845 m, down over preCor"));
    EXPECT_NE(svg.find("<g id=\"loiters\">\n<polyline"), std::string::npos);

    const std::string multirotor = renderRouteSvg(plannedLoop(120, 80, 0, VehicleType::Multirotor));
    // The default 15 m/s cruise is flown at the multirotor's greatest speed, as its time is stated.
    EXPECT_TRUE(anyTextHas(multirotor, "multirotor at 10.0 m/s; holds over each point"));
    EXPECT_EQ(multirotor.find("<g id=\"loiters\">\n<polyline"), std::string::npos);
}

TEST(SvgPreview, ARefusalIsShownWholeOverAsManyLinesAsItNeeds) {
    const std::string reason =
        "the flight needs 41 min 3 s (2463 s), more than the 36 min of the battery less its 20 % reserve (45 min); "
        "the transit from origin to preCor comes within 12.40 m of the terrain at 3405.3 m along it, below the "
        "minimum of 30 m";
    RoutePreviewOptions options;
    options.refusal = reason;
    const std::string svg = renderRouteSvg(plannedLoop(120, 80, 0, VehicleType::Multirotor), options);
    std::string banner;
    for (const SvgText& text : allTexts(svg)) {
        if (text.content.rfind("NOT FLOWN: ", 0) == 0 || !banner.empty()) {
            if (!banner.empty() && text.content.find(' ') == std::string::npos) break;
            banner += (banner.empty() ? "" : " ") + text.content;
            if (banner.size() >= reason.size() + 11) break;
        }
    }
    EXPECT_EQ(banner, "NOT FLOWN: " + reason);
}

TEST(SvgPreview, TheSideViewMarksTheLeastClearanceInTheAir) {
    RoutePreviewOptions options;
    options.minClearance = 30.0;
    // On the ground at the take-off (no clearance there), 80 m over a ridge, 20 m over a hill.
    options.profile = {
        {0.0, 540.0, 540.0, true},     {0.0, 690.0, 540.0, false},           {2000.0, 690.0, 610.0, false},
        {4000.0, 690.0, 670.0, false}, {5000.0, 690.0, std::nullopt, false}, {6000.0, 690.0, 540.0, false},
        {6000.0, 540.0, 540.0, true}};
    const std::string svg = renderRouteSvg(plannedLoop(120, 80, 0, VehicleType::Multirotor), options);
    EXPECT_NE(svg.find("height=\"" + std::to_string(static_cast<int>(svg::kPageHeight + 210)) + "\""),
              std::string::npos);
    EXPECT_TRUE(anyTextHas(svg, "least 20.00 m over the terrain at 4.00 km"));
    // The terrain in two runs, either side of the place without a height.
    const std::size_t profile = svg.find("<g id=\"profile\">");
    ASSERT_NE(profile, std::string::npos);
    std::size_t shapes = 0;
    for (std::size_t at = svg.find("<polygon points=", profile);
         at != std::string::npos && at < svg.find("</g>", profile); at = svg.find("<polygon points=", at + 1)) {
        ++shapes;
    }
    EXPECT_EQ(shapes, 2u);
    EXPECT_EQ(renderRouteSvg(plannedLoop(120, 80, 0, VehicleType::Multirotor)).find("id=\"profile\""),
              std::string::npos);
}

}  // namespace
}  // namespace firepoint::tools
