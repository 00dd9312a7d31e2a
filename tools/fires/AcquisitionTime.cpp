/*
 * Checks a date cell against the calendar and a time cell against the clock, then joins them into
 * one text. The date passes through as written, while the time is first brought to two-digit
 * fields. A cell that fails its check gives no result at all, not a partial one.
 */
#include "fires/AcquisitionTime.h"

#include <algorithm>
#include <cctype>

namespace firepoint::tools {
namespace {

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Takes digits only, which callers check first; with at most four of them the value cannot
// overflow.
int number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

bool leapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool realDate(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    const std::string_view year = date.substr(0, 4), month = date.substr(5, 2), day = date.substr(8, 2);
    if (!allDigits(year) || !allDigits(month) || !allDigits(day)) return false;
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int m = number(month), d = number(day);
    // The month is checked before it indexes the table below.
    if (m < 1 || m > 12 || d < 1) return false;
    // February gains a day in leap years: 2024-02-29 passes, while 2026-02-29 exceeds 28 and
    // fails.
    return d <= kDays[m - 1] + (m == 2 && leapYear(number(year)) ? 1 : 0);
}

// "HH:MM" or "HH:MM:SS" from the forms services write; none for anything else.
std::optional<std::string> clock(std::string_view time) {
    std::string hour, minute, second;
    if (allDigits(time) && time.size() <= 4) {
        // Services drop leading zeros, so "942" becomes "0942" and "5" becomes "0005", five past
        // midnight. The size check above keeps the subtraction from wrapping.
        const std::string padded = std::string(4 - time.size(), '0') + std::string(time);
        hour = padded.substr(0, 2);
        minute = padded.substr(2, 2);
    } else if ((time.size() == 5 || time.size() == 8) && time[2] == ':' && (time.size() == 5 || time[5] == ':')) {
        hour = std::string(time.substr(0, 2));
        minute = std::string(time.substr(3, 2));
        if (time.size() == 8) second = std::string(time.substr(6, 2));
        if (!allDigits(hour) || !allDigits(minute) || (!second.empty() && !allDigits(second))) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (number(hour) > 23 || number(minute) > 59 || (!second.empty() && number(second) > 59)) return std::nullopt;
    return hour + ":" + minute + (second.empty() ? "" : ":" + second);
}

}  // namespace

std::optional<std::string> acquisitionTime(std::string_view date, std::optional<std::string_view> time) {
    if (!realDate(date)) return std::nullopt;
    if (!time) return std::string(date);
    const std::optional<std::string> hourAndMinute = clock(*time);
    if (!hourAndMinute) return std::nullopt;
    // Minutes without seconds are written with ":00", so that every time of a list orders as text.
    const std::string seconds = hourAndMinute->size() == 5 ? ":00" : "";
    // The clock text has five characters without seconds and eight with them, which decides the
    // suffix.
    return std::string(date) + "T" + *hourAndMinute + seconds + "Z";
}

}  // namespace firepoint::tools
