#pragma once

#include "vek/qor/msn/Entity.h"

namespace vek::qor::msn {

/// A payload a vehicle carries.
class VEK_MSN_API Sensor : public Entity {
public:
    explicit Sensor(const CPLString& name = CPLString());
};

}  // namespace vek::qor::msn
