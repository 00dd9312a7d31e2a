/*
 * Checks an envelope with a lower and an upper bound on four axes: x, y, z and m. An empty axis is
 * written as lower +inf and upper -inf, and most of the edge cases follow from how comparisons
 * treat those infinities and NaN. The tests are mainly tables: a row holds plain arrays of eight
 * bounds, envelopeOf turns them into envelopes, the operation runs, and the result is compared
 * directly or through expectBounds. Intersect and Merge change their receiver, so the loops build
 * a new one for each row.
 */
#include "vek/qor/Envelope.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Bounds = std::array<double, 8>;

// Fixes the array layout used by the tables: the lower bound of an axis is at 2 * axis and the
// upper one at 2 * axis + 1, so index 5 is maxZ. Reading the fields by name keeps this independent
// of the constructor's argument order.
Bounds boundsOf(const Envelope& e) {
    return {e.minX, e.maxX, e.minY, e.maxY, e.minZ, e.maxZ, e.minM, e.maxM};
}

// The inverse of boundsOf, by way of the eight-argument constructor. It relies on that constructor
// storing bounds unchanged, since rows contain inverted and NaN bounds.
Envelope envelopeOf(const Bounds& b) {
    return Envelope(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

// NaN-aware, so that a bound expected to be NaN is checked as NaN and not skipped.
void expectBounds(const Envelope& actual, const Bounds& expected) {
    // Must stay in the order of boundsOf, or a failure would be reported under the wrong bound.
    static const char* const kNames[] = {"minX", "maxX", "minY", "maxY",
                                         "minZ", "maxZ", "minM", "maxM"};
    const Bounds got = boundsOf(actual);
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(kNames[i]);
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << got[i];
        } else {
            EXPECT_EQ(got[i], expected[i]);
        }
    }
}

// With these values the first number merged in replaces both bounds: any finite value is below
// +inf and above -inf.
const Bounds kEmpty = {kInf, -kInf, kInf, -kInf, kInf, -kInf, kInf, -kInf};

// A box set on all four axes, used as the common receiver below.
const Bounds kBox = {0, 10, 0, 5, 100, 200, 1000, 2000};

// A fresh envelope has no set axis, so the overall flag is false as well.
TEST(EnvelopeTest, DefaultIsEmptyWithTheIeeeInfinities) {
    const Envelope e;
    expectBounds(e, kEmpty);
    // The infinities themselves, not the largest finite double standing in for them.
    EXPECT_TRUE(std::isinf(e.minX) && e.minX > 0);
    EXPECT_TRUE(std::isinf(e.maxM) && e.maxM < 0);
    EXPECT_FALSE(e.IsInit());
    EXPECT_FALSE(e.isXInit());
    EXPECT_FALSE(e.isYInit());
    EXPECT_FALSE(e.isZInit());
    EXPECT_FALSE(e.isMInit());
}

TEST(EnvelopeTest, ConstructorTakesBoundsInFieldOrder) {
    // Lower and upper bound of each axis in turn, not all lower bounds first.
    expectBounds(Envelope(1, 2, 3, 4, 5, 6, 7, 8), {1, 2, 3, 4, 5, 6, 7, 8});

    // The four-argument form covers x and y and leaves z and m at their empty values. IsInit is
    // nevertheless true: one set axis is enough.
    const Envelope flat(0, 10, 0, 5);
    expectBounds(flat, {0, 10, 0, 5, kInf, -kInf, kInf, -kInf});
    EXPECT_TRUE(flat.isXInit());
    EXPECT_TRUE(flat.isYInit());
    EXPECT_FALSE(flat.isZInit());
    EXPECT_FALSE(flat.isMInit());
    EXPECT_TRUE(flat.IsInit());

    // Stored as given: inverted ranges and NaN are kept.
    expectBounds(Envelope(9, 1, kNaN, 2, 5, 5, -kInf, kInf), {9, 1, kNaN, 2, 5, 5, -kInf, kInf});
}

TEST(EnvelopeTest, CopyMoveAssignAndResetCarryAllEightBounds) {
    const Envelope source(1, 2, 3, 4, 5, 6, 7, 8);
    const Envelope copied(source);
    expectBounds(copied, boundsOf(source));
    // A separate copy is moved from, so that source stays intact for the comparisons that follow.
    Envelope temporary(source);
    const Envelope moved(std::move(temporary));
    expectBounds(moved, boundsOf(source));

    Envelope assigned;
    Envelope& self = (assigned = source);
    EXPECT_EQ(&self, &assigned);
    expectBounds(assigned, boundsOf(source));

    Envelope reset(source);
    // Takes its arguments in field order like the constructor and does not sort them: x ends up
    // with lower -1 and upper -2.
    reset.resetExtents(-1, -2, -3, -4, -5, -6, -7, -8);
    expectBounds(reset, {-1, -2, -3, -4, -5, -6, -7, -8});
    // Checked at compile time. A member with its own copy logic, or a hand-written copy
    // constructor, would stop the build here.
    static_assert(std::is_trivially_copyable_v<Envelope>, "a plain record of eight doubles");
}

// Whether one axis is set, tried on each of the four axes in turn with the others empty, so a
// test that reads the wrong fields or an IsInit that looks at x alone shows up.
TEST(EnvelopeTest, AxisIsSetUnlessABoundHoldsItsEmptyValue) {
    // The table amounts to this rule: an axis is set when its lower bound is not +inf and its
    // upper bound is not -inf. So (-inf, +inf) is set, (5, -inf) is not, and (10, 0) is set
    // although inverted. NaN differs from both infinities and therefore counts as set unless the
    // other bound holds its empty value.
    struct Case {
        const char* name;
        double lower;
        double upper;
        bool set;
    };
    // clang-format off
    const Case cases[] = {
        {"ordinary range", 0, 10, true},
        {"empty values", kInf, -kInf, false},
        {"only lower changed", 5, -kInf, false},
        {"only upper changed", kInf, 5, false},
        {"upper +inf is a bound", kInf, kInf, false},
        {"lower -inf is a bound", -kInf, -kInf, false},
        {"whole line", -kInf, kInf, true},
        {"inverted range", 10, 0, true},
        {"NaN lower", kNaN, 3, true},
        {"NaN upper", 3, kNaN, true},
        {"NaN both", kNaN, kNaN, true},
        {"NaN lower, empty upper", kNaN, -kInf, false},
        {"empty lower, NaN upper", kInf, kNaN, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (std::size_t axis = 0; axis < 4; ++axis) {
            // Indexing the literal yields a single letter, which is appended to the string; axis 2
            // gives Z.
            SCOPED_TRACE(std::string(c.name) + ", axis " + "XYZM"[axis]);
            Bounds b = kEmpty;
            // Overwrites one pair in an otherwise empty set of bounds. For axis 2 these are
            // elements 4 and 5, minZ and maxZ.
            b[2 * axis] = c.lower;
            b[2 * axis + 1] = c.upper;
            const Envelope e = envelopeOf(b);
            const bool flags[] = {e.isXInit(), e.isYInit(), e.isZInit(), e.isMInit()};
            // Looks at all four flags, not just the one under test, so a flag that reads a
            // neighbouring axis fails for an axis left empty.
            for (std::size_t other = 0; other < 4; ++other) {
                EXPECT_EQ(flags[other], other == axis && c.set) << "flag of axis " << other;
            }
            // With a single axis filled, the overall flag has to equal that axis's own flag.
            EXPECT_EQ(e.IsInit(), c.set);
        }
    }
}

// Shared by the Contains and Intersects tables. The order of the two boxes matters: expected is
// the answer of receiver when asked about other, and containment is not symmetric.
struct PairCase {
    const char* name;
    Bounds receiver;
    Bounds other;
    bool expected;
};

// `other` equal to kBox except that one bound on one axis is replaced.
Bounds boxWith(std::size_t index, double value) {
    Bounds b = kBox;
    // The index follows boundsOf: boxWith(5, 201) raises maxZ from 200 to 201, so the box sticks
    // out of kBox on z alone.
    b[index] = value;
    return b;
}

// Bounds are inclusive, and on each axis the receiver's lower must be at most the other's and its
// upper at least the other's. An empty other passes against a NaN-free receiver, because +inf is
// at least any lower bound and -inf at most any upper one. A NaN bound on either side makes a
// comparison false, and with it the answer.
TEST(EnvelopeTest, Contains) {
    const Bounds flat = {0, 10, 0, 5, kInf, -kInf, kInf, -kInf};
    const Bounds flatInside = {2, 8, 1, 4, kInf, -kInf, kInf, -kInf};
    // Against a flat receiver this fails on z: the receiver's lower bound +inf is not at most 120.
    const Bounds withZInside = {2, 8, 1, 4, 120, 180, 1500, 1600};
    // clang-format off
    const PairCase cases[] = {
        {"box contains itself", kBox, kBox, true},
        {"equal bounds count as contained", kBox, {0, 10, 0, 5, 100, 200, 1000, 2000}, true},
        {"strictly inside", kBox, {1, 9, 1, 4, 110, 190, 1100, 1900}, true},
        {"x lower sticks out", kBox, boxWith(0, -1), false},
        {"x upper sticks out", kBox, boxWith(1, 11), false},
        {"y lower sticks out", kBox, boxWith(2, -1), false},
        {"y upper sticks out", kBox, boxWith(3, 6), false},
        {"z lower sticks out", kBox, boxWith(4, 99), false},
        {"z upper sticks out", kBox, boxWith(5, 201), false},
        {"m lower sticks out", kBox, boxWith(6, 999), false},
        {"m upper sticks out", kBox, boxWith(7, 2001), false},
        // An axis at its empty values on both sides passes both of its comparisons.
        {"flat box contains itself", flat, flat, true},
        {"flat box contains a flat box inside", flat, flatInside, true},
        {"z and m set contain a flat box inside", kBox,
         {2, 8, 1, 4, kInf, -kInf, kInf, -kInf}, true},
        {"flat box does not contain one with z set", flat, withZInside, false},
        {"empty contains empty", kEmpty, kEmpty, true},
        {"empty does not contain a box", kEmpty, kBox, false},
        {"empty does not contain a flat box", kEmpty, flat, false},
        {"box contains empty", kBox, kEmpty, true},
        {"flat box contains empty", flat, kEmpty, true},
        {"NaN in receiver", boxWith(3, kNaN), {1, 9, 1, 4, 110, 190, 1100, 1900}, false},
        {"NaN in other", kBox, boxWith(6, kNaN), false},
        {"NaN box does not contain empty", boxWith(0, kNaN), kEmpty, false},
    };
    // clang-format on
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(envelopeOf(c.receiver).Contains(envelopeOf(c.other)), c.expected);
    }
}

TEST(EnvelopeTest, Intersects) {
    // Contains accepts this box against itself but Intersects does not, so containment does not
    // imply intersection once an axis is empty.
    const Bounds flat = {0, 10, 0, 5, kInf, -kInf, kInf, -kInf};
    // clang-format off
    const PairCase cases[] = {
        {"identical boxes", kBox, kBox, true},
        {"partial overlap", kBox, {5, 15, 2, 8, 150, 250, 1500, 2500}, true},
        {"touch: other.maxX == minX", kBox, {-5, 0, 0, 5, 100, 200, 1000, 2000}, true},
        {"touch: other.minX == maxX", kBox, {10, 20, 0, 5, 100, 200, 1000, 2000}, true},
        {"touch on m", kBox, {0, 10, 0, 5, 100, 200, 2000, 3000}, true},
        {"apart on x below", kBox, {-5, -1, 0, 5, 100, 200, 1000, 2000}, false},
        {"apart on x above", kBox, {11, 15, 0, 5, 100, 200, 1000, 2000}, false},
        {"apart on y", kBox, {0, 10, 6, 9, 100, 200, 1000, 2000}, false},
        {"apart on z", kBox, {0, 10, 0, 5, 201, 300, 1000, 2000}, false},
        {"apart on m", kBox, {0, 10, 0, 5, 100, 200, 0, 999}, false},
        // All four axes take part: -inf is not at least +inf.
        {"identical flat boxes", flat, flat, false},
        {"flat box and full box", flat, kBox, false},
        {"empty and empty", kEmpty, kEmpty, false},
        {"inverted axis on both", boxWith(0, 20), boxWith(0, 20), false},
        {"NaN in receiver", boxWith(1, kNaN), kBox, false},
        {"NaN in other", kBox, boxWith(4, kNaN), false},
    };
    // clang-format on
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(envelopeOf(c.receiver).Intersects(envelopeOf(c.other)), c.expected);
    }
}

// Intersect works in place and has three outcomes. Overlapping boxes are narrowed to the larger
// lower and smaller upper bound: x 0..10 with 5..15 leaves 5..10. Boxes that do not intersect
// leave the receiver empty on all axes, including those that did overlap. A receiver that overlaps
// but has no set axis takes over the other's bounds.
TEST(EnvelopeTest, Intersect) {
    struct Case {
        const char* name;
        Bounds receiver;
        Bounds other;
        Bounds expected;
    };
    // The empty z and m axes keep two such boxes from intersecting, so even identical ones lose
    // their x and y ranges.
    const Bounds flat = {0, 10, 0, 5, kInf, -kInf, kInf, -kInf};
    // No axis set (the lower bound is +inf everywhere), yet overlapping an envelope whose
    // upper bounds are +inf: the other's bounds are taken whole.
    const Bounds unsetHigh = {kInf, kInf, kInf, kInf, kInf, kInf, kInf, kInf};
    // Tells copying from narrowing: the larger of +inf and 0 would be +inf, whereas the expected
    // lower bound on x is 0.
    const Bounds reachingUp = {0, kInf, 1, kInf, 2, kInf, 3, kInf};
    // The mirrored case, unset through its upper bounds. Narrowing would keep -inf as the upper
    // bound on x; copying gives 5.
    const Bounds unsetLow = {-kInf, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf};
    const Bounds reachingDown = {-kInf, 5, -kInf, 6, -kInf, 7, -kInf, 8};
    // clang-format off
    const Case cases[] = {
        {"identical", kBox, kBox, kBox},
        {"overlap takes larger lower and smaller upper bounds", kBox,
         {5, 15, -2, 3, 150, 250, 500, 1500}, {5, 10, 0, 3, 150, 200, 1000, 1500}},
        {"other inside", kBox, {1, 2, 1, 2, 110, 120, 1100, 1200},
         {1, 2, 1, 2, 110, 120, 1100, 1200}},
        {"touching gives a zero-width axis", kBox, {-5, 0, 0, 5, 100, 200, 1000, 2000},
         {0, 0, 0, 5, 100, 200, 1000, 2000}},
        {"apart empties", kBox, {20, 30, 0, 5, 100, 200, 1000, 2000}, kEmpty},
        {"flat boxes never overlap", flat, flat, kEmpty},
        {"inverted axis empties", boxWith(2, 9), boxWith(2, 9), kEmpty},
        {"NaN in other empties", kBox, boxWith(5, kNaN), kEmpty},
        {"NaN in receiver empties", boxWith(7, kNaN), kBox, kEmpty},
        {"receiver without set axis copies other (+inf)", unsetHigh, reachingUp, reachingUp},
        {"receiver without set axis copies other (-inf)", unsetLow, reachingDown,
         reachingDown},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Envelope receiver = envelopeOf(c.receiver);
        receiver.Intersect(envelopeOf(c.other));
        expectBounds(receiver, c.expected);
    }
}

// Merge widens each bound on its own. In the row that grows partly, x 0..10 with 5..20 becomes
// 0..20, because the stored lower bound 0 is already smaller and only the upper one moves. Merging
// an empty box leaves the receiver as it was.
TEST(EnvelopeTest, MergeEnvelope) {
    struct Case {
        const char* name;
        Bounds receiver;
        Bounds other;
        Bounds expected;
    };
    // Its empty axes must stay empty after a merge into an empty receiver, so that a flat box does
    // not gain a height or measure range.
    const Bounds flat = {0, 10, 0, 5, kInf, -kInf, kInf, -kInf};
    // clang-format off
    const Case cases[] = {
        {"into empty", kEmpty, kBox, kBox},
        {"flat into empty keeps z and m empty", kEmpty, flat, flat},
        {"empty into box changes nothing", kBox, kEmpty, kBox},
        {"grows every bound", kBox, {-1, 11, -2, 6, 50, 250, 500, 2500},
         {-1, 11, -2, 6, 50, 250, 500, 2500}},
        {"inside changes nothing", kBox, {1, 9, 1, 4, 110, 190, 1100, 1900}, kBox},
        {"grows only where the other reaches out", kBox, {5, 20, 1, 4, 0, 150, 1500, 1600},
         {0, 20, 0, 5, 0, 200, 1000, 2000}},
        // The stored bound stays only on a true strict comparison; unordered takes the other's.
        {"NaN in receiver is replaced", boxWith(0, kNaN), kBox, kBox},
        {"NaN in other is taken", kBox, boxWith(3, kNaN), boxWith(3, kNaN)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Envelope receiver = envelopeOf(c.receiver);
        receiver.Merge(envelopeOf(c.other));
        expectBounds(receiver, c.expected);
    }
}

TEST(EnvelopeTest, MergePoint) {
    Envelope e;
    // The first point has to set both bounds of each axis in one call. Updating the upper bound
    // only when the lower one did not change would leave it at -inf here.
    e.Merge(1, 2, 3, 4);
    expectBounds(e, {1, 1, 2, 2, 3, 3, 4, 4});
    EXPECT_TRUE(e.isXInit() && e.isYInit() && e.isZInit() && e.isMInit());

    // Moves individual bounds: x gains a lower -1, y an upper 5 and m an upper 10, while z stays
    // at 3..3.
    e.Merge(-1, 5, 3, 10);
    expectBounds(e, {-1, 1, 2, 5, 3, 3, 4, 10});
    e.Merge(0, 3, 3, 5);  // inside: unchanged
    expectBounds(e, {-1, 1, 2, 5, 3, 3, 4, 10});

    Envelope withNaN;
    // NaN compares false with the infinities, so it replaces both x bounds, and the axis then
    // counts as set.
    withNaN.Merge(kNaN, 2, 3, 4);
    expectBounds(withNaN, {kNaN, kNaN, 2, 2, 3, 3, 4, 4});
    EXPECT_TRUE(withNaN.isXInit());
    // The next number displaces the NaN again: x restarts as 7..7, so the NaN leaves no trace in
    // the result.
    withNaN.Merge(7, 2, 3, 4);
    expectBounds(withNaN, {7, 7, 2, 2, 3, 3, 4, 4});
}

}  // namespace
