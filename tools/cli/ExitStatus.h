#pragma once

namespace firepoint::tools {

/// The program's name, as its messages begin.
constexpr char kProgramName[] = "firepoint-plan";

/// Exit statuses: every route planned and written; the planner returned no route (with a fire
/// list: some fires were not planned, the others are written); usage, module, mission-file,
/// fire-list, terrain or output errors.
constexpr int kExitPlanned = 0;
constexpr int kExitNotPlanned = 1;
constexpr int kExitError = 2;

}  // namespace firepoint::tools
