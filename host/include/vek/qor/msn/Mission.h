/*
 * Describes a mission as an entity whose parties and places have fixed part indices and whose
 * planner name is a property. It adds no data members, so a copy through `Entity` loses nothing.
 */
#pragma once

#include "vek/qor/msn/Entity.h"
#include "vek/qor/msn/Player.h"

namespace vek::qor::msn {

/// A task for a vehicle: who performs it, who commands it, where it starts and ends, and
/// which planner driver plans it.
class VEK_MSN_API Mission : public Entity {
public:
    explicit Mission(const CPLString& name = CPLString(), const Player& performer = Player(),
                     const Player& commander = Player(), const Entity& origination = Entity(),
                     const Entity& destination = Entity(),
                     const CPLString& plannerName = CPLString());

    // Returned by value: editing the result leaves the mission unchanged until it is passed to
    // `setPerformer`.
    Player performer() const;
    void setPerformer(const Player& player);
    Player commander() const;
    void setCommander(const Player& player);
    Entity& origination();
    Entity origination() const;
    Entity& destination();
    Entity destination() const;
    // On a non-const mission even a read picks this overload, which inserts an empty property when
    // the key is missing.
    VEK_IN_PLACE qnt::Property& plannerName() { return attribute("plannerName"); }
    VEK_IN_PLACE qnt::Property plannerName() const { return attributeValue("plannerName"); }

protected:
    Mission(Kind kind, const CPLString& name, const Player& performer, const Player& commander,
            const Entity& origination, const Entity& destination, const CPLString& plannerName);

    static constexpr std::size_t kPerformerPart = 0;
    static constexpr std::size_t kCommanderPart = 1;
    static constexpr std::size_t kOriginationPart = 2;
    static constexpr std::size_t kDestinationPart = 3;
    // `Plan` keeps its route at this index, 4; a fifth part added here would move the route to 5.
    static constexpr std::size_t kPartCount = 4;
};

}  // namespace vek::qor::msn
