#pragma once

#include <string>
#include <vector>

#include "preview/svg/LabelPlacer.h"
#include "preview/svg/Pixel.h"
#include "preview/svg/SvgCanvas.h"
#include "preview/svg/Terminals.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools::svg {

/// The room labels may take: the plot, a little inside its frame.
Box labelBounds();

/// Tells `placer` what the labels must leave visible: every point's marker, the fire, the
/// terminals' marks, and the legs between them.
void avoidRouteMarks(LabelPlacer& placer, const std::vector<Pixel>& points, Pixel fire,
                     const std::vector<Terminal>& terminals);

/// Every point's index, name and arrival time, then its height (and its height above the
/// terrain, when measured), its camera bands and its hold, set by `placer` clear of each other
/// and of the marks, preferably radially out from the fire; points at one place share one
/// label, and the label at the fire, marked "(fire)", goes first and leans across the approach.
/// `points` are the route's points on the page, in route order.
void labelPoints(SvgCanvas& canvas, LabelPlacer& placer, const PlannedRoute& route, const std::vector<Pixel>& points,
                 Pixel fire);

/// `terminal`'s name and distance from the fire, beside its mark and inside the plot.
void labelTerminal(SvgCanvas& canvas, LabelPlacer& placer, const Terminal& terminal);

/// Where the transit or the arrival is flown level (`route.transitAltitude`,
/// `route.arrivalAltitude`), a label on its leg with the altitude flown.
void labelLevelLegs(SvgCanvas& canvas, LabelPlacer& placer, const PlannedRoute& route, const std::vector<Pixel>& points,
                    const std::vector<Terminal>& terminals);

/// The header: the mission, its entry, direction, flight length and flight time; where the
/// fire and the loop are; the vehicle type, its speed and how it flies the holds (the radius
/// its loiters circle at, or over the point), and a level transit's or arrival's altitude.
void drawTitle(SvgCanvas& canvas, const PlannedRoute& route);

/// A banner across the top of the plot: the route is not flown, and `reason`, whole, on as
/// many lines as it needs (six at most).
void drawRefusal(SvgCanvas& canvas, const std::string& reason);

/// Where `drawRefusal` puts the banner of `reason`, which the labels leave free.
Box refusalBanner(const std::string& reason);

/// The radius (metres) the aircraft circles `point` at when it holds there, or 0 where it holds
/// over the point (a multirotor), as the mission's loiter items fly it.
double flownLoiterRadius(const PlannedRoute& route, const RoutePoint& point);

}  // namespace firepoint::tools::svg
