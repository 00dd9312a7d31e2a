/*
 * Holds a typed list of vertices and compares two such lists exactly, in order.
 */
#include "vek/qor/msn/Geometry.h"

#include <utility>

namespace vek::qor::msn {

Geometry::Geometry(GeometryType type) : type_(type) {}

Geometry::Geometry(GeometryType type, std::vector<Coordinate> vertices)
        : type_(type), vertices_(std::move(vertices)) {}

bool Geometry::operator==(const Geometry& other) const {
    if (type_ != other.type_ || vertices_.size() != other.vertices_.size()) return false;
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        const Coordinate& a = vertices_[i];
        const Coordinate& b = other.vertices_[i];
        // There is no tolerance, and a NaN in any ordinate makes a geometry unequal even to its
        // own copy.
        if (!(a.x == b.x && a.y == b.y && a.z == b.z && a.m == b.m)) return false;
    }
    return true;
}

}  // namespace vek::qor::msn
