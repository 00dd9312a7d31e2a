#include "sorties/SortieSavings.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

namespace firepoint::tools {

std::vector<Sortie> savingsSorties(const SortieCosts& costs, const std::vector<std::vector<int>>& nearest,
                                   const std::vector<int>& fires, double limitSeconds) {
    const std::size_t n = costs.fireCount();
    std::vector<bool> inList(n, false);
    for (const int fire : fires) inList[static_cast<std::size_t>(fire)] = true;

    // (saving, from, to): `from` ends one sortie, `to` starts the one flown after it.
    std::vector<std::tuple<double, int, int>> joins;
    for (const int from : fires) {
        for (const int to : nearest[static_cast<std::size_t>(from)]) {
            if (!inList[static_cast<std::size_t>(to)]) continue;
            const double saving = costs.leg(from, kBase) + costs.leg(kBase, to) - costs.leg(from, to);
            if (saving > 0.0) joins.emplace_back(saving, from, to);
        }
    }
    // Ties by the fires' numbers, so that the same costs give the same sorties.
    std::sort(joins.begin(), joins.end(), [](const auto& a, const auto& b) {
        if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) > std::get<0>(b);
        return std::make_pair(std::get<1>(a), std::get<2>(a)) < std::make_pair(std::get<1>(b), std::get<2>(b));
    });

    // Each fire's successor in its sortie, and per sortie (named by its first fire) its last fire
    // and seconds; `head` leads from any fire to its sortie's first, shortened as it is followed.
    std::vector<int> next(n, kBase);
    std::vector<int> head(n);
    std::vector<int> last(n);
    std::vector<double> seconds(n, 0.0);
    std::vector<bool> hasPrevious(n, false);
    for (const int fire : fires) {
        const auto i = static_cast<std::size_t>(fire);
        head[i] = fire;
        last[i] = fire;
        seconds[i] = costs.aloneSeconds(fire);
    }
    const auto sortieOf = [&head](int fire) {
        int root = fire;
        while (head[static_cast<std::size_t>(root)] != root) root = head[static_cast<std::size_t>(root)];
        while (head[static_cast<std::size_t>(fire)] != root) {
            const int up = head[static_cast<std::size_t>(fire)];
            head[static_cast<std::size_t>(fire)] = root;
            fire = up;
        }
        return root;
    };
    for (const auto& [saving, from, to] : joins) {
        const auto f = static_cast<std::size_t>(from);
        const auto t = static_cast<std::size_t>(to);
        if (next[f] != kBase || hasPrevious[t]) continue;  // not an end of its sortie any more
        const int one = sortieOf(from);
        const int other = sortieOf(to);
        if (one == other || other != to || last[static_cast<std::size_t>(one)] != from) continue;
        const double joined = seconds[static_cast<std::size_t>(one)] + seconds[t] - saving;
        if (joined > limitSeconds + kLimitSlackSeconds) continue;
        next[f] = to;
        hasPrevious[t] = true;
        head[t] = one;
        last[static_cast<std::size_t>(one)] = last[t];
        seconds[static_cast<std::size_t>(one)] = joined;
    }

    std::vector<Sortie> sorties;
    for (const int fire : fires) {
        if (hasPrevious[static_cast<std::size_t>(fire)]) continue;
        Sortie sortie;
        for (int at = fire; at != kBase; at = next[static_cast<std::size_t>(at)]) sortie.push_back(at);
        sorties.push_back(std::move(sortie));
    }
    return sorties;
}

}  // namespace firepoint::tools
