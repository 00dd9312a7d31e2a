#pragma once

#include <optional>
#include <string>
#include <vector>

#include "route/PlannedRoute.h"

namespace firepoint::tools {

/// What became of one fire of a batch, as the overview colours it.
enum class FireStatus {
    Planned,     ///< planned (and, in a batch of missions, written)
    NotPlanned,  ///< refused, with its reason in the messages and the index
    Flown,       ///< flown in a sortie
    LeftOut,     ///< planned, but no sortie reaches it and returns
};

struct OverviewFire {
    std::string id;
    GeoPosition place;  ///< height unused
    FireStatus status = FireStatus::Planned;
};

/// One sortie's flight from the base and back.
struct OverviewFlight {
    std::string label;  ///< "sortie 2"
    std::vector<GeoPosition> line;
};

/// A whole batch on one page: every fire of the list with a position, what became of it, the
/// sorties' flights, and the base the aircraft flies from and lands at.
struct BatchOverview {
    std::string title;  ///< the fire list's name
    std::vector<OverviewFire> fires;
    std::vector<OverviewFlight> flights;
    std::optional<GeoPosition> origin;
    std::optional<GeoPosition> destination;
};

/// An SVG picture of `overview`: north up, a grid and a scale bar, every fire as a dot coloured
/// by its status (with its id beside it where there are few enough to read), each sortie's
/// flight in a colour of its own with its name, the origin and destination, a header with the
/// counts and a key. Places without a finite longitude or latitude are left out.
std::string renderBatchOverviewSvg(const BatchOverview& overview);

}  // namespace firepoint::tools
