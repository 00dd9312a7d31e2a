/*
 * Checks value semantics of three types: RasterPyramid's indexing and assignment, and the equality
 * operators of Geometry and Feature. The pyramid tests send a shared list of requests through two
 * routes or two objects and compare the resulting bounds field by field. The equality tests run
 * tables of pairs through == and !=, so the two operators must stay exact opposites, even where
 * NaN makes a value unequal to itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "vek/qor/RasterBounds.h"
#include "vek/qor/msn/Feature.h"
#include "vek/qor/msn/Geometry.h"
#include "vek/qor/qnt/NonCopyable.h"
#include "vek/qor/qnt/RasterPyramid.h"

namespace {

using vek::qor::msn::Feature;
using vek::qor::msn::Geometry;
using vek::qor::qnt::Property;
using vek::qor::qnt::RasterPyramid;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares exactly, without tolerance. A NaN in a compared field would fail even against itself,
// so the bounds returned for a NaN request must hold none.
void expectSameBounds(const RasterBounds& a, const RasterBounds& b) {
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.columns, b.columns);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.cellSize, b.cellSize);
    EXPECT_EQ(a.minX, b.minX);
    EXPECT_EQ(a.minY, b.minY);
    EXPECT_EQ(a.maxX, b.maxX);
    EXPECT_EQ(a.maxY, b.maxY);
}

// Mixes NaN, values below and far above the pyramids' cell sizes, and pairs such as 3.9 and 4.0 or
// 15.9 and 16.0 that straddle a possible level change.
const double kRequests[] = {kNaN, 0.1, 2.0, 3.9, 4.0, 8.0, 15.9, 16.0, 1e9};

TEST(RasterPyramidTest, IndexIsTheBoundsLookUp) {
    const RasterPyramid pyramid(500.0, -200.0, 2.0, 101, 37, 4);
    for (const double request : kRequests) {
        SCOPED_TRACE(request);
        expectSameBounds(pyramid[request], pyramid.getBoundsOn(request));
    }
    // Spot values, so the forwarding is not compared against a look-up that is itself off.
    const RasterBounds level2 = pyramid[8.0];
    EXPECT_EQ(level2.level, 2);
    // Level 2 cells are 8.0 wide against 2.0 at the base, a factor of 4. Partial cells round up:
    // 101 / 4 = 25.25 gives 26 columns, and 37 / 4 = 9.25 gives 10 rows.
    EXPECT_EQ(level2.columns, 26);
    EXPECT_EQ(level2.rows, 10);
    EXPECT_EQ(level2.cellSize, 8.0);
    EXPECT_EQ(level2.maxX, 500.0 + 8.0 * 26);
    // Four levels are numbered 0 to 3, so a huge request stops at the coarsest and a tiny one at
    // the finest.
    EXPECT_EQ(pyramid[1e9].level, 3);
    EXPECT_EQ(pyramid[0.1].level, 0);
    // Level -1 marks the absence of a usable level, for a NaN request as for a default-constructed
    // pyramid.
    EXPECT_EQ(pyramid[kNaN].level, -1);
    EXPECT_EQ(RasterPyramid()[1.0].level, -1);
}

TEST(RasterPyramidTest, AssignmentCopiesEveryMember) {
    const RasterPyramid source(500.0, -200.0, 2.0, 101, 37, 4);
    // Every constructor argument differs from the source's, so a member that assignment skipped
    // would keep a visible old value.
    RasterPyramid copied(1.0, 2.0, 3.0, 4, 5, 6);
    RasterPyramid& returned = (copied = source);
    EXPECT_EQ(&returned, &copied);

    RasterPyramid moved(1.0, 2.0, 3.0, 4, 5, 6);
    RasterPyramid temporary(source);
    RasterPyramid& movedReturned = (moved = std::move(temporary));
    EXPECT_EQ(&movedReturned, &moved);

    // Iterates over pointers because a list of pyramids would hold copies, and the test would then
    // depend on copy construction too.
    for (const RasterPyramid* target : {&copied, &moved}) {
        EXPECT_EQ(target->levels(), 4);
        for (const double request : kRequests) {
            SCOPED_TRACE(request);
            expectSameBounds(target->getBoundsOn(request), source.getBoundsOn(request));
        }
    }
}

// One expected value serves both operators: == must give equal, and != its negation.
template <typename T>
struct EqualityCase {
    const char* name;
    T left;
    T right;
    bool equal;
};

TEST(ShapeEqualityTest, GeometryInequalityNegatesEquality) {
    const Coordinate a(1, 2, 3, 4);
    const Coordinate b(5, 6, 7, 8);
    using G = Geometry;
    using T = GeometryType;
    // Each unequal pair differs in one respect or contains NaN, so a failure names the comparison
    // at fault. Coordinates (1, 2, 3, 4) and (1, 2, 3, 5) differ in m alone.
    const EqualityCase<Geometry> cases[] = {
        {"same", G(T::LineStringZM, {a, b}), G(T::LineStringZM, {a, b}), true},
        {"empty", G(), G(), true},
        {"type differs", G(T::LineStringZM, {a, b}), G(T::LineString, {a, b}), false},
        {"order differs", G(T::LineStringZM, {a, b}), G(T::LineStringZM, {b, a}), false},
        {"one vertex more", G(T::LineStringZM, {a, b}), G(T::LineStringZM, {a, b, b}), false},
        {"m differs", G(T::PointZM, {a}), G(T::PointZM, {Coordinate(1, 2, 3, 5)}), false},
        {"NaN x equals nothing, itself included", G(T::PointZM, {Coordinate(kNaN, 2, 3, 4)}),
         G(T::PointZM, {Coordinate(kNaN, 2, 3, 4)}), false},
        {"NaN z", G(T::PointZM, {Coordinate(1, 2, kNaN, 4)}),
         G(T::PointZM, {Coordinate(1, 2, kNaN, 4)}), false},
        {"default vertex has NaN x and y", G(T::Point, {Coordinate()}), G(T::Point, {Coordinate()}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.left != c.right, !c.equal);
        // Swapping the operands checks that inequality is symmetric.
        EXPECT_EQ(c.right != c.left, !c.equal);
    }
}

TEST(ShapeEqualityTest, FeatureInequalityNegatesEquality) {
    const Geometry point(GeometryType::PointZM, {Coordinate(1, 2, 3, 4)});
    const Geometry nanPoint(GeometryType::PointZM, {Coordinate(kNaN, 2, 3, 4)});
    using Attributes = std::map<CPLString, Property>;
    const Attributes photo = {{"photoType", Property("VL")}, {"orbitTime", Property(10)}};
    // Equality covers the geometry and the attributes' keys, values and count. Property(10) equals
    // Property(10.0), while a NaN in a vertex or an attribute makes otherwise identical features
    // unequal.
    const EqualityCase<Feature> cases[] = {
        {"same", Feature(point, photo), Feature(point, photo), true},
        {"empty", Feature(), Feature(), true},
        {"numbers compare by value", Feature(point, {{"orbitTime", Property(10)}}),
         Feature(point, {{"orbitTime", Property(10.0)}}), true},
        {"geometry differs", Feature(point, photo),
         Feature(Geometry(GeometryType::PointZM, {Coordinate(1, 2, 3, 5)}), photo), false},
        {"NaN vertex", Feature(nanPoint, photo), Feature(nanPoint, photo), false},
        {"value differs", Feature(point, photo),
         Feature(point, {{"photoType", Property("IR")}, {"orbitTime", Property(10)}}), false},
        {"key differs", Feature(point, {{"orbitTime", Property(10)}}),
         Feature(point, {{"orbitRadius", Property(10)}}), false},
        {"one attribute more", Feature(point, photo),
         Feature(point, {{"photoType", Property("VL")}}), false},
        {"NaN attribute", Feature(point, {{"h", Property(kNaN)}}),
         Feature(point, {{"h", Property(kNaN)}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.left != c.right, !c.equal);
        EXPECT_EQ(c.right != c.left, !c.equal);
    }
}

}  // namespace
