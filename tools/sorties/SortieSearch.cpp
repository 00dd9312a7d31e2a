#include "sorties/SortieSearch.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace firepoint::tools {
namespace {

// Below this a change is rounding, not an improvement: searching on it could cycle.
constexpr double kGainSeconds = 1e-7;

class Search {
public:
    Search(const SortieCosts& costs, std::vector<Sortie>& sorties, double limitSeconds)
            : costs_(costs), sorties_(sorties), limit_(limitSeconds + kLimitSlackSeconds) {
        for (const Sortie& sortie : sorties_) seconds_.push_back(costs_.sortieSeconds(sortie));
    }

    void run() {
        bool improved = true;
        while (improved) {
            improved = false;
            for (std::size_t s = 0; s < sorties_.size(); ++s) improved |= reverseRuns(s);
            improved |= relocateRuns();
            improved |= exchangeTails();
            improved |= exchangeFires();
        }
        sorties_.erase(std::remove_if(sorties_.begin(), sorties_.end(), [](const Sortie& s) { return s.empty(); }),
                       sorties_.end());
    }

private:
    double work(int fire) const { return costs_.work[static_cast<std::size_t>(fire)]; }

    // The fire before and after position p of a sortie, the base at either end.
    static int before(const Sortie& sortie, std::size_t p) { return p == 0 ? kBase : sortie[p - 1]; }
    static int after(const Sortie& sortie, std::size_t p) { return p + 1 < sortie.size() ? sortie[p + 1] : kBase; }

    // 2-opt within one sortie: the run from i to j flown backwards. Prefix sums of the legs both
    // ways make each try constant time.
    bool reverseRuns(std::size_t s) {
        Sortie& sortie = sorties_[s];
        const std::size_t n = sortie.size();
        if (n < 2) return false;
        bool improvedAny = false;
        bool improved = true;
        while (improved) {
            improved = false;
            std::vector<double> forward(n, 0.0);
            std::vector<double> backward(n, 0.0);
            for (std::size_t k = 1; k < n; ++k) {
                forward[k] = forward[k - 1] + costs_.leg(sortie[k - 1], sortie[k]);
                backward[k] = backward[k - 1] + costs_.leg(sortie[k], sortie[k - 1]);
            }
            for (std::size_t i = 0; i + 1 < n && !improved; ++i) {
                const int in = before(sortie, i);
                for (std::size_t j = i + 1; j < n; ++j) {
                    const int out = after(sortie, j);
                    const double now =
                        costs_.leg(in, sortie[i]) + (forward[j] - forward[i]) + costs_.leg(sortie[j], out);
                    const double reversed =
                        costs_.leg(in, sortie[j]) + (backward[j] - backward[i]) + costs_.leg(sortie[i], out);
                    if (reversed < now - kGainSeconds) {
                        std::reverse(sortie.begin() + static_cast<std::ptrdiff_t>(i),
                                     sortie.begin() + static_cast<std::ptrdiff_t>(j) + 1);
                        seconds_[s] += reversed - now;
                        improved = improvedAny = true;
                        break;
                    }
                }
            }
        }
        return improvedAny;
    }

    // Seconds of the legs inside a run of fires, flown as listed.
    double inside(const Sortie& run) const {
        double seconds = 0.0;
        for (std::size_t k = 1; k < run.size(); ++k) seconds += costs_.leg(run[k - 1], run[k]);
        return seconds;
    }

    // Each run of one to three consecutive fires taken out and put in, either way round, at the
    // best place of any sortie, its own included.
    bool relocateRuns() {
        constexpr std::size_t kLongestRun = 3;
        bool improved = false;
        for (std::size_t from = 0; from < sorties_.size(); ++from) {
            for (std::size_t p = 0; p < sorties_[from].size(); ++p) {
                for (std::size_t length = 1; length <= kLongestRun && p + length <= sorties_[from].size(); ++length) {
                    if (relocateRun(from, p, length)) {
                        improved = true;
                        break;
                    }
                }
            }
        }
        return improved;
    }

    bool relocateRun(std::size_t from, std::size_t p, std::size_t length) {
        Sortie& source = sorties_[from];
        const auto first = source.begin() + static_cast<std::ptrdiff_t>(p);
        Sortie run(first, first + static_cast<std::ptrdiff_t>(length));
        Sortie reversedRun(run.rbegin(), run.rend());
        double runWork = 0.0;
        for (const int fire : run) runWork += work(fire);
        const double forward = inside(run);
        const double backward = inside(reversedRun);
        const int a = before(source, p);
        const int b = after(source, p + length - 1);
        const double removal =
            costs_.leg(a, b) - costs_.leg(a, run.front()) - forward - costs_.leg(run.back(), b) - runWork;
        Sortie rest = source;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(p),
                   rest.begin() + static_cast<std::ptrdiff_t>(p + length));

        double bestGain = kGainSeconds;
        std::size_t bestSortie = from;
        std::size_t bestPlace = 0;
        bool bestReversed = false;
        for (std::size_t to = 0; to < sorties_.size(); ++to) {
            const Sortie& target = to == from ? rest : sorties_[to];
            if (target.empty() && to != from) continue;
            const double start = to == from ? seconds_[from] + removal : seconds_[to];
            for (std::size_t q = 0; q <= target.size(); ++q) {
                if (to == from && q == p) continue;  // where the run came from
                const int x = q == 0 ? kBase : target[q - 1];
                const int y = q < target.size() ? target[q] : kBase;
                for (const bool reversed : {false, true}) {
                    if (reversed && length == 1) break;
                    const Sortie& flown = reversed ? reversedRun : run;
                    const double insertion = costs_.leg(x, flown.front()) + (reversed ? backward : forward) +
                                             costs_.leg(flown.back(), y) + runWork - costs_.leg(x, y);
                    if (start + insertion > limit_) continue;
                    const double gain = -(removal + insertion);
                    if (gain > bestGain) {
                        bestGain = gain;
                        bestSortie = to;
                        bestPlace = q;
                        bestReversed = reversed;
                    }
                }
            }
        }
        if (bestGain <= kGainSeconds) return false;
        const Sortie& moved = bestReversed ? reversedRun : run;
        Sortie& target = bestSortie == from ? rest : sorties_[bestSortie];
        target.insert(target.begin() + static_cast<std::ptrdiff_t>(bestPlace), moved.begin(), moved.end());
        source = std::move(rest);
        seconds_[from] = costs_.sortieSeconds(source);
        seconds_[bestSortie] = costs_.sortieSeconds(sorties_[bestSortie]);
        return true;
    }

    // Two sorties exchange their tails: the first flies its fires up to i and then the second's
    // from j on, and the other way round (2-opt between sorties).
    bool exchangeTails() {
        bool improved = false;
        for (std::size_t s = 0; s < sorties_.size(); ++s) {
            for (std::size_t t = s + 1; t < sorties_.size(); ++t) improved |= exchangeTails(s, t);
        }
        return improved;
    }

    // head[k]: seconds from the take-off to leaving the sortie's fire k-1 (0 for k = 0);
    // tail[k]: from reaching fire k to the landing (0 for k = size). The leg between the two is
    // in neither, so that a sortie cut at k and joined to another is priced in constant time.
    void headsAndTails(const Sortie& sortie, std::vector<double>& head, std::vector<double>& tail) const {
        const std::size_t n = sortie.size();
        head.assign(n + 1, 0.0);
        tail.assign(n + 1, 0.0);
        for (std::size_t k = 0; k < n; ++k)
            head[k + 1] = head[k] + costs_.leg(before(sortie, k), sortie[k]) + work(sortie[k]);
        for (std::size_t k = n; k-- > 0;)
            tail[k] = tail[k + 1] + work(sortie[k]) + costs_.leg(sortie[k], after(sortie, k));
    }

    bool exchangeTails(std::size_t s, std::size_t t) {
        std::vector<double> headS, tailS, headT, tailT;
        headsAndTails(sorties_[s], headS, tailS);
        headsAndTails(sorties_[t], headT, tailT);
        const Sortie& first = sorties_[s];
        const Sortie& second = sorties_[t];
        const double now = seconds_[s] + seconds_[t];
        double bestGain = kGainSeconds;
        std::size_t bestI = 0;
        std::size_t bestJ = 0;
        // The first keeps its fires before i, the second its before j; i = size keeps them all.
        for (std::size_t i = 0; i <= first.size(); ++i) {
            const int lastOfFirst = i == 0 ? kBase : first[i - 1];
            for (std::size_t j = 0; j <= second.size(); ++j) {
                if ((i == 0 && j == 0) || (i == first.size() && j == second.size())) continue;
                const int lastOfSecond = j == 0 ? kBase : second[j - 1];
                const int nextOfSecond = j < second.size() ? second[j] : kBase;
                const int nextOfFirst = i < first.size() ? first[i] : kBase;
                const double one = headS[i] + costs_.leg(lastOfFirst, nextOfSecond) + tailT[j];
                const double other = headT[j] + costs_.leg(lastOfSecond, nextOfFirst) + tailS[i];
                if (one > limit_ || other > limit_) continue;
                const double gain = now - one - other;
                if (gain > bestGain) {
                    bestGain = gain;
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        if (bestGain <= kGainSeconds) return false;
        Sortie one(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(bestI));
        one.insert(one.end(), second.begin() + static_cast<std::ptrdiff_t>(bestJ), second.end());
        Sortie other(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(bestJ));
        other.insert(other.end(), first.begin() + static_cast<std::ptrdiff_t>(bestI), first.end());
        sorties_[s] = std::move(one);
        sorties_[t] = std::move(other);
        seconds_[s] = costs_.sortieSeconds(sorties_[s]);
        seconds_[t] = costs_.sortieSeconds(sorties_[t]);
        return true;
    }

    // The least seconds `fire` adds to `sortie` without its fire at `skip` (none when `skip` is
    // the sortie's size), put in at its best place there; and that place, counted in the sortie
    // without the skipped fire.
    std::pair<double, std::size_t> bestInsertion(const Sortie& sortie, std::size_t skip, int fire) const {
        double least = std::numeric_limits<double>::infinity();
        std::size_t place = 0;
        std::size_t slot = 0;
        int x = kBase;
        const auto tryBefore = [&](int y) {
            const double added = costs_.leg(x, fire) + costs_.leg(fire, y) - costs_.leg(x, y);
            if (added < least) {
                least = added;
                place = slot;
            }
            ++slot;
            x = y;
        };
        for (std::size_t k = 0; k < sortie.size(); ++k) {
            if (k != skip) tryBefore(sortie[k]);
        }
        tryBefore(kBase);
        return {least + work(fire), place};
    }

    // The seconds sortie s loses without its fire at p.
    double removal(std::size_t s, std::size_t p) const {
        const Sortie& sortie = sorties_[s];
        const int fire = sortie[p];
        const int a = before(sortie, p);
        const int b = after(sortie, p);
        return costs_.leg(a, b) - costs_.leg(a, fire) - costs_.leg(fire, b) - work(fire);
    }

    // Two fires of different sorties exchanged, each put in at its best place in the other's
    // sortie.
    bool exchangeFires() {
        bool improved = false;
        for (std::size_t s = 0; s < sorties_.size(); ++s) {
            for (std::size_t p = 0; p < sorties_[s].size(); ++p) improved |= exchangeFire(s, p);
        }
        return improved;
    }

    // The fire at p of sortie s exchanged with the first fire of a later sortie that gains.
    bool exchangeFire(std::size_t s, std::size_t p) {
        const double removalS = removal(s, p);
        const int x = sorties_[s][p];
        for (std::size_t t = s + 1; t < sorties_.size(); ++t) {
            for (std::size_t q = 0; q < sorties_[t].size(); ++q) {
                const int y = sorties_[t][q];
                const double removalT = removal(t, q);
                const auto [intoS, placeS] = bestInsertion(sorties_[s], p, y);
                if (seconds_[s] + removalS + intoS > limit_) continue;
                // Putting x in costs at least its work where the legs keep the triangle inequality.
                if (removalS + intoS + removalT >= -kGainSeconds) continue;
                const auto [intoT, placeT] = bestInsertion(sorties_[t], q, x);
                if (removalS + intoS + removalT + intoT >= -kGainSeconds) continue;
                if (seconds_[t] + removalT + intoT > limit_) continue;
                Sortie& one = sorties_[s];
                Sortie& other = sorties_[t];
                one.erase(one.begin() + static_cast<std::ptrdiff_t>(p));
                one.insert(one.begin() + static_cast<std::ptrdiff_t>(placeS), y);
                other.erase(other.begin() + static_cast<std::ptrdiff_t>(q));
                other.insert(other.begin() + static_cast<std::ptrdiff_t>(placeT), x);
                seconds_[s] = costs_.sortieSeconds(one);
                seconds_[t] = costs_.sortieSeconds(other);
                return true;
            }
        }
        return false;
    }

    const SortieCosts& costs_;
    std::vector<Sortie>& sorties_;
    double limit_;
    std::vector<double> seconds_;
};

}  // namespace

void improveSorties(const SortieCosts& costs, std::vector<Sortie>& sorties, double limitSeconds) {
    Search(costs, sorties, limitSeconds).run();
}

}  // namespace firepoint::tools
