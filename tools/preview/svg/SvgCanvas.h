#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "preview/svg/Pixel.h"
#include "preview/svg/PreviewStyle.h"

namespace firepoint::tools::svg {

/// An SVG document written element by element, in drawing order. Places on the page are
/// written to a tenth of a pixel; texts are escaped for XML.
class SvgCanvas {
public:
    /// Opens a page `width` × `height` (pixels) titled `title`.
    SvgCanvas(double width, double height, const std::string& title);

    /// Fills the whole page with `colour`.
    void fillPage(const char* colour);

    /// A rectangle on whole pixels, its top left corner at (`left`, `top`).
    void box(double left, double top, double width, double height, const char* fill, const char* stroke);

    /// A filled square of `side` (pixels) around `centre`.
    void square(Pixel centre, double side, const char* fill);

    void line(Pixel a, Pixel b, const Stroke& stroke);

    /// A closed shape through `points`, filled.
    void polygon(const std::vector<Pixel>& points, const char* fill, const char* stroke);

    /// An open line through `points` in order.
    void polyline(const std::vector<Pixel>& points, const Stroke& stroke);

    /// A filled triangle pointing along `direction` (a unit vector), centred on `at`: `length`
    /// (pixels) from base to tip, its base `breadth` times as long.
    void arrowHead(Pixel at, Pixel direction, const char* colour, double length, double breadth = 0.55);

    void circle(Pixel at, double radius, const char* fill, const char* stroke, double width = 1.5,
                const char* dash = nullptr);

    /// `content` with its baseline at `at`, aligned by `anchor` ("start", "middle" or "end").
    void text(Pixel at, const std::string& content, const char* anchor = "start", int size = 13,
              const char* colour = kInkColour, const char* weight = "normal");

    /// Elements drawn until `closeGroup` form the group `id`.
    void openGroup(const char* id);
    void closeGroup();

    /// Closes the page and returns the document.
    std::string finish();

private:
    std::ostringstream out_;
};

}  // namespace firepoint::tools::svg
