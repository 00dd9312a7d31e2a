// The overview of a batch: every fire by what became of it, each sortie's flight, the base, and
// a frame that holds them, wherever on the globe the list lies.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>

#include "preview/BatchOverview.h"
#include "preview/svg/PageLayout.h"

namespace firepoint::tools {
namespace {

struct Circle {
    double x, y;
    std::string fill;
};

std::vector<Circle> firesDrawn(const std::string& svg) {
    std::vector<Circle> circles;
    const std::size_t start = svg.find("<g id=\"fires\">");
    if (start == std::string::npos) return circles;
    const std::string group = svg.substr(start, svg.find("</g>", start) - start);
    const std::regex circle(R"re(<circle cx="([-0-9.]+)" cy="([-0-9.]+)" r="[0-9.]+" fill="(#[0-9a-f]+)")re");
    for (auto it = std::sregex_iterator(group.begin(), group.end(), circle); it != std::sregex_iterator(); ++it) {
        circles.push_back(Circle{std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    }
    return circles;
}

BatchOverview batchAround(double longitude, double latitude) {
    BatchOverview overview;
    overview.title = "storm.csv";
    const auto at = [&](double east, double north) {
        double lon = longitude + east;
        lon -= 360.0 * std::round(lon / 360.0);
        return GeoPosition{lon, latitude + north, 0.0};
    };
    overview.fires = {
        {"1", at(0.01, 0.01), FireStatus::Flown},
        {"2", at(0.02, -0.01), FireStatus::Flown},
        {"3", at(-0.02, 0.015), FireStatus::LeftOut},
        {"4", at(0.0, -0.02), FireStatus::NotPlanned},
        {"5", GeoPosition{std::numeric_limits<double>::quiet_NaN(), latitude, 0.0}, FireStatus::NotPlanned}};
    overview.origin = at(0.0, 0.0);
    overview.destination = overview.origin;
    overview.flights = {{"sortie 1", {at(0, 0), at(0.01, 0.01), at(0.02, -0.01), at(0, 0)}}};
    return overview;
}

TEST(BatchOverview, EveryFireInTheFrameColouredByWhatBecameOfIt) {
    struct Case {
        const char* name;
        double longitude, latitude;
    };
    // Across the antimeridian the fires lie a few kilometres apart, not round the world.
    const Case cases[] = {{"sierra", -120.7, 38.7}, {"across the antimeridian", 179.995, 65.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string svg = renderBatchOverviewSvg(batchAround(c.longitude, c.latitude));
        EXPECT_NE(svg.find("storm.csv: 5 fires, 2 flown in 1 sorties, 1 left out, 2 not planned"), std::string::npos);
        const std::vector<Circle> fires = firesDrawn(svg);
        // The fire without a position is counted, not drawn.
        ASSERT_EQ(fires.size(), 4u);
        EXPECT_EQ(fires[0].fill, fires[1].fill);
        EXPECT_NE(fires[0].fill, fires[2].fill);
        EXPECT_NE(fires[0].fill, fires[3].fill);
        EXPECT_NE(fires[2].fill, fires[3].fill);
        double west = 1e9, east = -1e9, top = 1e9, bottom = -1e9;
        for (const Circle& fire : fires) {
            EXPECT_GT(fire.x, svg::kPlotLeft);
            EXPECT_LT(fire.x, svg::kPlotRight);
            EXPECT_GT(fire.y, svg::kPlotTop);
            EXPECT_LT(fire.y, svg::kPlotBottom);
            west = std::min(west, fire.x);
            east = std::max(east, fire.x);
            top = std::min(top, fire.y);
            bottom = std::max(bottom, fire.y);
        }
        // Fire 3 lies west of fires 1 and 2 and fire 4 south of them, across the antimeridian too.
        EXPECT_LT(fires[2].x, fires[0].x);
        EXPECT_LT(fires[2].x, fires[1].x);
        EXPECT_GT(fires[3].y, fires[0].y);
        // The fires span the plot one way at least, with the margin round them.
        EXPECT_GT(std::max((east - west) / svg::kPlotWidth, (bottom - top) / svg::kPlotHeight), 0.4);
        EXPECT_NE(svg.find("<g id=\"sorties\">\n<polyline"), std::string::npos);
        EXPECT_NE(svg.find(">sortie 1</text>"), std::string::npos);
        EXPECT_NE(svg.find(">3</text>"), std::string::npos);
    }
}

TEST(BatchOverview, ABatchWithoutSortiesSaysPlannedAndNotPlanned) {
    BatchOverview overview = batchAround(-120.7, 38.7);
    overview.flights.clear();
    for (OverviewFire& fire : overview.fires) {
        if (fire.status != FireStatus::NotPlanned) fire.status = FireStatus::Planned;
    }
    const std::string svg = renderBatchOverviewSvg(overview);
    EXPECT_NE(svg.find("storm.csv: 5 fires, 3 planned, 2 not planned"), std::string::npos);
    EXPECT_NE(svg.find(">planned 3</text>"), std::string::npos);
    EXPECT_EQ(svg.find("left out"), std::string::npos);

    // Too many to name: dots only.
    for (int i = 0; i < 100; ++i) {
        overview.fires.push_back(
            {std::to_string(100 + i), GeoPosition{-120.7 + i * 1e-4, 38.7, 0.0}, FireStatus::Planned});
    }
    const std::string many = renderBatchOverviewSvg(overview);
    EXPECT_EQ(firesDrawn(many).size(), 104u);
    EXPECT_EQ(many.find(">150</text>"), std::string::npos);
}

}  // namespace
}  // namespace firepoint::tools
