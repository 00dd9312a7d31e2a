#pragma once

#include <limits>

#include "vek/qor/Export.h"

/// An extent on four axes: x, y, z and the measure.
///
/// An axis is set when its lower bound is not +inf and its upper bound is not -inf; the empty
/// envelope holds +inf lower and -inf upper bounds on every axis. Bounds are stored as given:
/// nothing checks or reorders a lower bound against its upper bound, and NaN is kept. Every
/// comparison is an ordered one, so a NaN bound fails it.
struct VEK_QOR_API Envelope {
    static constexpr double kEmptyLower = std::numeric_limits<double>::infinity();
    static constexpr double kEmptyUpper = -std::numeric_limits<double>::infinity();

    double minX;
    double maxX;
    double minY;
    double maxY;
    double minZ;
    double maxZ;
    double minM;
    double maxM;

    /// Bounds in field order: lower and upper bound of each axis in turn.
    VEK_IN_PLACE constexpr Envelope(double minX_ = kEmptyLower, double maxX_ = kEmptyUpper,
                                    double minY_ = kEmptyLower, double maxY_ = kEmptyUpper,
                                    double minZ_ = kEmptyLower, double maxZ_ = kEmptyUpper,
                                    double minM_ = kEmptyLower, double maxM_ = kEmptyUpper) noexcept
            : minX(minX_),
              maxX(maxX_),
              minY(minY_),
              maxY(maxY_),
              minZ(minZ_),
              maxZ(maxZ_),
              minM(minM_),
              maxM(maxM_) {}

    // Trivial: copied as plain data, so there is no code of theirs to carry.
    constexpr Envelope(const Envelope&) noexcept = default;
    constexpr Envelope(Envelope&&) noexcept = default;
    Envelope& operator=(const Envelope&) noexcept = default;
    Envelope& operator=(Envelope&&) noexcept = default;

    VEK_IN_PLACE void resetExtents(double minX_, double maxX_, double minY_, double maxY_,
                                   double minZ_, double maxZ_, double minM_,
                                   double maxM_) noexcept {
        minX = minX_;
        maxX = maxX_;
        minY = minY_;
        maxY = maxY_;
        minZ = minZ_;
        maxZ = maxZ_;
        minM = minM_;
        maxM = maxM_;
    }

    VEK_IN_PLACE bool isXInit() const noexcept {
        return minX != kEmptyLower && maxX != kEmptyUpper;
    }
    VEK_IN_PLACE bool isYInit() const noexcept {
        return minY != kEmptyLower && maxY != kEmptyUpper;
    }
    VEK_IN_PLACE bool isZInit() const noexcept {
        return minZ != kEmptyLower && maxZ != kEmptyUpper;
    }
    VEK_IN_PLACE bool isMInit() const noexcept {
        return minM != kEmptyLower && maxM != kEmptyUpper;
    }

    /// Whether any axis is set.
    VEK_IN_PLACE bool IsInit() const noexcept {
        return isXInit() || isYInit() || isZInit() || isMInit();
    }

    /// Equal bounds count as contained.
    VEK_IN_PLACE bool Contains(const Envelope& other) const noexcept {
        return other.minX >= minX && maxX >= other.maxX && other.minY >= minY &&
               maxY >= other.maxY && other.minZ >= minZ && maxZ >= other.maxZ &&
               other.minM >= minM && maxM >= other.maxM;
    }

    /// Boxes that only touch overlap. All four axes take part, so two boxes that are both
    /// empty on an axis never overlap.
    VEK_IN_PLACE bool Intersects(const Envelope& other) const noexcept {
        return other.maxX >= minX && maxX >= other.minX && other.maxY >= minY &&
               maxY >= other.minY && other.maxZ >= minZ && maxZ >= other.minZ &&
               other.maxM >= minM && maxM >= other.minM;
    }

    /// Shrinks this envelope to the overlap with `other`, or empties it when there is none.
    VEK_IN_PLACE void Intersect(const Envelope& other) noexcept {
        if (!Intersects(other)) {
            *this = Envelope();
            return;
        }
        if (IsInit()) {
            minX = minX > other.minX ? minX : other.minX;
            maxX = maxX < other.maxX ? maxX : other.maxX;
            minY = minY > other.minY ? minY : other.minY;
            maxY = maxY < other.maxY ? maxY : other.maxY;
            minZ = minZ > other.minZ ? minZ : other.minZ;
            maxZ = maxZ < other.maxZ ? maxZ : other.maxZ;
            minM = minM > other.minM ? minM : other.minM;
            maxM = maxM < other.maxM ? maxM : other.maxM;
        } else {
            *this = other;
        }
    }

    /// Grows this envelope to cover `other`. A bound stays only when the strict comparison
    /// holds, so an unordered one (NaN on either side) takes the incoming bound.
    VEK_IN_PLACE void Merge(const Envelope& other) noexcept {
        minX = minX < other.minX ? minX : other.minX;
        maxX = maxX > other.maxX ? maxX : other.maxX;
        minY = minY < other.minY ? minY : other.minY;
        maxY = maxY > other.maxY ? maxY : other.maxY;
        minZ = minZ < other.minZ ? minZ : other.minZ;
        maxZ = maxZ > other.maxZ ? maxZ : other.maxZ;
        minM = minM < other.minM ? minM : other.minM;
        maxM = maxM > other.maxM ? maxM : other.maxM;
    }

    /// Grows this envelope to cover the point (x, y, z, m).
    VEK_IN_PLACE void Merge(double x, double y, double z, double m) noexcept {
        minX = minX < x ? minX : x;
        maxX = maxX > x ? maxX : x;
        minY = minY < y ? minY : y;
        maxY = maxY > y ? maxY : y;
        minZ = minZ < z ? minZ : z;
        maxZ = maxZ > z ? maxZ : z;
        minM = minM < m ? minM : m;
        maxM = maxM > m ? maxM : m;
    }
};
