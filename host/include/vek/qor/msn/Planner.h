#pragma once

#include <cpl_string.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "vek/qor/Coordinate.h"
#include "vek/qor/Export.h"
#include "vek/qor/msn/Geometry.h"
#include "vek/qor/msn/Plan.h"
#include "vek/qor/msn/PlannerState.h"
#include "vek/qor/msn/Route.h"
#include "vek/qor/msn/Target.h"
#include "vek/qor/msn/Waypoint.h"

namespace vek::qor::msn {

/// The host's progress callback: fraction done, message, user pointer; as GDAL's.
using ProgressCallback = std::function<int(double, const char*, void*)>;

/// The base of planners. A planner plans into the plan installed with `setResult`; planner
/// drivers replace `planNormalRoute` (and may replace `replan`).
class VEK_MSN_API Planner {
public:
    /// Set by the host; copied with the planner and never released by it.
    void* context;
    /// Shared by copies of a planner.
    std::shared_ptr<PlannerState> state;

    /// A planner with a fresh state and no plan.
    Planner();

    VEK_IN_PLACE Planner(const Planner& other) : context(other.context), state(other.state) {}

    VEK_IN_PLACE Planner& operator=(const Planner& other) {
        context = other.context;
        // Take the other's state before letting go of our own: self-assignment stays safe.
        std::shared_ptr<PlannerState> taken(other.state);
        state.swap(taken);
        return *this;
    }

    VEK_IN_PLACE virtual ~Planner() {}

    /// A copy of the installed plan. Throws `std::logic_error` when none is installed.
    virtual Plan result() const;
    /// The installed plan itself. Throws `std::logic_error` when none is installed.
    virtual Plan& result();
    /// Installs `plan` to be planned into. The planner keeps the plan's address, not a copy:
    /// the plan must outlive the planning and must not be an object defined const.
    virtual void setResult(const Plan& plan);
    /// Plans the route for `target` with `planNormalRoute` and makes it the installed plan's
    /// route. With `followTerrain` the route would then be fitted to the terrain, which this
    /// host does not provide (`std::logic_error`).
    virtual Planner& replan(Target& target, bool followTerrain, ProgressCallback callback);

    // Terrain and line following, entry switching: not provided by this host; each throws
    // `std::logic_error` saying so.
    virtual Route doFollowTerrain(const Route& route, double clearance, int, int, double);
    virtual Route doRotorFollowTerrain(const Route& route, double clearance, int, int, double);
    virtual Route doFollowLine(const Route& route, double offset, int, int, double);
    virtual Route doRotorFollowLine(const Route& route, double offset, int, int, double);
    virtual Route doMonitoringFollowTerrain(const Route& route, double clearance, int, int, double);
    virtual void switchEnterPointByIndex(int index);

    /// Writes the installed plan's route to `path` as RFC 7946 GeoJSON: one point feature per
    /// waypoint (longitude, latitude, height) with its name and properties. Throws
    /// `std::runtime_error` when the file cannot be written.
    virtual void saveRouteJSONFile(const CPLString& path);

protected:
    /// The route for `target`; the base planner has none to offer (`std::logic_error`).
    virtual std::vector<Waypoint> planNormalRoute(Target& target, ProgressCallback callback);
    virtual std::vector<Waypoint> planFeederRoute(const std::pair<Coordinate, Coordinate>& from,
                                                  const std::pair<Coordinate, Coordinate>& to);
    virtual std::vector<Waypoint> planCornerRoute(const std::pair<Coordinate, Coordinate>& from,
                                                  const std::pair<Coordinate, Coordinate>& to,
                                                  bool clockwise, double radius);
    virtual std::vector<Waypoint> planFollowRoute(const Geometry& path, double offset, int, int,
                                                  bool, bool);
};

}  // namespace vek::qor::msn
