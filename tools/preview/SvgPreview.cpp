/*
 * Draws one planned route as an SVG page by calling the layer functions of `svg` in a fixed order.
 * Positions are checked first, then turned once into pixels that the layers share, so lines,
 * markers and labels agree. The order of calls is the stacking order: later layers cover earlier
 * ones, and labels are placed only when the marks they must avoid are known.
 */
#include "preview/SvgPreview.h"

#include <stdexcept>
#include <vector>

#include "preview/svg/FrameDrawing.h"
#include "preview/svg/LabelPlacer.h"
#include "preview/svg/Labels.h"
#include "preview/svg/Legend.h"
#include "preview/svg/LocalProjection.h"
#include "preview/svg/PageLayout.h"
#include "preview/svg/PreviewFrame.h"
#include "preview/svg/ProfilePanel.h"
#include "preview/svg/RouteLayers.h"
#include "preview/svg/SvgCanvas.h"
#include "preview/svg/Terminals.h"

namespace firepoint::tools {

std::string renderRouteSvg(const PlannedRoute& route, const RoutePreviewOptions& options) {
    using namespace svg;
    // Checked before the frame is built from the route, so a bad position ends in an error that
    // names the point rather than in a broken picture.
    for (const RoutePoint& point : route.points) {
        if (!hasFinitePosition(point.place)) {
            throw std::runtime_error("point \"" + point.name + "\" has no finite position");
        }
    }
    if (!hasFinitePosition(route.fire)) throw std::runtime_error("the fire has no finite position");

    const PreviewFrame frame(route);
    std::vector<Pixel> points;
    points.reserve(route.points.size());
    // Keeps one pixel for each route point in the same order, so an index means the same point in
    // `points` and `route.points`.
    for (const RoutePoint& point : route.points) points.push_back(frame.pixel(point.place));
    const std::vector<Terminal> terminals = placeTerminals(route, frame);

    // Bottom to top: the frame, the route's layers, the labels, then the header and footer.
    const double pageHeight = kPageHeight + (options.profile.empty() ? 0.0 : kProfilePanelHeight);
    SvgCanvas canvas(kPageWidth, pageHeight, route.missionName + ": fire-point route");
    drawPlotArea(canvas);
    drawGrid(canvas, frame);
    // What is too low lies under the lines, as a band in the warning colour along them.
    const bool warned =
        options.minClearance && drawLowClearance(canvas, route, points, terminals, *options.minClearance);
    drawTransit(canvas, points, terminals);
    drawApproach(canvas, points);
    drawLoop(canvas, points);
    drawFire(canvas, frame.fire());
    drawLoiterCircles(canvas, route, points, frame.scale());
    drawPointMarkers(canvas, route, points);
    for (const Terminal& terminal : terminals) drawTerminalMark(canvas, terminal);
    // Labels last, each where it covers no other label, mark or banner.
    LabelPlacer placer(labelBounds());
    avoidRouteMarks(placer, points, frame.fire(), terminals);
    // The banner is drawn last, but its box is reserved now, before any label could settle under
    // it.
    if (!options.refusal.empty()) placer.avoid(refusalBanner(options.refusal));
    canvas.openGroup("labels");
    // The placer never moves a label once set, so this order is the priority: route points, then
    // terminals, then level legs.
    labelPoints(canvas, placer, route, points, frame.fire());
    for (const Terminal& terminal : terminals) labelTerminal(canvas, placer, terminal);
    labelLevelLegs(canvas, placer, route, points, terminals);
    canvas.closeGroup();
    drawNorthArrow(canvas);
    // `warned` stays false without a minimum clearance, as the low-clearance layer is then not
    // drawn at all.
    drawLegend(canvas, drawScaleBar(canvas, frame), warned);
    drawTitle(canvas, route);
    // The side view starts at the map page's lower edge, in the height added to the canvas when
    // there are samples.
    drawProfile(canvas, kPageHeight, options.profile, options.minClearance);
    if (!options.refusal.empty()) drawRefusal(canvas, options.refusal);
    return canvas.finish();
}

}  // namespace firepoint::tools
