/*
 * Parses an operator's wind text strictly from left to right, checking its form before its ranges,
 * so a caller gets either a complete `Wind` or an exception.
 */
#include "vehicle/Wind.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace firepoint::tools {
namespace {

// The number `text` starts with, `end` after it; NaN when it does not start with one.
double numberAt(const char* text, const char** end) {
    char* stop = nullptr;
    const double value = std::strtod(text, &stop);
    *end = stop;
    // `strtod` leaves `stop` at `text` when it converts nothing, which tells a missing number from
    // a real 0.
    return stop == text ? std::nan("") : value;
}

}  // namespace

Wind windFromText(const char* text) {
    const std::string quoted = std::string("\"") + text + "\"";
    const char* at = text;
    const double speed = numberAt(at, &at);
    if (std::isnan(speed) || *at != ',') {
        throw std::invalid_argument(quoted + " is not SPEED,FROM (metres per second, degrees it blows from)");
    }
    const double from = numberAt(at + 1, &at);
    // The second number must end the text, so "5,270x" is refused.
    if (std::isnan(from) || *at != '\0') {
        throw std::invalid_argument(quoted + " is not SPEED,FROM (metres per second, degrees it blows from)");
    }
    // "inf" parses as a number and is turned away by the upper bound.
    if (!(speed >= 0.0 && speed <= kMostWindSpeed)) {
        throw std::invalid_argument(quoted + ": the wind speed is in [0, 60] m/s");
    }
    if (!(from >= 0.0 && from <= 360.0)) {
        throw std::invalid_argument(quoted + ": the direction it blows from is in [0, 360] degrees");
    }
    // Folds 360 to 0 to keep `fromDegrees` below 360: "5,360" gives {5, 0}.
    return Wind{speed, from == 360.0 ? 0.0 : from};
}

}  // namespace firepoint::tools
