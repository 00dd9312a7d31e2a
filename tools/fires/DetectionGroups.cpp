#include "fires/DetectionGroups.h"

#include <lemon/maps.h>
#include <lemon/unionfind.h>
#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "fires/SharedWork.h"

namespace firepoint::tools {
namespace {

// A geodesic is never shorter than the chord between its ends, and for chords up to
// kMaxMergeMetres at most 1.1e-5 longer (c^2 / 24 rho^2, with rho >= b^2/a = 6 335 439 m, the
// least radius of curvature of WGS 84). So a chord below (1 - kChordMargin) of the distance is a
// link without a geodesic, and one at or beyond the distance is none.
constexpr double kChordMargin = 1e-4;
// Cells handed to a thread at a time: enough to keep the counter cold, few enough to share a
// clumped list evenly.
constexpr std::size_t kCellsPerTake = 256;

struct Cartesian {
    double x, y, z;
};

struct Cell {
    std::int64_t cx, cy, cz;
    std::uint32_t begin, end;  // into the detections sorted by cell
    // The box its detections span, which two cells' boxes give bounds of every distance between
    // them by: two clumps just beyond the distance are told apart without a pair of them.
    Cartesian low, high;
};

// The least and the greatest squared distance between a point of one box and one of the other.
std::pair<double, double> squaredDistanceBounds(const Cell& a, const Cell& b) {
    double least = 0.0, most = 0.0;
    const auto axis = [&](double aLow, double aHigh, double bLow, double bHigh) {
        const double gap = std::max({0.0, bLow - aHigh, aLow - bHigh});
        const double span = std::max(aHigh - bLow, bHigh - aLow);
        least += gap * gap;
        most += span * span;
    };
    axis(a.low.x, a.high.x, b.low.x, b.high.x);
    axis(a.low.y, a.high.y, b.low.y, b.high.y);
    axis(a.low.z, a.high.z, b.low.z, b.high.z);
    return {least, most};
}

// The cells of one x and y index, as a range of the cells, which are sorted by x, y, z.
struct Column {
    std::int64_t cx, cy;
    std::uint32_t first, last;
};

bool before(const Column& column, std::int64_t cx, std::int64_t cy) {
    return column.cx < cx || (column.cx == cx && column.cy < cy);
}

// A detection by its cell, ordered by x, y, z index and then by the detection.
struct Keyed {
    std::int64_t cx, cy, cz;
    std::uint32_t detection;
    bool operator<(const Keyed& other) const noexcept {
        if (cx != other.cx) return cx < other.cx;
        if (cy != other.cy) return cy < other.cy;
        if (cz != other.cz) return cz < other.cz;
        return detection < other.detection;
    }
};

// Pieces sorted on their own threads, then merged pairwise, also on threads.
void sortOnThreads(std::vector<Keyed>& keyed, unsigned threads) {
    const std::size_t pieces = std::min<std::size_t>(threads, std::max<std::size_t>(keyed.size() / 65536, 1));
    std::vector<std::size_t> bounds;
    for (std::size_t p = 0; p <= pieces; ++p) bounds.push_back(keyed.size() * p / pieces);
    const auto at = [&](std::size_t index) { return keyed.begin() + static_cast<std::ptrdiff_t>(index); };
    std::vector<std::thread> pool;
    for (std::size_t p = 0; p < pieces; ++p) pool.emplace_back([&, p] { std::sort(at(bounds[p]), at(bounds[p + 1])); });
    for (std::thread& thread : pool) thread.join();
    for (std::size_t width = 1; width < pieces; width *= 2) {
        pool.clear();
        for (std::size_t p = 0; p + width < pieces; p += 2 * width) {
            const std::size_t first = bounds[p], middle = bounds[p + width],
                              last = bounds[std::min(pieces, p + 2 * width)];
            pool.emplace_back([&, first, middle, last] { std::inplace_merge(at(first), at(middle), at(last)); });
        }
        for (std::thread& thread : pool) thread.join();
    }
}

class CellGrid {
public:
    CellGrid(const std::vector<DetectionPlace>& places, double metres, unsigned threads)
            : places_(places), metres_(metres), side_(metres / 2.0) {
        const GeographicLib::Geocentric& earth = GeographicLib::Geocentric::WGS84();
        points_.resize(places.size());
        std::vector<Keyed> keyed(places.size());
        shareWork(places.size(), 4096, threads, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                Cartesian& p = points_[i];
                earth.Forward(places[i].latitude, places[i].longitude, 0.0, p.x, p.y, p.z);
                keyed[i] = {static_cast<std::int64_t>(std::floor(p.x / side_)),
                            static_cast<std::int64_t>(std::floor(p.y / side_)),
                            static_cast<std::int64_t>(std::floor(p.z / side_)), static_cast<std::uint32_t>(i)};
            }
        });
        sortOnThreads(keyed, threads);
        order_.resize(places.size());
        for (std::uint32_t at = 0; at < keyed.size(); ++at) {
            const Keyed& key = keyed[at];
            order_[at] = key.detection;
            if (cells_.empty() || cells_.back().cx != key.cx || cells_.back().cy != key.cy ||
                cells_.back().cz != key.cz) {
                const Cartesian& p = points_[key.detection];
                cells_.push_back({key.cx, key.cy, key.cz, at, at, p, p});
            }
            Cell& cell = cells_.back();
            cell.end = at + 1;
            const Cartesian& p = points_[key.detection];
            cell.low = {std::min(cell.low.x, p.x), std::min(cell.low.y, p.y), std::min(cell.low.z, p.z)};
            cell.high = {std::max(cell.high.x, p.x), std::max(cell.high.y, p.y), std::max(cell.high.z, p.z)};
        }
        for (std::uint32_t c = 0; c < cells_.size(); ++c) {
            if (columns_.empty() || columns_.back().cx != cells_[c].cx || columns_.back().cy != cells_[c].cy) {
                columns_.push_back({cells_[c].cx, cells_[c].cy, c, c});
            }
            columns_.back().last = c + 1;
        }
    }

    std::size_t cells() const noexcept { return cells_.size(); }

    // Where each of the five neighbouring strips of columns (x index -2 to +2) was last looked
    // up: a thread takes its cells in order, so the next look-up is a short gallop further on.
    struct Cursors {
        std::size_t at[5] = {0, 0, 0, 0, 0};
    };

    // Pairs of cells (the first the lesser) that hold two detections closer than the distance.
    // Two cells more than two steps apart along an axis are at least one distance apart.
    void linksFrom(std::uint32_t c, Cursors& cursors,
                   std::vector<std::pair<std::uint32_t, std::uint32_t>>& links) const {
        const Cell& cell = cells_[c];
        for (std::int64_t dx = -2; dx <= 2; ++dx) {
            std::size_t& at = cursors.at[dx + 2];
            at = firstColumnFrom(at, cell.cx + dx, cell.cy - 2);
            for (std::size_t k = at;
                 k < columns_.size() && columns_[k].cx == cell.cx + dx && columns_[k].cy <= cell.cy + 2; ++k) {
                for (std::uint32_t other = std::max(columns_[k].first, c + 1); other < columns_[k].last; ++other) {
                    const std::int64_t dz = cells_[other].cz - cell.cz;
                    if (dz > 2) break;
                    if (dz >= -2 && linked(cell, cells_[other])) links.emplace_back(c, other);
                }
            }
        }
    }

    // The detections of every group of linked cells.
    std::vector<std::vector<std::size_t>> groups(
        const std::vector<std::pair<std::uint32_t, std::uint32_t>>& links) const {
        lemon::RangeMap<int> index(static_cast<int>(cells_.size()));
        lemon::UnionFind<lemon::RangeMap<int>> cellGroups(index);
        for (std::uint32_t c = 0; c < cells_.size(); ++c) cellGroups.insert(static_cast<int>(c));
        for (const auto& [a, b] : links) cellGroups.join(static_cast<int>(a), static_cast<int>(b));
        std::vector<std::uint32_t> groupOf(order_.size());
        for (std::uint32_t c = 0; c < cells_.size(); ++c) {
            const std::uint32_t root = static_cast<std::uint32_t>(cellGroups.find(static_cast<int>(c)));
            for (std::uint32_t at = cells_[c].begin; at < cells_[c].end; ++at) groupOf[order_[at]] = root;
        }
        // A group's place is where its first detection comes.
        std::vector<std::vector<std::size_t>> result;
        std::vector<std::uint32_t> slot(cells_.size(), UINT32_MAX);
        for (std::uint32_t i = 0; i < order_.size(); ++i) {
            std::uint32_t& s = slot[groupOf[i]];
            if (s == UINT32_MAX) {
                s = static_cast<std::uint32_t>(result.size());
                result.emplace_back();
            }
            result[s].push_back(i);
        }
        return result;
    }

private:
    // The first column at or after (cx, cy), searched from `from` on when it lies before, else
    // from the start.
    std::size_t firstColumnFrom(std::size_t from, std::int64_t cx, std::int64_t cy) const {
        if (from >= columns_.size() || !before(columns_[from], cx, cy)) {
            if (from == 0 || before(columns_[from - 1], cx, cy)) return from;
            from = 0;
        }
        std::size_t step = 1;
        std::size_t low = from;
        while (low + step < columns_.size() && before(columns_[low + step], cx, cy)) {
            low += step;
            step *= 2;
        }
        const auto first = std::partition_point(
            columns_.begin() + static_cast<std::ptrdiff_t>(low),
            columns_.begin() + static_cast<std::ptrdiff_t>(std::min(columns_.size(), low + step + 1)),
            [&](const Column& column) { return before(column, cx, cy); });
        return static_cast<std::size_t>(first - columns_.begin());
    }

    // Every two detections of one cell are within the distance: its widest chord is sqrt(3)/2 of
    // it, and the geodesic not 0.01 % longer. So a cell is linked whole, and two cells are linked
    // by any pair of their detections.
    bool linked(const Cell& a, const Cell& b) const {
        const double within = metres_ * metres_;
        const double surely = metres_ * (1.0 - kChordMargin) * metres_ * (1.0 - kChordMargin);
        const auto [least, most] = squaredDistanceBounds(a, b);
        if (least >= within) return false;
        if (most < surely) return true;
        for (std::uint32_t i = a.begin; i < a.end; ++i) {
            const Cartesian& p = points_[order_[i]];
            for (std::uint32_t j = b.begin; j < b.end; ++j) {
                const Cartesian& q = points_[order_[j]];
                const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                const double chord = dx * dx + dy * dy + dz * dz;
                if (chord >= within) continue;
                if (chord < surely || geodesic(order_[i], order_[j]) < metres_) return true;
            }
        }
        return false;
    }

    double geodesic(std::uint32_t i, std::uint32_t j) const {
        double distance = 0.0;
        GeographicLib::Geodesic::WGS84().Inverse(places_[i].latitude, places_[i].longitude, places_[j].latitude,
                                                 places_[j].longitude, distance);
        return distance;
    }

    const std::vector<DetectionPlace>& places_;
    const double metres_;
    const double side_;
    std::vector<Cartesian> points_;
    std::vector<std::uint32_t> order_;
    std::vector<Cell> cells_;
    std::vector<Column> columns_;
};

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::vector<std::vector<std::size_t>> groupDetections(const std::vector<DetectionPlace>& places, double metres,
                                                      unsigned threads) {
    if (!(metres > 0.0 && metres <= kMaxMergeMetres)) {
        throw std::invalid_argument("a merging distance of " + numberText(metres) + " m is outside (0, " +
                                    numberText(kMaxMergeMetres) + "]");
    }
    if (places.size() >= UINT32_MAX) throw std::invalid_argument("more detections than can be merged at once");
    for (const DetectionPlace& place : places) {
        if (!(std::abs(place.latitude) <= 90.0 && std::abs(place.longitude) <= 180.0)) {
            throw std::invalid_argument("a detection at latitude " + numberText(place.latitude) + ", longitude " +
                                        numberText(place.longitude) + " is off the globe");
        }
    }
    threads = std::max(threads, 1u);
    const CellGrid grid(places, metres, threads);
    std::mutex gather;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links;
    shareWork(grid.cells(), kCellsPerTake, threads, [&](std::size_t begin, std::size_t end) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> mine;
        CellGrid::Cursors cursors;
        for (std::size_t c = begin; c < end; ++c) grid.linksFrom(static_cast<std::uint32_t>(c), cursors, mine);
        if (mine.empty()) return;
        const std::lock_guard<std::mutex> lock(gather);
        links.insert(links.end(), mine.begin(), mine.end());
    });
    return grid.groups(links);
}

}  // namespace firepoint::tools
