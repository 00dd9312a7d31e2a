/*
 * Implements the common record behind missions, routes and participants: a kind, a name, a shape,
 * a position, a property map and a list of child parts. Mutable accessors create what they are
 * asked for, while the const ones return copies and create nothing.
 */
#include "vek/qor/msn/Entity.h"

#include <utility>

namespace vek::qor::msn {

Entity::Entity(const CPLString& name, const Geometry& shape, const Coordinate& position)
        : Entity(Kind::Entity, name, shape, position) {}

Entity::Entity(Kind kind, const CPLString& name, const Geometry& shape, const Coordinate& position)
        : kind_(kind), name_(name), shape_(shape), position_(position) {}

Entity::Entity(const Entity& other) = default;
Entity::Entity(Entity&& other) noexcept = default;
Entity& Entity::operator=(const Entity& other) = default;
Entity& Entity::operator=(Entity&& other) noexcept = default;
Entity::~Entity() = default;

const char* Entity::kindName(Kind kind) noexcept {
    switch (kind) {
        case Kind::Entity: return "Entity";
        case Kind::Route: return "Route";
        case Kind::Waypoint: return "Waypoint";
        case Kind::Actpoint: return "Actpoint";
        case Kind::Sensor: return "Sensor";
        case Kind::Vehicle: return "Vehicle";
        case Kind::Player: return "Player";
        case Kind::Target: return "Target";
        case Kind::Mission: return "Mission";
        case Kind::Plan: return "Plan";
        case Kind::Order: return "Order";
        case Kind::Project: return "Project";
    }
    // Reached for a value that matches no case above.
    return "Entity";
}

qnt::Property& Entity::attribute(const char* key) {
    // An unknown key is inserted with an empty property, so even a read through this reference
    // changes the map; attributeValue does not.
    return properties_[CPLString(key)];
}

qnt::Property Entity::attributeValue(const char* key) const {
    const auto found = properties_.find(CPLString(key));
    return found == properties_.end() ? qnt::Property() : found->second;
}

Entity& Entity::part(std::size_t index) {
    // The gap is filled with default entities: part(3) on an empty entity creates parts 0 to 3.
    // Growth may reallocate, which invalidates references returned earlier.
    if (parts_.size() <= index) parts_.resize(index + 1);
    return parts_[index];
}

Entity Entity::partValue(std::size_t index) const {
    return index < parts_.size() ? parts_[index] : Entity();
}

}  // namespace vek::qor::msn
