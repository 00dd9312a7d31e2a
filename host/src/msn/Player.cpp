/*
 * Stores a player's vehicle as part 0 of its entity; mecha() returns a copy, so changes need
 * setMecha to take effect.
 */
#include "vek/qor/msn/Player.h"

#include <utility>

namespace vek::qor::msn {

Player::Player(const CPLString& name, const Vehicle& mecha)
        : Entity(Kind::Player, name, Geometry(), Coordinate()) {
    setMecha(mecha);
}

Player::Player(Entity data) : Entity(std::move(data)) {}

Vehicle Player::mecha() const {
    return Vehicle(partValue(0));
}

void Player::setMecha(const Vehicle& vehicle) {
    part(0) = vehicle;
}

}  // namespace vek::qor::msn
