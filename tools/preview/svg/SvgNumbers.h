#pragma once

#include <string>

namespace firepoint::tools::svg {

/// `value` rounded to `decimals` digits after the point.
std::string fixedDecimals(double value, int decimals);

/// A distance (metres) as a person reads it: "850 m", "4.51 km", "312 km".
std::string distanceText(double metres);

}  // namespace firepoint::tools::svg
