#pragma once

namespace vek::qor::msn {

/// The name under which the fire-point planner is registered, and its display text.
constexpr char kFirepointDriverName[] = "Firepoint";
constexpr char kFirepointDriverDescription[] = "Firepoint Planner";

/// The module's registration function, as the host looks it up.
constexpr char kFirepointRegisterSymbol[] = "Register_Firepoint";

/// The route type the planner marks its plans with.
constexpr char kDirectFixedAltRouteType[] = "DirectFixedAlt";

}  // namespace vek::qor::msn
