/*
 * Pairs a geometry with named attributes and compares such pairs by value.
 */
#include "vek/qor/msn/Feature.h"

#include <utility>

namespace vek::qor::msn {

Feature::Feature(Geometry geometry, std::map<CPLString, qnt::Property> attributes)
        : geometry_(std::move(geometry)), attributes_(std::move(attributes)) {}

bool Feature::operator==(const Feature& other) const {
    if (geometry_ != other.geometry_ || attributes_.size() != other.attributes_.size()) {
        return false;
    }
    // The maps are sorted by key and equally long here, so walking them in step finds any
    // differing key or value. A NaN attribute makes a feature unequal even to itself.
    auto mine = attributes_.begin();
    auto theirs = other.attributes_.begin();
    for (; mine != attributes_.end(); ++mine, ++theirs) {
        if (mine->first != theirs->first || mine->second != theirs->second) return false;
    }
    return true;
}

}  // namespace vek::qor::msn
