/*
 * Keeps the two players and two places of a mission as the first four parts of its entity, and the
 * planner name as a property. Performer and commander are returned as copies, so a change to one
 * reaches the mission only through its setter.
 */
#include "vek/qor/msn/Mission.h"

namespace vek::qor::msn {

Mission::Mission(const CPLString& name, const Player& performer, const Player& commander,
                 const Entity& origination, const Entity& destination, const CPLString& plannerName)
        : Mission(Kind::Mission, name, performer, commander, origination, destination,
                  plannerName) {}

Mission::Mission(Kind kind, const CPLString& name, const Player& performer, const Player& commander,
                 const Entity& origination, const Entity& destination, const CPLString& plannerName)
        : Entity(kind, name, Geometry(), Coordinate()) {
    // The spare slot lets one further part, such as a plan's route, be added without moving these
    // four.
    parts().reserve(kPartCount + 1);
    // The order of these four must match the part indices that the accessors below use.
    parts().push_back(performer);
    parts().push_back(commander);
    parts().push_back(origination);
    parts().push_back(destination);
    if (!plannerName.empty()) attribute("plannerName") = plannerName;
}

Player Mission::performer() const {
    return Player(partValue(kPerformerPart));
}
void Mission::setPerformer(const Player& player) {
    part(kPerformerPart) = player;
}
Player Mission::commander() const {
    return Player(partValue(kCommanderPart));
}
void Mission::setCommander(const Player& player) {
    part(kCommanderPart) = player;
}
Entity& Mission::origination() {
    // The reference points into the parts list and becomes invalid when that list reallocates.
    return part(kOriginationPart);
}
Entity Mission::origination() const {
    return partValue(kOriginationPart);
}
Entity& Mission::destination() {
    return part(kDestinationPart);
}
Entity Mission::destination() const {
    return partValue(kDestinationPart);
}

}  // namespace vek::qor::msn
