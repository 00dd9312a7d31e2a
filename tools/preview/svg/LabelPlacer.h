#pragma once

#include <string>
#include <vector>

#include "preview/svg/Pixel.h"

namespace firepoint::tools::svg {

/// A rectangle on the page (pixels), y growing down the page.
struct Box {
    double left;
    double top;
    double right;
    double bottom;

    bool overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool holds(const Box& other) const {
        return other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
    }
};

/// The box a text of `lines` at `size` (pixels) takes with its top left corner at `topLeft`.
/// Widths are estimated from the number of characters at a generous average advance, wider
/// than the sans-serif faces the page names average, so that a label's box holds its text.
Box textBox(Pixel topLeft, const std::vector<std::string>& lines, int size, bool bold);

/// Where a text's lines go: its box and the baseline of each line, left-aligned.
struct PlacedText {
    Box box;
    std::vector<Pixel> baselines;
};

/// Sets labels one after the other where they overlap neither the labels set before, nor the
/// markers and lines they are told to avoid, and stay inside `bounds`; where no such place is
/// near its point, a label goes where it overlaps least. Labels set earlier are never moved, so
/// the most important go first.
class LabelPlacer {
public:
    explicit LabelPlacer(Box bounds);

    /// A place a label must not cover: a marker, a mark, another text.
    void avoid(const Box& box);
    /// A line a label should not lie across.
    void avoidLine(Pixel a, Pixel b);

    /// The place of a label of `lines` beside `anchor`, `gap` pixels from it at least, the
    /// direction `preferred` (a unit vector, or zero for none) tried first; the label's box is
    /// avoided from now on.
    PlacedText place(Pixel anchor, const std::vector<std::string>& lines, int size, bool bold, Pixel preferred,
                     double gap);

private:
    double cost(const Box& box) const;

    struct Segment {
        Pixel a;
        Pixel b;
    };
    Box bounds_;
    std::vector<Box> taken_;
    std::vector<Segment> lines_;
};

/// Whether the segment from `a` to `b` passes through `box`.
bool crosses(const Box& box, Pixel a, Pixel b);

}  // namespace firepoint::tools::svg
