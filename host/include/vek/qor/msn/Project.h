#pragma once

#include "vek/qor/msn/Mission.h"

namespace vek::qor::msn {

/// A mission that groups the work of a campaign.
class VEK_MSN_API Project : public Mission {
public:
    explicit Project(const CPLString& name = CPLString(), const Player& performer = Player(),
                     const Player& commander = Player(), const Entity& origination = Entity(),
                     const Entity& destination = Entity(),
                     const CPLString& plannerName = CPLString());
};

}  // namespace vek::qor::msn
