#pragma once

#include <cstddef>
#include <vector>

#include "vek/qor/msn/Entity.h"
#include "vek/qor/msn/Waypoint.h"

namespace vek::qor::msn {

/// The ordered waypoints a vehicle flies.
class VEK_MSN_API Route : public Entity {
public:
    explicit Route(const CPLString& name = CPLString());
    explicit Route(std::vector<Waypoint> waypoints);

    VEK_IN_PLACE std::size_t size() const noexcept { return parts().size(); }
    VEK_IN_PLACE bool empty() const noexcept { return parts().empty(); }
    /// A copy of the point at `index`; throws `std::out_of_range` past the end.
    Waypoint waypoint(std::size_t index) const;
    std::vector<Waypoint> waypoints() const;
    /// Makes `waypoints` the route, in their order.
    void setWaypoints(std::vector<Waypoint> waypoints);
};

}  // namespace vek::qor::msn
