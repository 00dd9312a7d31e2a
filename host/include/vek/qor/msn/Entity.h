#pragma once

#include <cpl_string.h>

#include <map>
#include <vector>

#include "vek/qor/Coordinate.h"
#include "vek/qor/Export.h"
#include "vek/qor/msn/Geometry.h"
#include "vek/qor/qnt/Property.h"

namespace vek::qor::msn {

/// Anything a mission speaks of: a name, a shape, a position, an ordered property map and
/// the entities it is made of.
///
/// Subclasses add no data, only named views of these, so copying or assigning through
/// `Entity` carries everything, also an `Actpoint` into a `Waypoint`.
class VEK_MSN_API Entity {
public:
    using PropertyMap = std::map<CPLString, qnt::Property>;

    /// The class that built the entity's data; it travels with the data through copies.
    enum class Kind {
        Entity,
        Route,
        Waypoint,
        Actpoint,
        Sensor,
        Vehicle,
        Player,
        Target,
        Mission,
        Plan,
        Order,
        Project,
    };

    explicit Entity(const CPLString& name = CPLString(), const Geometry& shape = Geometry(),
                    const Coordinate& position = Coordinate());
    Entity(const Entity& other);
    Entity(Entity&& other) noexcept;
    Entity& operator=(const Entity& other);
    Entity& operator=(Entity&& other) noexcept;
    virtual ~Entity();

    VEK_IN_PLACE CPLString& name() noexcept { return name_; }
    VEK_IN_PLACE CPLString name() const { return name_; }
    VEK_IN_PLACE Geometry& shape() noexcept { return shape_; }
    VEK_IN_PLACE Geometry shape() const { return shape_; }
    VEK_IN_PLACE Coordinate& position() noexcept { return position_; }
    VEK_IN_PLACE Coordinate position() const noexcept { return position_; }
    VEK_IN_PLACE PropertyMap& properties() noexcept { return properties_; }
    VEK_IN_PLACE PropertyMap properties() const { return properties_; }
    VEK_IN_PLACE Kind kind() const noexcept { return kind_; }
    /// The kind's class name ("Waypoint", "Actpoint", ...).
    static const char* kindName(Kind kind) noexcept;

protected:
    Entity(Kind kind, const CPLString& name, const Geometry& shape, const Coordinate& position);

    /// The property under `key`, created empty when missing.
    qnt::Property& attribute(const char* key);
    /// A copy of the property under `key`; an empty one when missing.
    qnt::Property attributeValue(const char* key) const;

    VEK_IN_PLACE std::vector<Entity>& parts() noexcept { return parts_; }
    VEK_IN_PLACE const std::vector<Entity>& parts() const noexcept { return parts_; }
    /// The part at `index`, created as a default entity when the entity has fewer parts.
    Entity& part(std::size_t index);
    /// A copy of the part at `index`; a default entity when there is none.
    Entity partValue(std::size_t index) const;

private:
    Kind kind_;
    CPLString name_;
    Geometry shape_;
    Coordinate position_;
    PropertyMap properties_;
    std::vector<Entity> parts_;
};

}  // namespace vek::qor::msn
