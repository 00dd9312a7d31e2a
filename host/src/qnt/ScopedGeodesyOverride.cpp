/*
 * Keeps a chain of overrides for each thread: construction installs the object and remembers its
 * predecessor, destruction reinstates that one, so overrides must end in reverse order.
 */
#include "vek/qor/qnt/ScopedGeodesyOverride.h"

namespace vek::qor::qnt {
namespace {

thread_local ScopedGeodesyOverride* installedOverride = nullptr;

}  // namespace

ScopedGeodesyOverride::ScopedGeodesyOverride() : previous_(installedOverride) {
    installedOverride = this;
}

ScopedGeodesyOverride::~ScopedGeodesyOverride() {
    installedOverride = previous_;
}

ScopedGeodesyOverride* ScopedGeodesyOverride::current() noexcept {
    return installedOverride;
}

}  // namespace vek::qor::qnt
