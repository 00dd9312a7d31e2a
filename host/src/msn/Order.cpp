/*
 * Builds a mission of kind Order; Mission's constructor stores the arguments, so nothing is kept
 * separately here.
 */
#include "vek/qor/msn/Order.h"

namespace vek::qor::msn {

Order::Order(const CPLString& name, const Player& performer, const Player& commander,
             const Entity& origination, const Entity& destination, const CPLString& plannerName)
        : Mission(Kind::Order, name, performer, commander, origination, destination, plannerName) {}

}  // namespace vek::qor::msn
