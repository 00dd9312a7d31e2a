/*
 * Draws a whole batch of fires, sorties and base as one SVG map. `renderBatchOverviewSvg` first
 * gathers every finite place, so that the frame is fitted to all that will be drawn, then paints
 * from the bottom up: grid, sorties' lines, base, fires, labels, key. While it paints, each mark
 * is also reported to one `LabelPlacer`, which has to know them all before the first label is
 * placed. The header and the key take their numbers from the same `countOf`, and the fires'
 * colours and words come from one table.
 */
#include "preview/BatchOverview.h"

#include <cmath>
#include <string>
#include <vector>

#include "preview/svg/FrameDrawing.h"
#include "preview/svg/LabelPlacer.h"
#include "preview/svg/Labels.h"
#include "preview/svg/LocalProjection.h"
#include "preview/svg/PageLayout.h"
#include "preview/svg/PreviewFrame.h"
#include "preview/svg/PreviewStyle.h"
#include "preview/svg/SvgCanvas.h"

namespace firepoint::tools {
namespace {

using namespace svg;

// Above this many fires their ids would cover the map; the dots and the colours still tell.
constexpr std::size_t kMostLabelledFires = 80;

// Sorties take these colours in turn: apart from each other and from the fires' statuses.
constexpr const char* kFlightColours[] = {"#1d4ed8", "#7c3aed", "#0891b2", "#c2410c", "#4d7c0f",
                                          "#be185d", "#0f766e", "#92400e", "#4338ca", "#65a30d"};

// How one status is shown: the fill of its dots, on the map and in the key, and the word beside
// its count in the key.
struct StatusLook {
    FireStatus status;
    const char* fill;
    const char* word;
};
// The key lists its entries in this order. Planned and flown share a green, which stays readable
// because `drawKey` shows only one of the two on a page.
constexpr StatusLook kStatusLooks[] = {
    {FireStatus::Planned, "#16a34a", "planned"},
    {FireStatus::Flown, "#16a34a", "flown"},
    {FireStatus::NotPlanned, kWarningColour, "not planned"},
    {FireStatus::LeftOut, "#f59e0b", "left out (no sortie reaches it)"},
};

// A linear search of the table; a status without a row takes the look of the first one, so the
// result always refers to a static entry.
const StatusLook& lookOf(FireStatus status) {
    for (const StatusLook& look : kStatusLooks) {
        if (look.status == status) return look;
    }
    return kStatusLooks[0];
}

// The mean place of `places`, longitudes the short way round from the first.
GeoPosition centreOf(const std::vector<GeoPosition>& places) {
    // Needs at least one place: `front` and the division by the count have no meaning for an empty
    // list. The caller returns before this when there is none.
    const GeoPosition first = places.front();
    double east = 0.0, north = 0.0;
    for (const GeoPosition& place : places) {
        double turn = place.longitude - first.longitude;
        // Brings the difference to within half a turn, so that places on both sides of the 180
        // degree meridian average beside it and not on the far side of the globe. From 178 to -176
        // the difference is -354, which becomes 6; the mean is then 178 + 3 = 181.
        turn -= 360.0 * std::round(turn / 360.0);
        east += turn;
        north += place.latitude;
    }
    const double n = static_cast<double>(places.size());
    double longitude = first.longitude + east / n;
    // The sum can pass 180 degrees, so it is wrapped once more: 181 becomes -179.
    longitude -= 360.0 * std::round(longitude / 360.0);
    return GeoPosition{longitude, north / n, 0.0};
}

std::size_t countOf(const BatchOverview& overview, FireStatus status) {
    std::size_t count = 0;
    for (const OverviewFire& fire : overview.fires) count += fire.status == status;
    return count;
}

// Counts run over the whole list, fires without a finite position included, so they can exceed the
// dots on the map.
std::string headerText(const BatchOverview& overview) {
    std::string text = overview.title + ": " + std::to_string(overview.fires.size()) + " fires";
    const std::size_t flown = countOf(overview, FireStatus::Flown);
    const std::size_t leftOut = countOf(overview, FireStatus::LeftOut);
    // Any flight, flown fire or left-out fire makes this a batch of sorties, which reads like "5
    // fires, 3 flown in 2 sorties, 1 left out, 1 not planned". `drawKey` tests the same condition;
    // change both together, or header and key will disagree.
    if (!overview.flights.empty() || flown > 0 || leftOut > 0) {
        text += ", " + std::to_string(flown) + " flown in " + std::to_string(overview.flights.size()) + " sorties, " +
                std::to_string(leftOut) + " left out";
    } else {
        text += ", " + std::to_string(countOf(overview, FireStatus::Planned)) + " planned";
    }
    return text + ", " + std::to_string(countOf(overview, FireStatus::NotPlanned)) + " not planned";
}

void drawKey(SvgCanvas& canvas, Pixel scaleBarEnd, const BatchOverview& overview) {
    double x = scaleBarEnd.x + 210.0;
    const double y = scaleBarEnd.y;
    const bool sorties = !overview.flights.empty() || countOf(overview, FireStatus::Flown) > 0 ||
                         countOf(overview, FireStatus::LeftOut) > 0;
    for (const StatusLook& look : kStatusLooks) {
        // With sorties every status but planned gets an entry, even at a count of zero; without
        // them only planned and not planned do.
        const bool shown = sorties ? look.status != FireStatus::Planned
                                   : look.status == FireStatus::Planned || look.status == FireStatus::NotPlanned;
        if (!shown) continue;
        canvas.circle(Pixel{x, y}, 5.0, look.fill, kInkColour, 1.0);
        const std::string text = std::string(look.word) + " " + std::to_string(countOf(overview, look.status));
        canvas.text(Pixel{x + 10, y + 5}, text);
        // Moves on by the dot and gaps plus an estimated 7.2 pixels a character: "flown 12" has 8,
        // so the next entry starts 83.6 pixels further right.
        x += 26.0 + 7.2 * static_cast<double>(text.size());
    }
    canvas.square(Pixel{x, y}, 11, kTransitColour);
    canvas.text(Pixel{x + 10, y + 5}, "base");
}

}  // namespace

std::string renderBatchOverviewSvg(const BatchOverview& overview) {
    std::vector<GeoPosition> places;
    const auto finite = [](const GeoPosition& place) { return hasFinitePosition(place); };
    for (const OverviewFire& fire : overview.fires) {
        if (finite(fire.place)) places.push_back(fire.place);
    }
    for (const OverviewFlight& flight : overview.flights) {
        for (const GeoPosition& place : flight.line) {
            if (finite(place)) places.push_back(place);
        }
    }
    for (const std::optional<GeoPosition>& end : {overview.origin, overview.destination}) {
        if (end && finite(*end)) places.push_back(*end);
    }

    SvgCanvas canvas(kPageWidth, kPageHeight, overview.title + ": overview of the batch");
    drawPlotArea(canvas);
    canvas.text(Pixel{kPlotLeft, 28}, headerText(overview), "start", 18, kInkColour, "bold");
    canvas.text(Pixel{kPlotLeft, 50}, "every fire of the list by what became of it; north up", "start", 13, "#4b5563");
    drawNorthArrow(canvas);
    // With nothing to place there is no centre to build a frame on; the page ends with its header,
    // without grid, scale bar or key.
    if (places.empty()) return canvas.finish();

    const PreviewFrame frame(centreOf(places), places);
    drawGrid(canvas, frame);
    LabelPlacer placer(labelBounds());

    canvas.openGroup("sorties");
    for (std::size_t s = 0; s < overview.flights.size(); ++s) {
        const OverviewFlight& flight = overview.flights[s];
        std::vector<Pixel> line;
        for (const GeoPosition& place : flight.line) {
            if (finite(place)) line.push_back(frame.pixel(place));
        }
        // Places that are not finite were skipped and their neighbours joined; fewer than two left
        // make no line.
        if (line.size() < 2) continue;
        // The colour follows the flight's index in the list, skipped flights counted, and the
        // label below uses the same index, so name and line match. The eleventh flight takes the
        // first colour again.
        const Stroke stroke{kFlightColours[s % std::size(kFlightColours)], 2.0, nullptr};
        canvas.polyline(line, stroke);
        for (std::size_t i = 0; i + 1 < line.size(); ++i) placer.avoidLine(line[i], line[i + 1]);
    }
    canvas.closeGroup();

    std::vector<Pixel> ends;
    for (const std::optional<GeoPosition>& end : {overview.origin, overview.destination}) {
        if (end && finite(*end)) ends.push_back(frame.pixel(*end));
    }
    for (const Pixel& end : ends) {
        canvas.square(end, 12, kTransitColour);
        placer.avoid(Box{end.x - 8, end.y - 8, end.x + 8, end.y + 8});
    }

    canvas.openGroup("fires");
    // One entry for each fire with a finite place, in list order; the labels rely on that order.
    std::vector<Pixel> dots;
    for (const OverviewFire& fire : overview.fires) {
        if (!finite(fire.place)) continue;
        dots.push_back(frame.pixel(fire.place));
        canvas.circle(dots.back(), 5.0, lookOf(fire.status).fill, kInkColour, 1.0);
        placer.avoid(Box{dots.back().x - 6, dots.back().y - 6, dots.back().x + 6, dots.back().y + 6});
    }
    canvas.closeGroup();

    // Labels last, clear of the marks: the sorties' names first, then the fires' ids.
    canvas.openGroup("labels");
    for (std::size_t s = 0; s < overview.flights.size(); ++s) {
        const OverviewFlight& flight = overview.flights[s];
        if (flight.line.size() < 3) continue;
        // Beside the flight's farthest place from its start, where it turns for home.
        const Pixel start = frame.pixel(flight.line.front());
        // Distance is compared in page pixels, and a tie keeps the earlier place.
        Pixel far = start;
        for (const GeoPosition& place : flight.line) {
            if (!finite(place)) continue;
            const Pixel at = frame.pixel(place);
            if (std::hypot(at.x - start.x, at.y - start.y) > std::hypot(far.x - start.x, far.y - start.y)) far = at;
        }
        const std::vector<std::string> lines = {flight.label};
        // The preferred direction is up the page, as y grows downwards.
        const PlacedText placed = placer.place(far, lines, 13, true, Pixel{0, -1}, 8.0);
        canvas.text(placed.baselines.front(), flight.label, "start", 13, kFlightColours[s % std::size(kFlightColours)],
                    "bold");
    }
    if (dots.size() <= kMostLabelledFires) {
        // `d` advances only for fires that pass the same test as when `dots` was filled; a
        // different test here would put ids beside the wrong dots.
        std::size_t d = 0;
        for (const OverviewFire& fire : overview.fires) {
            if (!finite(fire.place)) continue;
            const std::vector<std::string> lines = {fire.id};
            // Up and to the right at 45 degrees, given as a unit vector because the placer weighs
            // directions by their dot product with it.
            const PlacedText placed = placer.place(dots[d++], lines, 11, false, Pixel{0.7071, -0.7071}, 6.0);
            canvas.text(placed.baselines.front(), fire.id, "start", 11, kInkColour);
        }
    }
    canvas.closeGroup();

    drawKey(canvas, drawScaleBar(canvas, frame), overview);
    return canvas.finish();
}

}  // namespace firepoint::tools
