// Arbitrary bytes as the text of a mission file, read the way firepoint-plan reads one.
//
// The reader either builds the mission or throws MissionFileError; anything else (another
// exception, a crash, a sanitizer report, a leak) is a fault. Both ways have to keep their
// promises too: a refusal names the file first and quotes no control bytes, since it goes
// straight to a terminal; a mission that is read has finite grid positions for its origin,
// destination and every vertex of the fire, because the planner takes them as they are.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "mission/MissionFile.h"

namespace {

using firepoint::tools::MissionFile;
using firepoint::tools::MissionFileError;

constexpr char kSource[] = "fuzz.json";

[[noreturn]] void fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "mission reader fault: %s: %s\n", what, detail.c_str());
    std::abort();
}

// A line the program prints as it is: it names the file and holds no terminal control bytes.
void checkLine(const std::string& line, const char* what) {
    if (line.rfind(std::string(kSource) + ":", 0) != 0) fault(what, "does not start with the file name: " + line);
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20u || byte == 0x7Fu) fault(what, "holds a control byte: " + line);
    }
}

bool finite(const Coordinate& place) {
    return std::isfinite(place.x) && std::isfinite(place.y) && std::isfinite(place.z);
}

void checkMission(const MissionFile& mission) {
    if (!finite(mission.plan.origination().position())) fault("read", "origin not finite");
    if (!finite(mission.plan.destination().position())) fault("read", "destination not finite");
    const vek::qor::msn::Geometry fire = mission.target.shape();  // a copy: shape() const returns one
    for (const Coordinate& vertex : fire.vertices()) {
        if (!finite(vertex)) fault("read", "a vertex of the fire is not finite");
    }
    if (!std::isfinite(mission.target.relativeHeight().getAsDouble())) fault("read", "relative height not finite");
    if (!std::isfinite(mission.target.preTurnAngle().getAsDouble())) fault("read", "pre-turn angle not finite");
    for (const std::string& warning : mission.warnings) checkLine(warning, "warning");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        checkMission(firepoint::tools::parseMissionText(text, kSource));
    } catch (const MissionFileError& error) {
        checkLine(error.what(), "refusal");
    } catch (const std::exception& error) {
        fault("an exception other than MissionFileError", error.what());
    } catch (...) {
        fault("an exception other than MissionFileError", "not a std::exception");
    }
    return 0;
}
