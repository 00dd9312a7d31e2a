/*
 * Builds a mission of kind Project; Mission's constructor stores the arguments as parts and a
 * property, so nothing is added here.
 */
#include "vek/qor/msn/Project.h"

namespace vek::qor::msn {

Project::Project(const CPLString& name, const Player& performer, const Player& commander,
                 const Entity& origination, const Entity& destination, const CPLString& plannerName)
        : Mission(Kind::Project, name, performer, commander, origination, destination,
                  plannerName) {}

}  // namespace vek::qor::msn
