#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/text/AttributeValue.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools {

/// Route lines waiting for the end of a file whose format wants every point before any line
/// (KML's folders, GPX's order). They wait in an anonymous temporary file, not in memory, so
/// that a long list of routes does not grow the process; the file goes with the object.
class HeldLines {
public:
    struct Line {
        std::vector<GeoPosition> places;
        /// The line's value of every field of its layer, in order.
        std::vector<text::AttributeValue> values;
    };

    HeldLines() = default;
    HeldLines(const HeldLines&) = delete;
    HeldLines& operator=(const HeldLines&) = delete;
    ~HeldLines();

    /// Throws `std::runtime_error` when the temporary file cannot take the line.
    void hold(const Line& line);
    /// Hands every held line to `take` in the order held, then holds none. Throws
    /// `std::runtime_error` when the temporary file cannot be read back.
    void release(const std::function<void(const Line&)>& take);

private:
    std::FILE* file_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace firepoint::tools
