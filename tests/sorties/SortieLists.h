#pragma once

#include <string>
#include <vector>

#include "sorties/SortieCosts.h"

namespace firepoint::tools::testing {

/// How the fires of a list lie around the base.
enum class ListShape {
    Uniform,         ///< over a square of 40 km around the base
    Clustered,       ///< in 20 clusters of about 1 km over that square
    Line,            ///< along a front of 40 km passing 5 km from the base
    FarFromBase,     ///< over a square of 10 km whose centre lies 25 km from the base
    SomeUnreachable  ///< over a square of 70 km: the corners beyond any battery
};

/// A list of fires to group, with its battery.
struct SortieList {
    std::string what;  ///< its shape, size, battery and seed
    SortieCosts costs;
    double limitSeconds;
};

/// `fires` fires of `shape` (the distances 0.4 times as long for the short battery) at 15 m/s, timed on a plane (the legs computed when asked, not
/// tabled, and the places given, as the program's costs are): a multirotor's short battery
/// (40 min less a 20 % reserve, 120 s at each fire) or a quadplane's long one (3 h less 20 %,
/// 180 s at each fire).
SortieList sortieList(ListShape shape, int fires, bool longEndurance, unsigned seed);

/// Every shape with both batteries.
struct ListKind {
    ListShape shape;
    bool longEndurance;
};
std::vector<ListKind> everyListKind();

}  // namespace firepoint::tools::testing
