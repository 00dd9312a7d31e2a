#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace firepoint::tools {

/// A detection's acquisition time as satellite fire services publish it: a date cell
/// ("2026-08-02") and an optional time cell of the hour and minute in UTC ("942", "0942",
/// "09:42", "09:42:10"). Returns "2026-08-02T09:42:00Z" (the seconds 0 unless given), or the
/// date alone without a time cell; none when a cell does not read as a real date or time, so
/// that a damaged cell is left out of the first and last time rather than ordered wrongly.
/// The text orders as the times do.
std::optional<std::string> acquisitionTime(std::string_view date, std::optional<std::string_view> time);

}  // namespace firepoint::tools
