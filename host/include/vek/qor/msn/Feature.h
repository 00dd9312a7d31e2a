#pragma once

#include <cpl_string.h>

#include <map>

#include "vek/qor/Export.h"
#include "vek/qor/msn/Geometry.h"
#include "vek/qor/qnt/Property.h"

namespace vek::qor::msn {

/// A shape with attributes, as a vector layer holds it.
class VEK_MSN_API Feature {
public:
    explicit Feature(Geometry geometry = Geometry(),
                     std::map<CPLString, qnt::Property> attributes = {});

    VEK_IN_PLACE Geometry& geometry() noexcept { return geometry_; }
    VEK_IN_PLACE Geometry geometry() const { return geometry_; }
    VEK_IN_PLACE std::map<CPLString, qnt::Property>& attributes() noexcept { return attributes_; }
    VEK_IN_PLACE std::map<CPLString, qnt::Property> attributes() const { return attributes_; }

    /// Equal geometries and the same attribute keys with equal values.
    bool operator==(const Feature& other) const;
    VEK_IN_PLACE bool operator!=(const Feature& other) const { return !operator==(other); }

private:
    Geometry geometry_;
    std::map<CPLString, qnt::Property> attributes_;
};

}  // namespace vek::qor::msn
