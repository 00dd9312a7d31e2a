#include "sorties/SortieRecreate.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace firepoint::tools {
namespace {

// Below this a change is rounding, not an improvement.
constexpr double kGainSeconds = 1e-7;

// The ruin takes about this many fires, in runs of at most this length (the removal of adjacent
// strings of Christiaens and Vanden Berghe's "slack induction by string removals", 2020).
constexpr double kMeanRemoved = 10.0;
constexpr double kLongestRun = 10.0;
// A place that would be the best is passed over this often, so that the same ruin is not always
// mended the same way.
constexpr double kBlink = 0.01;
// A sortie of up to this many fires is tried at every place; a longer one beside the fire's
// nearest only, so that a try costs the same whatever the battery.
constexpr std::size_t kEveryPlaceUpTo = 30;
// This share of the tries empties a whole sortie instead.
constexpr double kWholeSortie = 0.05;
// The annealing's temperature, as a share of the mean flight per fire between the fires' own
// work: from worse plans taken freely to only better ones.
constexpr double kStartTemperature = 1.0;
constexpr double kEndTemperature = 0.01;

constexpr int kNotHere = -1;

class Recreate {
public:
    Recreate(const SortieCosts& costs, const std::vector<std::vector<int>>& nearest, std::vector<Sortie>& sorties,
             double limitSeconds, std::uint32_t seed)
            : costs_(costs),
              nearest_(nearest),
              sorties_(sorties),
              limit_(limitSeconds + kLimitSlackSeconds),
              random_(seed),
              sortieOf_(costs.fireCount(), kNotHere) {
        for (std::size_t s = 0; s < sorties_.size(); ++s) {
            seconds_.push_back(costs_.sortieSeconds(sorties_[s]));
            total_ += seconds_.back();
            for (const int fire : sorties_[s]) {
                sortieOf_[static_cast<std::size_t>(fire)] = static_cast<int>(s);
                ++fires_;
                work_ += costs_.work[static_cast<std::size_t>(fire)];
                regionFires_.push_back(fire);
            }
        }
    }

    void run(std::size_t iterations) {
        if (fires_ < 2 || iterations == 0) return;
        double best = total_;
        std::vector<Sortie> bestSorties = sorties_;
        const double perFire = std::max((total_ - work_) / static_cast<double>(fires_), 1.0);
        const double start = kStartTemperature * perFire;
        const double cooling = std::pow(kEndTemperature / kStartTemperature, 1.0 / static_cast<double>(iterations));
        double temperature = start;
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (std::size_t i = 0; i < iterations; ++i, temperature *= cooling) {
            const double before = total_;
            sortiesBefore_ = sorties_.size();
            const bool wholeSortie = unit(random_) < kWholeSortie;
            std::vector<int> removed = wholeSortie ? ruinSortie() : ruin();
            recreate(removed, wholeSortie);
            const double threshold = before - temperature * std::log(std::max(unit(random_), 1e-300));
            if (total_ < threshold) {
                forget();
                if (total_ < best - kGainSeconds) {
                    best = total_;
                    bestSorties = sorties_;
                }
            } else {
                undo();
            }
        }
        sorties_ = std::move(bestSorties);
        sorties_.erase(std::remove_if(sorties_.begin(), sorties_.end(), [](const Sortie& s) { return s.empty(); }),
                       sorties_.end());
    }

private:
    double work(int fire) const { return costs_.work[static_cast<std::size_t>(fire)]; }

    // Keeps sortie s as it was before this try, once.
    void touch(std::size_t s) {
        if (s >= sortiesBefore_) return;
        if (std::find_if(saved_.begin(), saved_.end(), [s](const auto& kept) { return kept.first == s; }) !=
            saved_.end()) {
            return;
        }
        saved_.emplace_back(s, std::make_pair(sorties_[s], seconds_[s]));
    }

    // The try is kept: the seconds of the sorties it changed added up afresh, so that changes
    // added one on another do not drift from the sorties' own times.
    void forget() {
        for (const auto& kept : saved_) setSeconds(kept.first);
        for (std::size_t s = sortiesBefore_; s < sorties_.size(); ++s) setSeconds(s);
        saved_.clear();
    }

    void addSeconds(std::size_t s, double change) {
        seconds_[s] += change;
        total_ += change;
    }

    void undo() {
        for (auto& [s, kept] : saved_) {
            sorties_[s] = std::move(kept.first);
            seconds_[s] = kept.second;
            for (const int fire : sorties_[s]) sortieOf_[static_cast<std::size_t>(fire)] = static_cast<int>(s);
        }
        saved_.clear();
        sorties_.resize(sortiesBefore_);
        seconds_.resize(sortiesBefore_);
        total_ = 0.0;
        for (const double seconds : seconds_) total_ += seconds;
    }

    void setSeconds(std::size_t s) {
        const double seconds = costs_.sortieSeconds(sorties_[s]);
        total_ += seconds - seconds_[s];
        seconds_[s] = seconds;
    }

    // Every fire of the smaller of two random sorties taken out: where the sorties are nearly full,
    // runs moved one at a time seldom empty a sortie, and a sortie less saves its whole way out
    // and home.
    std::vector<int> ruinSortie() {
        std::uniform_int_distribution<std::size_t> pick(0, sorties_.size() - 1);
        std::size_t s = pick(random_);
        const std::size_t other = pick(random_);
        if (sorties_[s].empty() || (!sorties_[other].empty() && sorties_[other].size() < sorties_[s].size())) s = other;
        if (sorties_[s].empty()) return ruin();
        touch(s);
        std::vector<int> removed = std::move(sorties_[s]);
        sorties_[s].clear();
        for (const int fire : removed) sortieOf_[static_cast<std::size_t>(fire)] = kNotHere;
        setSeconds(s);
        return removed;
    }

    // Runs of fires taken out of sorties that fly a fire near a random one, one run a sortie.
    std::vector<int> ruin() {
        std::vector<int> removed;
        const int seedFire =
            regionFires_[std::uniform_int_distribution<std::size_t>(0, regionFires_.size() - 1)(random_)];
        std::size_t flying = 0;
        for (const double seconds : seconds_) flying += seconds > 0.0 ? 1 : 0;
        const double meanSize = static_cast<double>(fires_) / static_cast<double>(std::max<std::size_t>(flying, 1));
        const double longest = std::min(kLongestRun, meanSize);
        const double mostRuns = 4.0 * kMeanRemoved / (1.0 + longest) - 1.0;
        const auto runs =
            static_cast<std::size_t>(std::uniform_real_distribution<double>(1.0, mostRuns + 1.0)(random_));
        std::vector<std::size_t> ruined;
        const auto take = [&](int fire) {
            const int at = sortieOf_[static_cast<std::size_t>(fire)];
            if (at == kNotHere) return;
            const auto s = static_cast<std::size_t>(at);
            if (std::find(ruined.begin(), ruined.end(), s) != ruined.end()) return;
            Sortie& sortie = sorties_[s];
            const double most = std::min(longest, static_cast<double>(sortie.size()));
            const auto length =
                static_cast<std::size_t>(std::uniform_real_distribution<double>(1.0, most + 1.0)(random_));
            const auto position =
                static_cast<std::size_t>(std::find(sortie.begin(), sortie.end(), fire) - sortie.begin());
            const std::size_t earliest = position + 1 >= length ? position + 1 - length : 0;
            const std::size_t latest = std::min(position, sortie.size() - length);
            const std::size_t first = std::uniform_int_distribution<std::size_t>(earliest, latest)(random_);
            touch(s);
            // The run's legs and work come off, the leg over it goes on: no need to add up the rest.
            const int a = first == 0 ? kBase : sortie[first - 1];
            const int b = first + length < sortie.size() ? sortie[first + length] : kBase;
            double change = costs_.leg(a, b) - costs_.leg(a, sortie[first]);
            for (std::size_t k = first; k < first + length; ++k) {
                const int next = k + 1 < first + length ? sortie[k + 1] : b;
                change -= work(sortie[k]) + costs_.leg(sortie[k], next);
                removed.push_back(sortie[k]);
                sortieOf_[static_cast<std::size_t>(sortie[k])] = kNotHere;
            }
            sortie.erase(sortie.begin() + static_cast<std::ptrdiff_t>(first),
                         sortie.begin() + static_cast<std::ptrdiff_t>(first + length));
            addSeconds(s, change);
            ruined.push_back(s);
        };
        take(seedFire);
        for (const int fire : nearest_[static_cast<std::size_t>(seedFire)]) {
            if (ruined.size() >= runs) break;
            take(fire);
        }
        return removed;
    }

    // The removed fires put back in a random order, or the farthest from the base first, or the
    // nearest first; each where it adds least among the sorties of its nearest fires, or of the
    // whole region when a sortie was emptied (its fires are each other's nearest).
    void recreate(std::vector<int>& removed, bool everywhere) {
        const int rule = std::uniform_int_distribution<int>(0, 10)(random_);
        if (rule < 5) {
            std::shuffle(removed.begin(), removed.end(), random_);
        } else {
            const bool farFirst = rule < 9;
            std::sort(removed.begin(), removed.end(), [&](int a, int b) {
                const double da = costs_.leg(kBase, a);
                const double db = costs_.leg(kBase, b);
                if (da != db) return farFirst ? da > db : da < db;
                return a < b;
            });
        }
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<std::size_t> tried;
        for (const int fire : removed) {
            double least = costs_.aloneSeconds(fire);
            std::size_t into = sorties_.size();
            std::size_t place = 0;
            tried.clear();
            if (everywhere) {
                for (std::size_t s = 0; s < sorties_.size(); ++s) {
                    if (!sorties_[s].empty()) tried.push_back(s);
                }
            } else {
                for (const int near : nearest_[static_cast<std::size_t>(fire)]) {
                    const int at = sortieOf_[static_cast<std::size_t>(near)];
                    if (at == kNotHere) continue;
                    const auto s = static_cast<std::size_t>(at);
                    if (std::find(tried.begin(), tried.end(), s) == tried.end()) tried.push_back(s);
                }
            }
            // Before the sortie's q-th fire (q its size: last).
            const auto tryPlace = [&](std::size_t s, std::size_t q) {
                const Sortie& sortie = sorties_[s];
                const int x = q == 0 ? kBase : sortie[q - 1];
                const int y = q < sortie.size() ? sortie[q] : kBase;
                const double added = costs_.leg(x, fire) + work(fire) + costs_.leg(fire, y) - costs_.leg(x, y);
                if (added >= least || seconds_[s] + added > limit_) return;
                if (unit(random_) < kBlink) return;
                least = added;
                into = s;
                place = q;
            };
            for (const std::size_t s : tried) {
                const Sortie& sortie = sorties_[s];
                if (everywhere || sortie.size() <= kEveryPlaceUpTo) {
                    for (std::size_t q = 0; q <= sortie.size(); ++q) tryPlace(s, q);
                    continue;
                }
                // A long sortie: only beside the fire's nearest that it flies.
                for (const int near : nearest_[static_cast<std::size_t>(fire)]) {
                    if (sortieOf_[static_cast<std::size_t>(near)] != static_cast<int>(s)) continue;
                    const auto at =
                        static_cast<std::size_t>(std::find(sortie.begin(), sortie.end(), near) - sortie.begin());
                    tryPlace(s, at);
                    tryPlace(s, at + 1);
                }
            }
            if (into == sorties_.size()) {
                sorties_.push_back({fire});
                seconds_.push_back(least);
                total_ += least;
            } else {
                touch(into);
                sorties_[into].insert(sorties_[into].begin() + static_cast<std::ptrdiff_t>(place), fire);
                addSeconds(into, least);
            }
            sortieOf_[static_cast<std::size_t>(fire)] = static_cast<int>(into);
        }
    }

    const SortieCosts& costs_;
    const std::vector<std::vector<int>>& nearest_;
    std::vector<Sortie>& sorties_;
    double limit_;
    std::mt19937 random_;
    std::vector<int> sortieOf_;
    std::vector<double> seconds_;
    std::vector<int> regionFires_;
    std::size_t fires_ = 0;
    double total_ = 0.0;
    double work_ = 0.0;
    std::size_t sortiesBefore_ = 0;
    std::vector<std::pair<std::size_t, std::pair<Sortie, double>>> saved_;
};

}  // namespace

void ruinAndRecreate(const SortieCosts& costs, const std::vector<std::vector<int>>& nearest,
                     std::vector<Sortie>& sorties, double limitSeconds, std::size_t iterations, std::uint32_t seed) {
    Recreate(costs, nearest, sorties, limitSeconds, seed).run(iterations);
}

}  // namespace firepoint::tools
