#pragma once

#include <optional>
#include <string>

namespace firepoint::tools {

/// What one numeric option accepts: a range, and whether only whole numbers make sense (a count,
/// or a value the mission holds in whole units).
struct NumberRule {
    double least;
    double most;
    bool whole;
    /// The value as the message names it: "minutes of flight from 1 to 1440".
    std::string wants;
};

/// The one way the command line reads a number: decimal notation as a person types it ("12",
/// "-3.5", ".5", "1e3"), nothing around it. Hexadecimal, "inf", "nan", a "+" sign, a leading 0
/// before other digits ("010"), spaces at either end and numbers beyond a double are not
/// numbers here. A negative zero is read as 0, so that it is
/// echoed as "0". Empty when `text` is no such number.
std::optional<double> decimalNumber(const std::string& text);

/// `text` read by `decimalNumber`, if it keeps to `rule`.
std::optional<double> numberByRule(const std::string& text, const NumberRule& rule);

}  // namespace firepoint::tools
