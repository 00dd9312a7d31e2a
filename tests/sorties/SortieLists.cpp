/*
 * Builds repeatable lists of fires and their flight costs for a chosen layout and battery. Each
 * fire's place is drawn by shape, scaled to the battery and given an entry and a closing point,
 * from which the times out, home and between fires follow. One generator feeds every draw in
 * sequence, so the seed and the order of the draws together determine a list. The legs between
 * fires are computed on demand by a function that travels with the costs.
 */
#include "SortieLists.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <random>

namespace firepoint::tools::testing {
namespace {

constexpr double kCruise = 15.0;
constexpr double kPi = 3.14159265358979;
// Climbing to and coming down from the route's height at 2.5 and 1.5 m/s, 150 m up.
constexpr double kTakeOffSeconds = 150.0 / 2.5;
constexpr double kLandingSeconds = 150.0 / 1.5;

const char* shapeName(ListShape shape) {
    switch (shape) {
        case ListShape::Uniform: return "uniform";
        case ListShape::Clustered: return "clustered";
        case ListShape::Line: return "a line";
        case ListShape::FarFromBase: return "far from the base";
        case ListShape::SomeUnreachable: return "some unreachable";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

}  // namespace

SortieList sortieList(ListShape shape, int fires, bool longEndurance, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> spread(0.0, 800.0);
    std::vector<FirePlace> centres;
    // Drawn for every shape, though only the clustered one uses them. Drawing them for that shape
    // alone would shift the later draws and change the other shapes' lists for the same seed.
    for (int c = 0; c < 20; ++c) centres.push_back({40000.0 * (unit(random) - 0.5), 40000.0 * (unit(random) - 0.5)});
    // A multirotor's battery reaches about 14 km out and back: its lists lie closer in.
    const double scale = longEndurance ? 1.0 : 0.4;
    const auto unscaled = [&]() -> FirePlace {
        switch (shape) {
            case ListShape::Uniform: return {40000.0 * (unit(random) - 0.5), 40000.0 * (unit(random) - 0.5)};
            case ListShape::Clustered: {
                // A draw of 0.37 picks centre 7. The remainder keeps the index in range should the
                // product ever reach 20.
                const FirePlace& centre = centres[static_cast<std::size_t>(unit(random) * 20.0) % 20];
                return {centre.east + spread(random), centre.north + spread(random)};
            }
            case ListShape::Line: {
                const double along = 40000.0 * (unit(random) - 0.5);
                // Turns the point (along, 5000) by 0.4 radians about the base, then shifts it by
                // up to 75 m each way. At `along` 0 it lies near (-1947, 4605), still 5 km out.
                return {along * std::cos(0.4) - 5000.0 * std::sin(0.4) + 150.0 * (unit(random) - 0.5),
                        along * std::sin(0.4) + 5000.0 * std::cos(0.4) + 150.0 * (unit(random) - 0.5)};
            }
            case ListShape::FarFromBase:
                return {25000.0 + 10000.0 * (unit(random) - 0.5), 10000.0 * (unit(random) - 0.5)};
            case ListShape::SomeUnreachable: return {70000.0 * (unit(random) - 0.5), 70000.0 * (unit(random) - 0.5)};
        }
        return {};
    };
    // Scaling the finished place shrinks the whole layout, cluster spread included: for the short
    // battery the front passes 2 km from the base. The entry and closing distances are added later
    // and stay unscaled.
    const auto place = [&] {
        const FirePlace at = unscaled();
        return FirePlace{scale * at.east, scale * at.north};
    };
    const auto offset = [](FirePlace centre, double angle, double metres) {
        return FirePlace{centre.east + metres * std::cos(angle), centre.north + metres * std::sin(angle)};
    };
    const auto seconds = [](FirePlace a, FirePlace b) {
        const double east = a.east - b.east;
        const double north = a.north - b.north;
        return std::sqrt(east * east + north * north) / kCruise;
    };

    // Every route enters on one side of its fire and closes on another.
    auto entries = std::make_shared<std::vector<FirePlace>>();
    auto closings = std::make_shared<std::vector<FirePlace>>();
    SortieList list;
    SortieCosts& costs = list.costs;
    const double work = longEndurance ? 180.0 : 120.0;
    for (int i = 0; i < fires; ++i) {
        const FirePlace centre = place();
        costs.places.push_back(centre);
        entries->push_back(offset(centre, 2.0 * kPi * unit(random), 110.0));
        closings->push_back(offset(centre, 2.0 * kPi * unit(random), 60.0));
        costs.work.push_back(work);
        // The empty place is the base at the origin. Outbound ends at the entry and inbound starts
        // at the closing point, so the two times differ for one fire.
        costs.outbound.push_back(kTakeOffSeconds + seconds({}, entries->back()));
        costs.inbound.push_back(seconds(closings->back(), {}) + kLandingSeconds);
    }
    // The function outlives this call, so it holds the points through shared pointers; capturing
    // the local pointers by reference would leave it dangling.
    costs.betweenSeconds = [entries, closings, seconds](int from, int to) {
        return seconds((*closings)[static_cast<std::size_t>(from)], (*entries)[static_cast<std::size_t>(to)]);
    };
    // 8640 s for the long battery, 1920 s for the short one.
    list.limitSeconds = longEndurance ? 3 * 3600.0 * 0.8 : 40 * 60.0 * 0.8;
    list.what = std::string(shapeName(shape)) + ", " + std::to_string(fires) + " fires, " +
                (longEndurance ? "long" : "short") + " battery, seed " + std::to_string(seed);
    return list;
}

// Gives ten kinds, the short battery before the long one for each shape. A new shape has to be
// added to this list as well as to both switches above.
std::vector<ListKind> everyListKind() {
    std::vector<ListKind> kinds;
    for (const ListShape shape : {ListShape::Uniform, ListShape::Clustered, ListShape::Line, ListShape::FarFromBase,
                                  ListShape::SomeUnreachable}) {
        for (const bool longEndurance : {false, true}) kinds.push_back({shape, longEndurance});
    }
    return kinds;
}

}  // namespace firepoint::tools::testing
