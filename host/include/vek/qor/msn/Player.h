#pragma once

#include "vek/qor/msn/Entity.h"
#include "vek/qor/msn/Vehicle.h"

namespace vek::qor::msn {

/// A party of a mission and the vehicle it flies.
class VEK_MSN_API Player : public Entity {
public:
    explicit Player(const CPLString& name = CPLString(), const Vehicle& mecha = Vehicle());
    /// The player whose data `data` holds.
    explicit Player(Entity data);

    Vehicle mecha() const;
    void setMecha(const Vehicle& vehicle);
};

}  // namespace vek::qor::msn
