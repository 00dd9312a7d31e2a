#pragma once

#include <vector>

#include "vek/qor/Coordinate.h"
#include "vek/qor/Export.h"
#include "vek/qor/GeometryType.h"

namespace vek::qor::msn {

/// A shape: its type and its vertices in the host's grid coordinates.
class VEK_MSN_API Geometry {
public:
    explicit Geometry(GeometryType type = GeometryType::Unknown);
    Geometry(GeometryType type, std::vector<Coordinate> vertices);

    VEK_IN_PLACE GeometryType type() const noexcept { return type_; }
    VEK_IN_PLACE const std::vector<Coordinate>& vertices() const noexcept { return vertices_; }
    VEK_IN_PLACE std::vector<Coordinate>& vertices() noexcept { return vertices_; }

    /// Same type and the same vertices, compared value by value (so NaN equals nothing).
    bool operator==(const Geometry& other) const;
    VEK_IN_PLACE bool operator!=(const Geometry& other) const { return !operator==(other); }

private:
    GeometryType type_;
    std::vector<Coordinate> vertices_;
};

}  // namespace vek::qor::msn
