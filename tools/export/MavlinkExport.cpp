/*
 * Turns a route into a mission request, formats that as text and writes the text in one go. The
 * text is complete before the file is opened, so a throw while formatting leaves an existing file
 * untouched.
 */
#include "export/MavlinkExport.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "files/OutputFile.h"
#include "route/RouteMission.h"

namespace firepoint::tools {

void writeMavlinkMission(const PlannedRoute& route, MavlinkFormat format, const std::string& path,
                         const PlanFileSettings& settings) {
    const MissionRequest request = missionRequestFor(route);
    const std::string text =
        format == MavlinkFormat::PlanFile ? formatPlanFile(request, settings) : formatWaypointList(request);
    // A stream need not set errno when it fails; zero here keeps an older error out of the
    // message.
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        const int error = errno;
        throw std::runtime_error("cannot write the mission to " + OutputFile::shownName(path) +
                                 (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    }
}

}  // namespace firepoint::tools
