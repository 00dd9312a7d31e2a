#include "planning/LegTerrain.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {
namespace {

using vek::qor::qnt::GeoPosition;

// Between two steps of half a cell a leg crosses at most a few centre lines; more means the
// positions jumped (across the antimeridian of a raster in degrees, say), not that the leg did.
constexpr double kMostCellsBetweenSteps = 4.0;

// Regular samples per leg at most, over the part of it the raster covers: however fine the raster
// and long the leg, a leg costs at most this many samples (and up to ten crossings of centre lines
// beside each), some milliseconds and a few MB. A 30 m raster reaches it only on legs of 150 km or
// more; where it is reached the samples lie evenly, covered length / kMostStepsPerLeg apart.
constexpr std::size_t kMostStepsPerLeg = 20000;

// The leg's raster positions come from its geodesic at the ends of pieces, and in between from a
// straight line in the raster's grid: each piece is short enough that its geodesic's middle lies
// within this many cells of that line (halved again by splitting it there), so that a sample lies
// this close to the place flown over. A handful of pieces makes a long leg.
constexpr double kOffTrackCells = 1.0 / 256.0;
// Pieces no shorter than this are split further; shorter ones keep only their ends, where the
// raster's positions jump (across the longitude the raster wraps at) or its reference system
// holds no position.
constexpr double kShortestPieceMetres = 0.001;
// Pieces evaluated per leg at most; beyond, pieces are taken as straight as they are.
constexpr std::size_t kMostPieces = 4096;

// The part of a glide's height above the touchdown point it needs above the terrain where that
// is less than the minimum clearance: half, so that ground may rise away from the runway by up to
// half the glide slope (5 % on a 10 % slope) without refusing the landing, and what the glide
// needs still tapers to nothing at the touchdown.
constexpr double kGlideClearanceShare = 0.5;

// Samples near the least clearance of a leg taken again from its geodesic itself, at most: the
// least clearance is then measured where the leg flies, not 1/256 of a cell beside it.
constexpr std::size_t kMostRetaken = 2048;

struct LegSample {
    double along = 0.0;  // metres from the leg's start
    RasterPosition raster;
    bool exact = false;  // taken from the geodesic itself
    // A crossing of the centre line `line` of the columns (1) or rows (2), the raster's column
    // or row changing by `slope` per metre along the leg there.
    int crossing = 0;
    double line = 0.0;
    double slope = 0.0;
};

GeoPosition positionOf(const FlightStop& stop) {
    return GeoPosition{stop.place.longitude, stop.place.latitude, stop.place.altitude};
}

std::string roleOf(const FlightPath& path, const FlightLeg& leg, int routePoints) {
    if (leg.kind != FlightLegKind::Route) return flightLegKindName(leg.kind);
    const int from = path.stops[leg.from].routePoint;
    if (from < static_cast<int>(vek::qor::msn::kLoopStart)) return "approach";
    if (routePoints == static_cast<int>(vek::qor::msn::kRoutePoints) && from == routePoints - 2) return "closing";
    return "loop";
}

bool known(const RasterPosition& p) {
    return std::isfinite(p.column) && std::isfinite(p.row);
}

// A stretch of the leg whose raster positions run straight (`Straight`), lie wholly beyond the
// raster (`Outside`), or are known at its ends only (`EndsOnly`).
struct Piece {
    enum class Shape { Straight, Outside, EndsOnly };
    double from = 0.0;  // metres along the leg
    double to = 0.0;
    RasterPosition start;
    RasterPosition end;
    Shape shape = Shape::Straight;
};

// Splits the leg into pieces, breadth first so that each round's middles are carried into the
// raster in one call.
std::vector<Piece> piecesOf(const GeographicLib::GeodesicLine& line, double length, const RasterPosition& start,
                            const RasterPosition& end, const TerrainModel& terrain) {
    std::vector<Piece> done;
    std::vector<Piece> pending{Piece{0.0, length, start, end, Piece::Shape::Straight}};
    std::size_t evaluated = 0;
    const double columns = terrain.columns();
    const double rows = terrain.rows();
    while (!pending.empty()) {
        std::vector<double> longitudes;
        std::vector<double> latitudes;
        for (const Piece& piece : pending) {
            double latitude = 0.0;
            double longitude = 0.0;
            line.Position((piece.from + piece.to) / 2.0, latitude, longitude);
            longitudes.push_back(longitude);
            latitudes.push_back(latitude);
        }
        const std::vector<RasterPosition> middles = terrain.rasterPositions(longitudes, latitudes);
        evaluated += pending.size();
        const bool spent = evaluated >= kMostPieces;
        std::vector<Piece> next;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const Piece& piece = pending[i];
            const RasterPosition& m = middles[i];
            const double middle = (piece.from + piece.to) / 2.0;
            const bool shortest = piece.to - piece.from < kShortestPieceMetres;
            const Piece first{piece.from, middle, piece.start, m, Piece::Shape::Straight};
            const Piece second{middle, piece.to, m, piece.end, Piece::Shape::Straight};
            if (!known(piece.start) || !known(piece.end) || !known(m)) {
                if (!known(piece.start) && !known(piece.end) && !known(m)) {
                    done.push_back(Piece{piece.from, piece.to, piece.start, piece.end, Piece::Shape::Outside});
                } else if (shortest || spent) {
                    done.push_back(Piece{piece.from, middle, piece.start, m, Piece::Shape::EndsOnly});
                    done.push_back(Piece{middle, piece.to, m, piece.end, Piece::Shape::EndsOnly});
                } else {
                    next.push_back(first);
                    next.push_back(second);
                }
                continue;
            }
            const double offColumn = m.column - (piece.start.column + piece.end.column) / 2.0;
            const double offRow = m.row - (piece.start.row + piece.end.row) / 2.0;
            const double off = std::max(std::fabs(offColumn), std::fabs(offRow));
            // The piece's box widened by twice its bend and a cell: a smooth curve stays inside.
            const double margin = 2.0 * off + 1.0;
            const double west = std::min({piece.start.column, piece.end.column, m.column}) - margin;
            const double east = std::max({piece.start.column, piece.end.column, m.column}) + margin;
            const double north = std::min({piece.start.row, piece.end.row, m.row}) - margin;
            const double south = std::max({piece.start.row, piece.end.row, m.row}) + margin;
            if (east < 0.0 || west > columns || south < 0.0 || north > rows) {
                done.push_back(Piece{piece.from, piece.to, piece.start, piece.end, Piece::Shape::Outside});
            } else if (off <= kOffTrackCells || spent) {
                done.push_back(first);
                done.push_back(second);
            } else if (shortest) {
                done.push_back(Piece{first.from, first.to, first.start, first.end, Piece::Shape::EndsOnly});
                done.push_back(Piece{second.from, second.to, second.start, second.end, Piece::Shape::EndsOnly});
            } else {
                next.push_back(first);
                next.push_back(second);
            }
        }
        pending = std::move(next);
    }
    std::sort(done.begin(), done.end(), [](const Piece& a, const Piece& b) { return a.from < b.from; });
    return done;
}

// The part [t0, t1] of a straight piece (as fractions of it) that comes within a cell of the
// raster; empty (t0 > t1) where none does.
std::pair<double, double> coveredPart(const Piece& piece, double columns, double rows) {
    double t0 = 0.0;
    double t1 = 1.0;
    const auto clip = [&](double from, double delta, double low, double high) {
        if (delta == 0.0) {
            if (from < low || from > high) t0 = 2.0;
            return;
        }
        double a = (low - from) / delta;
        double b = (high - from) / delta;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    };
    clip(piece.start.column, piece.end.column - piece.start.column, -1.0, columns + 1.0);
    clip(piece.start.row, piece.end.row - piece.start.row, -1.0, rows + 1.0);
    return {t0, t1};
}

RasterPosition between(const RasterPosition& a, const RasterPosition& b, double f) {
    return RasterPosition{a.column + f * (b.column - a.column), a.row + f * (b.row - a.row)};
}

// Samples at the crossings of the lines through cell centres between two neighbouring samples,
// where the bilinear surface has its kinks: a ridge of cells is met on its crest.
// Neither `a` nor `b` may be an element of `samples`, which this adds to.
void addCrossings(const LegSample& a, const LegSample& b, std::vector<LegSample>& samples) {
    const double dc = b.raster.column - a.raster.column;
    const double dr = b.raster.row - a.raster.row;
    if (!std::isfinite(dc) || !std::isfinite(dr)) return;
    if (std::fabs(dc) > kMostCellsBetweenSteps || std::fabs(dr) > kMostCellsBetweenSteps) return;
    const double metres = b.along - a.along;
    if (!(metres > 0.0)) return;
    // Up to five crossings on each axis, each axis's in order along the step; merged below.
    struct Crossing {
        double fraction;
        double line;
    };
    struct Axis {
        std::array<Crossing, 6> found;
        int count = 0;
    };
    const auto crossings = [](double from, double delta, Axis& axis) {
        if (delta == 0.0) return;
        // Centre lines lie at k + 0.5; walked in the step's direction.
        const double step = delta > 0.0 ? 1.0 : -1.0;
        const double first = delta > 0.0 ? std::ceil(from - 0.5) : std::floor(from - 0.5);
        for (double k = first; axis.count < 6; k += step) {
            const double fraction = (k + 0.5 - from) / delta;
            if (fraction >= 1.0) break;
            if (fraction > 0.0) axis.found[axis.count++] = Crossing{fraction, k + 0.5};
        }
    };
    Axis columns;
    Axis rows;
    crossings(a.raster.column, dc, columns);
    crossings(a.raster.row, dr, rows);
    int c = 0;
    int r = 0;
    while (c < columns.count || r < rows.count) {
        const bool column =
            r == rows.count || (c < columns.count && columns.found[c].fraction <= rows.found[r].fraction);
        const Crossing& crossing = column ? columns.found[c++] : rows.found[r++];
        LegSample sample;
        sample.along = a.along + crossing.fraction * metres;
        sample.raster = between(a.raster, b.raster, crossing.fraction);
        sample.crossing = column ? 1 : 2;
        sample.line = crossing.line;
        sample.slope = (column ? dc : dr) / metres;
        samples.push_back(sample);
    }
}

// Adds the samples of the part (t0, t1] of a straight piece (as fractions of it) after the one
// at t0: every crossing of a centre line, and the middle of each span between two neighbouring
// crossings (or the part's ends). A span lies between the same four cell centres and runs at
// most a cell along either axis, so that its samples lie at most half a cell apart there too, as
// half-cell steps would, and with fewer samples: each cell the leg crosses gets no more than the
// crossing and the middle it needs.
void addSpans(const Piece& piece, double t0, double t1, std::vector<LegSample>& samples) {
    const double metres = piece.to - piece.from;
    // The next crossing of one axis's centre lines, walked in the piece's direction on it.
    struct Walk {
        int axis = 0;  // 1 for the columns, 2 for the rows
        double from = 0.0;
        double delta = 0.0;
        double line = 0.0;
        double lineStep = 0.0;
        double t = 2.0;  // of the next crossing; beyond 1 when there is none

        Walk(int which, double start, double change, double t0) : axis(which), from(start), delta(change) {
            if (delta == 0.0) return;
            const double at = from + t0 * delta;
            lineStep = delta > 0.0 ? 1.0 : -1.0;
            line = (delta > 0.0 ? std::ceil(at - 0.5) : std::floor(at - 0.5)) + 0.5;
            t = (line - from) / delta;
            if (t <= t0) advance();
        }
        void advance() {
            line += lineStep;
            t = (line - from) / delta;
        }
    };
    Walk columns(1, piece.start.column, piece.end.column - piece.start.column, t0);
    Walk rows(2, piece.start.row, piece.end.row - piece.start.row, t0);
    const auto at = [&](double t) {
        LegSample sample;
        sample.along = piece.from + t * metres;
        sample.raster = between(piece.start, piece.end, t);
        return sample;
    };
    double previous = t0;
    while (true) {
        Walk* next = columns.t <= rows.t ? &columns : &rows;
        const double t = std::min(next->t, t1);
        // Where a leg passes through a cell centre both lines cross at once: no span between.
        if (t > previous) samples.push_back(at((previous + t) / 2.0));
        if (t >= t1) break;
        LegSample crossing = at(t);
        crossing.crossing = next->axis;
        crossing.line = next->line;
        crossing.slope = next->delta / metres;
        samples.push_back(crossing);
        previous = t;
        next->advance();
    }
    samples.push_back(at(t1));
}

// The leg's samples in order along it: the ends of every piece, and over the part of each
// straight piece near the raster every crossing of a centre line and the middle of each span
// between them, so that they lie at most half a cell apart along either axis (where the leg's
// cap binds, evenly spaced steps with the crossings between them instead).
void samplesAlong(const GeographicLib::GeodesicLine& line, double length, const RasterPosition& start,
                  const RasterPosition& end, const TerrainModel& terrain, std::optional<double>& cappedSpacing,
                  std::vector<LegSample>& samples) {
    const double columns = terrain.columns();
    const double rows = terrain.rows();
    const std::vector<Piece> pieces = piecesOf(line, length, start, end, terrain);
    std::vector<std::pair<double, double>> parts(pieces.size(), {2.0, 0.0});
    std::vector<std::size_t> steps(pieces.size(), 0);
    double wanted = 0.0;
    double covered = 0.0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].shape != Piece::Shape::Straight) continue;
        parts[i] = coveredPart(pieces[i], columns, rows);
        const auto [t0, t1] = parts[i];
        if (t0 > t1) continue;
        const double cells = (t1 - t0) * std::max(std::fabs(pieces[i].end.column - pieces[i].start.column),
                                                  std::fabs(pieces[i].end.row - pieces[i].start.row));
        steps[i] = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(2.0 * cells)));
        wanted += static_cast<double>(steps[i]);
        covered += (t1 - t0) * (pieces[i].to - pieces[i].from);
    }
    const bool capped = wanted > static_cast<double>(kMostStepsPerLeg);
    if (capped) {
        const double scale = static_cast<double>(kMostStepsPerLeg) / wanted;
        for (std::size_t& n : steps) {
            if (n > 0) n = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(n) * scale));
        }
        cappedSpacing = covered / static_cast<double>(kMostStepsPerLeg);
    }

    samples.clear();
    // Each step with the crossings a half-cell step has at most, and each piece's ends.
    std::size_t expected = 2 * pieces.size();
    for (const std::size_t n : steps) expected += 3 * (n + 1);
    samples.reserve(expected);
    const auto add = [&](const LegSample& sample) {
        if (!samples.empty()) {
            if (samples.back().along == sample.along) return;
            // A copy: the crossings go into `samples`, which may move its elements.
            const LegSample previous = samples.back();
            addCrossings(previous, sample, samples);
        }
        samples.push_back(sample);
    };
    const auto exactly = [](double along, const RasterPosition& raster) {
        LegSample sample;
        sample.along = along;
        sample.raster = raster;
        sample.exact = true;
        return sample;
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        add(exactly(piece.from, piece.start));
        if (steps[i] > 0 && !capped) {
            const auto [t0, t1] = parts[i];
            add(LegSample{piece.from + t0 * (piece.to - piece.from), between(piece.start, piece.end, t0)});
            if (t1 > t0) addSpans(piece, t0, t1, samples);
        } else if (steps[i] > 0) {
            const auto [t0, t1] = parts[i];
            for (std::size_t k = 0; k <= steps[i]; ++k) {
                const double t = t0 + (t1 - t0) * static_cast<double>(k) / static_cast<double>(steps[i]);
                LegSample sample;
                sample.along = piece.from + t * (piece.to - piece.from);
                sample.raster = between(piece.start, piece.end, t);
                add(sample);
            }
        }
        add(exactly(piece.to, piece.end));
    }
}

// Takes the samples whose clearance may be the leg's least, given how far beside the geodesic a
// sample may lie, again from the geodesic itself; a crossing of a centre line is moved along the
// leg to where the geodesic crosses it. `clearanceOf` gives a sample's clearance from its height.
template <typename ClearanceOf>
void retakeNearLeast(const GeographicLib::GeodesicLine& line, double length, const TerrainModel& terrain,
                     const ClearanceOf& clearanceOf, std::vector<LegSample>& samples,
                     std::vector<TerrainSample>& heights) {
    double least = std::numeric_limits<double>::infinity();
    double lowest = least;
    double highest = -least;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (heights[i].status != TerrainSample::Status::Ok) continue;
        least = std::min(least, clearanceOf(samples[i].along, heights[i].height));
        lowest = std::min(lowest, heights[i].height);
        highest = std::max(highest, heights[i].height);
    }
    if (!std::isfinite(least)) return;
    // Within kOffTrackCells of the track the terrain changes by no more than that fraction of its
    // rise over a cell, which the leg's own range of heights bounds; twice that for the margin.
    const double error = 2.0 * kOffTrackCells * (highest - lowest) + 1e-6;
    std::vector<std::pair<double, std::size_t>> near;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].exact || heights[i].status != TerrainSample::Status::Ok) continue;
        const double clearance = clearanceOf(samples[i].along, heights[i].height);
        if (clearance <= least + 2.0 * error) near.emplace_back(clearance, i);
    }
    if (near.size() > kMostRetaken) {
        std::nth_element(near.begin(), near.begin() + kMostRetaken, near.end());
        near.resize(kMostRetaken);
    }
    if (near.empty()) return;
    std::vector<RasterPosition> positions(near.size());
    // Every one taken from the geodesic; a crossing then moved along the leg by its own slope to
    // where the geodesic crosses its line and taken again, twice at most.
    std::vector<std::size_t> pending(near.size());
    for (std::size_t k = 0; k < near.size(); ++k) pending[k] = k;
    for (int round = 0; round < 3 && !pending.empty(); ++round) {
        std::vector<double> longitudes(pending.size());
        std::vector<double> latitudes(pending.size());
        for (std::size_t i = 0; i < pending.size(); ++i) {
            line.Position(samples[near[pending[i]].second].along, latitudes[i], longitudes[i]);
        }
        const std::vector<RasterPosition> taken = terrain.rasterPositions(longitudes, latitudes);
        std::vector<std::size_t> moved;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const std::size_t k = pending[i];
            positions[k] = taken[i];
            LegSample& sample = samples[near[k].second];
            if (round == 2 || sample.crossing == 0 || sample.slope == 0.0 || !known(taken[i])) continue;
            const double at = sample.crossing == 1 ? taken[i].column : taken[i].row;
            const double along = std::min(std::max(sample.along + (sample.line - at) / sample.slope, 0.0), length);
            // A micrometre along the leg changes no height that counts.
            if (std::fabs(along - sample.along) < 1e-6) continue;
            sample.along = along;
            moved.push_back(k);
        }
        pending = std::move(moved);
    }
    const std::vector<TerrainSample> retaken = terrain.sampleAt(positions);
    for (std::size_t k = 0; k < near.size(); ++k) {
        LegSample& sample = samples[near[k].second];
        sample.raster = positions[k];
        sample.exact = true;
        heights[near[k].second] = retaken[k];
    }
}

// The stretches of no-data samples with a known sample on either side: voids inside the
// raster's coverage, measured from the known sample before each to the one after it.
void measureHoles(const std::vector<LegSample>& samples, const std::vector<TerrainSample>& heights,
                  MeasuredLeg& result) {
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t lastKnown = kNone;
    bool voidSince = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const TerrainSample::Status status = heights[i].status;
        if (status == TerrainSample::Status::NoData) {
            voidSince = true;
            continue;
        }
        if (status == TerrainSample::Status::Ok) {
            if (voidSince && lastKnown != kNone) {
                if (result.holeMetres == 0.0) result.firstHoleAtMetres = samples[lastKnown].along;
                result.holeMetres += samples[i].along - samples[lastKnown].along;
            }
            lastKnown = i;
        } else {
            // Off the raster: what lies beyond is its edge, not a void.
            lastKnown = kNone;
        }
        voidSince = false;
    }
}

// A leg's samples and their heights, kept from leg to leg (and fire to fire) on each thread:
// fresh vectors of some 100 kB for every leg cost more in the allocator and in first touches of
// their pages than their samples do.
struct LegWorkspace {
    std::vector<LegSample> samples;
    std::vector<TerrainSample> heights;

    // What a capped leg of a fine raster needed (some MB) is not kept for the legs after it.
    void trim() {
        constexpr std::size_t kKept = std::size_t{1} << 16;
        if (samples.capacity() > kKept) std::vector<LegSample>().swap(samples);
        if (heights.capacity() > kKept) std::vector<TerrainSample>().swap(heights);
    }
};

MeasuredLeg measureLeg(const FlightPath& path, const FlightLeg& leg, const TerrainModel& terrain, int routePoints,
                       double minimum, LegWorkspace& workspace) {
    const FlightStop& first = path.stops[leg.from];
    const FlightStop& last = path.stops[leg.to];
    MeasuredLeg result;
    result.kind = leg.kind;
    result.role = roleOf(path, leg, routePoints);
    result.from = first.name;
    result.to = last.name;
    result.start = positionOf(first);
    result.end = positionOf(last);

    const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
    const GeographicLib::GeodesicLine line =
        geodesic.InverseLine(first.place.latitude, first.place.longitude, last.place.latitude, last.place.longitude);
    const bool vertical = isVertical(leg.kind);
    const double length = vertical ? 0.0 : line.Distance();
    result.lengthMetres = length;

    // The ends exactly at the stops.
    const std::vector<RasterPosition> ends = terrain.rasterPositions({first.place.longitude, last.place.longitude},
                                                                     {first.place.latitude, last.place.latitude});
    std::vector<LegSample>& samples = workspace.samples;
    if (length > 0.0) {
        samplesAlong(line, length, ends[0], ends[1], terrain, result.cappedSpacingMetres, samples);
    } else {
        samples.assign(1, LegSample{0.0, ends[0]});
    }
    std::vector<TerrainSample>& heights = workspace.heights;
    heights.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) heights[i] = terrain.sampleAt(samples[i].raster);

    // Straight up: the take-off and the landing where they meet the air, the others at their foot.
    const double top = std::max(first.place.altitude, last.place.altitude);
    const double foot = std::min(first.place.altitude, last.place.altitude);
    const double verticalHeight = leg.kind == FlightLegKind::TakeOff || leg.kind == FlightLegKind::Landing ? top : foot;
    const auto flownAt = [&](double distance) {
        if (vertical) return verticalHeight;
        // A level leg is flown at its height exactly, not at a rounding error of it.
        if (first.place.altitude == last.place.altitude) return first.place.altitude;
        const double f = length > 0.0 ? distance / length : 0.0;
        // Exact at both ends: a route point's clearance is the same on either leg it ends.
        return (1.0 - f) * first.place.altitude + f * last.place.altitude;
    };

    if (length > 0.0) {
        retakeNearLeast(
            line, length, terrain, [&](double along, double ground) { return flownAt(along) - ground; }, samples,
            heights);
    }

    // A glide down to the ground cannot keep the minimum to its end: lower down it needs only
    // part of its height above the touchdown point, so that ground rising gently away from the
    // runway lets it through while a hill in the approach does not.
    const bool glide = leg.kind == FlightLegKind::LandingApproach && last.place.altitude < first.place.altitude;
    result.samples = samples.size();
    std::size_t least = samples.size();
    std::optional<double> highest;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const TerrainSample& ground = heights[i];
        if (ground.status != TerrainSample::Status::Ok) {
            if (result.uncoveredSamples == 0) result.firstUncoveredAtMetres = samples[i].along;
            ++result.uncoveredSamples;
            if (ground.status == TerrainSample::Status::Outside) result.outsideTerrain = true;
            if (ground.status == TerrainSample::Status::NoData) result.onNoData = true;
            // Each sample stands for half the way to its neighbours.
            if (i > 0) result.uncoveredMetres += (samples[i].along - samples[i - 1].along) / 2.0;
            if (i + 1 < samples.size()) result.uncoveredMetres += (samples[i + 1].along - samples[i].along) / 2.0;
            continue;
        }
        const double clearance = flownAt(samples[i].along) - ground.height;
        if (glide) {
            const double needed =
                std::min(minimum, kGlideClearanceShare * (flownAt(samples[i].along) - last.place.altitude));
            if (!result.leastGlideMargin || clearance - needed < *result.leastGlideMargin) {
                result.leastGlideMargin = clearance - needed;
                result.glideMarginAtMetres = samples[i].along;
            }
        }
        if (!result.leastClearance || clearance < *result.leastClearance) {
            result.leastClearance = clearance;
            least = i;
        }
        highest = std::max(highest.value_or(ground.height), ground.height);
    }
    result.highestTerrain = highest.value_or(0.0);
    measureHoles(samples, heights, result);
    if (result.leastClearance) {
        const double distance = samples[least].along;
        double latitude = first.place.latitude;
        double longitude = first.place.longitude;
        if (distance >= length && length > 0.0) {
            latitude = last.place.latitude;
            longitude = last.place.longitude;
        } else if (distance > 0.0) {
            line.Position(distance, latitude, longitude);
        }
        result.leastAtMetres = distance;
        result.leastAt = GeoPosition{longitude, latitude, flownAt(distance)};
        result.terrainAtLeast = heights[least].height;
    }
    return result;
}

}  // namespace

std::vector<MeasuredLeg> measureFlight(const FlightPath& path, const TerrainModel& terrain, double minClearanceMetres) {
    int routePoints = 0;
    for (const FlightStop& stop : path.stops) routePoints = std::max(routePoints, stop.routePoint + 1);
    thread_local LegWorkspace workspace;
    std::vector<MeasuredLeg> legs;
    legs.reserve(path.legs.size());
    for (const FlightLeg& leg : path.legs) {
        legs.push_back(measureLeg(path, leg, terrain, routePoints, minClearanceMetres, workspace));
        workspace.trim();
    }
    return legs;
}

}  // namespace firepoint::tools
