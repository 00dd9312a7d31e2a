#include "preview/svg/LabelPlacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace firepoint::tools::svg {
namespace {

// DejaVu Sans, the page's first face, advances 0.55 to 0.64 em for most letters and digits;
// the estimate takes more so that a label in another face still fits its box.
constexpr double kRegularAdvanceEm = 0.62;
constexpr double kBoldAdvanceEm = 0.69;
constexpr double kLineHeightEm = 1.2;
constexpr double kBaselineEm = 0.9;
// The white halo round every text (SvgCanvas) and a little air.
constexpr double kHaloPixels = 2.0;

std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Costs of a candidate place: any overlap with a label or a mark outweighs everything else; a
// line crossed (readable through the text's halo) weighs less than a label set so far from its
// point that it is read as another's.
constexpr double kOverlapCost = 1000.0;
constexpr double kLineCost = 15.0;
constexpr double kDirectionCost = 10.0;
constexpr double kDistanceCost = 0.6;

}  // namespace

Box textBox(Pixel topLeft, const std::vector<std::string>& lines, int size, bool bold) {
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, characters(line));
    const double width = static_cast<double>(longest) * size * (bold ? kBoldAdvanceEm : kRegularAdvanceEm);
    const double height = static_cast<double>(lines.size()) * size * kLineHeightEm;
    return Box{topLeft.x - kHaloPixels, topLeft.y - kHaloPixels, topLeft.x + width + kHaloPixels,
               topLeft.y + height + kHaloPixels};
}

bool crosses(const Box& box, Pixel a, Pixel b) {
    // Liang-Barsky: clip the segment's parameter range to each side's half-plane.
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    return true;
}

LabelPlacer::LabelPlacer(Box bounds) : bounds_(bounds) {}

void LabelPlacer::avoid(const Box& box) {
    taken_.push_back(box);
}

void LabelPlacer::avoidLine(Pixel a, Pixel b) {
    lines_.push_back(Segment{a, b});
}

double LabelPlacer::cost(const Box& box) const {
    double total = 0.0;
    for (const Box& taken : taken_) {
        if (!box.overlaps(taken)) continue;
        const double area = (std::min(box.right, taken.right) - std::max(box.left, taken.left)) *
                            (std::min(box.bottom, taken.bottom) - std::max(box.top, taken.top));
        total += kOverlapCost + area;
    }
    for (const Segment& line : lines_) {
        if (crosses(box, line.a, line.b)) total += kLineCost;
    }
    return total;
}

PlacedText LabelPlacer::place(Pixel anchor, const std::vector<std::string>& lines, int size, bool bold, Pixel preferred,
                              double gap) {
    const Box unplaced = textBox(Pixel{0.0, 0.0}, lines, size, bold);
    const double width = unplaced.right - unplaced.left;
    const double height = unplaced.bottom - unplaced.top;
    constexpr int kDirections = 16;
    constexpr double kStepsOut[] = {0.0, 10.0, 24.0, 44.0, 70.0, 100.0};
    constexpr double kPi = 3.14159265358979323846;

    Box best{};
    double bestCost = std::numeric_limits<double>::infinity();
    bool found = false;
    for (const double out : kStepsOut) {
        for (int k = 0; k < kDirections; ++k) {
            const double angle = 2.0 * kPi * k / kDirections;
            const Pixel d{std::cos(angle), std::sin(angle)};
            const Pixel attach{anchor.x + d.x * (gap + out), anchor.y + d.y * (gap + out)};
            const double left = attach.x - width * (1.0 - d.x) / 2.0;
            const double top = attach.y - height * (1.0 - d.y) / 2.0;
            const Box box{left, top, left + width, top + height};
            if (!bounds_.holds(box)) continue;
            const double turn = 1.0 - (d.x * preferred.x + d.y * preferred.y);
            const double total = cost(box) + kDirectionCost * turn + kDistanceCost * out;
            if (total < bestCost) {
                bestCost = total;
                best = box;
                found = true;
            }
        }
    }
    if (!found) {
        // Larger than any free place near its point: inside the bounds, as near it as they allow.
        const double left = std::clamp(anchor.x + gap, bounds_.left, std::max(bounds_.left, bounds_.right - width));
        const double top =
            std::clamp(anchor.y - height / 2, bounds_.top, std::max(bounds_.top, bounds_.bottom - height));
        best = Box{left, top, left + width, top + height};
    }
    taken_.push_back(best);

    PlacedText placed{best, {}};
    const double lineHeight = size * kLineHeightEm;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        placed.baselines.push_back(
            Pixel{best.left + kHaloPixels,
                  best.top + kHaloPixels + static_cast<double>(i) * lineHeight + size * kBaselineEm});
    }
    return placed;
}

}  // namespace firepoint::tools::svg
