#pragma once

#include "vek/qor/msn/Mission.h"
#include "vek/qor/msn/Route.h"

namespace vek::qor::msn {

/// A mission as planned: the mission and the route its planner produced.
class VEK_MSN_API Plan : public Mission {
public:
    explicit Plan(const CPLString& name = CPLString(), const Player& performer = Player(),
                  const Player& commander = Player(), const Entity& origination = Entity(),
                  const Entity& destination = Entity(), const CPLString& plannerName = CPLString());

    /// The planned route; empty until a planner has planned it.
    Route route() const;
    void setRoute(std::vector<Waypoint> waypoints);

    /// How the route is to be flown, as its planner marks it (so spelled by the host).
    VEK_IN_PLACE qnt::Property& assitantRouteType() { return attribute("assitantRouteType"); }
    VEK_IN_PLACE qnt::Property assitantRouteType() const {
        return attributeValue("assitantRouteType");
    }

private:
    static constexpr std::size_t kRoutePart = kPartCount;
};

}  // namespace vek::qor::msn
