#pragma once

#include "vek/qor/msn/Mission.h"

namespace vek::qor::msn {

/// A mission as it is ordered, before planning.
class VEK_MSN_API Order : public Mission {
public:
    explicit Order(const CPLString& name = CPLString(), const Player& performer = Player(),
                   const Player& commander = Player(), const Entity& origination = Entity(),
                   const Entity& destination = Entity(),
                   const CPLString& plannerName = CPLString());
};

}  // namespace vek::qor::msn
