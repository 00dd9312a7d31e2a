#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace firepoint::tools {

/// Where a sortie starts and ends, in place of a fire's index.
constexpr int kBase = -1;

/// The fires of one flight in the order they are flown, by index; the base is implied at both
/// ends.
using Sortie = std::vector<int>;

/// Where a fire lies on a plane around the base (metres east and north of it): what tells the
/// search which fires are near each other and which lie in one direction from the base. Not a
/// flight time: the times are the costs' own.
struct FirePlace {
    double east = 0.0;
    double north = 0.0;
};

/// The flight times (seconds) that fires are grouped and ordered on. A sortie flies
/// base -> fire -> ... -> fire -> base; its time is the sum of its legs and of its fires' work.
/// The times need not be symmetric: the flight from one fire's closing point to the next fire's
/// first point is not the flight back.
struct SortieCosts {
    /// From the ground at the base (take-off included) to fire i's first route point.
    std::vector<double> outbound;
    /// From leaving fire i's closing point to the ground at the base (landing included).
    std::vector<double> inbound;
    /// Fire i's own route: from its first point to leaving its closing point, holds included.
    std::vector<double> work;
    /// Row-major fire count x fire count: from leaving fire i's closing point to fire j's first
    /// point. The diagonal is not read. Empty when `betweenSeconds` gives the legs instead, as
    /// it must for thousands of fires (ten thousand make 800 MB of table).
    std::vector<double> between;
    /// The leg from fire i's closing point to fire j's first point, when `between` is empty.
    /// Called from several threads at once: it must not change anything.
    std::function<double(int, int)> betweenSeconds;
    /// Each fire's place, or empty: then nearness is judged on the legs themselves, which takes
    /// a time growing with the square of the fires.
    std::vector<FirePlace> places;

    std::size_t fireCount() const noexcept { return work.size(); }

    /// Seconds of the leg from `from` to `to`, either of which may be `kBase`; base to base is 0
    /// (a sortie with no fires does not fly).
    double leg(int from, int to) const {
        if (from == kBase) return to == kBase ? 0.0 : outbound[static_cast<std::size_t>(to)];
        if (to == kBase) return inbound[static_cast<std::size_t>(from)];
        if (between.empty()) return betweenSeconds(from, to);
        return between[static_cast<std::size_t>(from) * fireCount() + static_cast<std::size_t>(to)];
    }

    /// Seconds the whole sortie flies, from take-off to landing; 0 for an empty one.
    double sortieSeconds(const Sortie& sortie) const;

    /// Seconds of a sortie that flies fire i alone: whether any sortie can reach it.
    double aloneSeconds(int fire) const;
};

/// A grouping of fires into sorties.
struct SortiePlan {
    std::vector<Sortie> sorties;
    /// Fires no sortie can fly within the limit (each alone takes longer), by index.
    std::vector<int> leftOut;
    /// Seconds of all sorties together.
    double totalSeconds = 0.0;
};

/// The sum of the sorties' times.
double totalSeconds(const SortieCosts& costs, const std::vector<Sortie>& sorties);

/// Slack allowed when comparing a sortie's time with the limit, so that a sortie the optimiser
/// found to fit exactly is not refused for a rounding in the last bit.
constexpr double kLimitSlackSeconds = 1e-6;

}  // namespace firepoint::tools
