#include "routetext/text/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace firepoint::tools::text {
namespace {

// Room for any double in fixed notation with seven decimals up to 1e50, and for any shortest
// text.
constexpr std::size_t kBufferSize = 96;

// Above this magnitude GDAL's coordinate writer leaves fixed notation for 18 significant digits.
constexpr double kFixedNotationLimit = 1e50;

// GDAL's CSV writer prints reals with 15 significant digits: integral values below 1e15 come
// out as plain integers, larger ones in exponent notation.
constexpr double kCsvIntegralLimit = 1e15;

std::string_view shortest(char* buffer, double value) {
    const auto written = std::to_chars(buffer, buffer + kBufferSize, value);
    return std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer));
}

bool looksIntegral(std::string_view text) {
    for (const char c : text) {
        if (c == '.' || c == 'e' || c == 'n' || c == 'i') return false;
    }
    return true;
}

// Whether GDAL writes `value` as an int: a whole number within int's range.
bool isInt(double value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max() &&
           value == static_cast<double>(static_cast<int>(value));
}

// GDAL's `roundup`: one unit added to the last digit of text[0, length), carrying leftwards
// past the point; a carry out of the first digit puts a 1 in front. Returns the new length.
std::size_t roundUpLastDigit(char* text, std::size_t length) {
    const std::size_t first = text[0] == '-' ? 1 : 0;
    for (std::size_t at = length; at-- > first;) {
        if (text[at] == '.') continue;
        if (text[at] != '9') {
            ++text[at];
            return length;
        }
        text[at] = '0';
    }
    std::memmove(text + first + 1, text + first, length - first);
    text[first] = '1';
    return length + 1;
}

// GDAL's `intelliround` of a fixed-notation text: a trailing run that looks like the noise of
// binary fractions is dropped (zeros) or rounded up (nines). Returns the new length.
std::size_t trimBinaryNoise(char* text, std::size_t length) {
    const void* point = std::memchr(text, '.', length);
    if (point == nullptr || length <= 10) return length;
    const std::size_t dot = static_cast<std::size_t>(static_cast<const char*>(point) - text);
    // GDAL's count: the digits before the point, less one.
    const std::size_t before = dot - 1 - (text[0] == '-' ? 1 : 0);
    const auto from_end = [&](std::size_t k) { return text[length - k]; };
    const auto run = [&](char digit, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k <= to; ++k) {
            if (from_end(k) != digit) return false;
        }
        return true;
    };
    // A long run further in counts only where the integer part is short enough that it can
    // be noise: GDAL checks each digit unless the integer part has that many digits.
    const auto longRun = [&](char digit) {
        for (std::size_t k = 3; k <= 7; ++k) {
            if (before < k + 1 && from_end(k) != digit) return false;
        }
        return from_end(8) == digit && from_end(9) == digit;
    };
    if (run('0', 2, 6)) return length - 1;
    if (dot < length - 8 && longRun('0')) return length - 8;
    if (run('9', 2, 6)) return roundUpLastDigit(text, length - 6);
    if (dot + 9 < length && longRun('9')) return roundUpLastDigit(text, length - 9);
    return length;
}

// GDAL's `removeTrailingZeros`: none after the point but one.
std::size_t dropTrailingZeros(const char* text, std::size_t length) {
    if (std::memchr(text, '.', length) == nullptr) return length;
    while (length > 0 && text[length - 1] == '0') --length;
    return text[length - 1] == '.' ? length + 1 : length;
}

// Seven decimals: the scale, and the magnitude below which the scaled value's whole part fits a
// double's 53 bits exactly.
constexpr double kSevenDecimalScale = 1e7;
constexpr double kScaledExactlyBelow = 1e8;
// A scaled value this close to a half is left to to_chars, which rounds the exact binary value;
// the fast path's own error is some 1e-16.
constexpr double kNearHalf = 1e-6;

// `value` in fixed notation with seven decimals, rounded as std::to_chars rounds it (the exact
// binary value to nearest), without its cost for the coordinates routes hold: the product with
// 1e7 and, by a fused multiply-add, its exact rounding error give the exact scaled value's place
// between two integers. Returns the length written to `buffer`.
std::size_t sevenDecimals(char* buffer, double value) {
    const double magnitude = std::fabs(value);
    if (magnitude < kScaledExactlyBelow) {
        const double scaled = magnitude * kSevenDecimalScale;
        const double error = std::fma(magnitude, kSevenDecimalScale, -scaled);
        const double whole = std::floor(scaled);
        const double fraction = (scaled - whole) + error;
        if (std::fabs(fraction - 0.5) > kNearHalf) {
            const auto units = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1u : 0u);
            char* at = buffer;
            if (std::signbit(value)) *at++ = '-';
            at = std::to_chars(at, buffer + kBufferSize, units / 10000000u).ptr;
            *at++ = '.';
            unsigned long long decimals = units % 10000000u;
            for (int digit = 6; digit >= 0; --digit) {
                at[digit] = static_cast<char>('0' + decimals % 10u);
                decimals /= 10u;
            }
            return static_cast<std::size_t>(at + 7 - buffer);
        }
    }
    const auto written = std::to_chars(buffer, buffer + kBufferSize - 1, value, std::chars_format::fixed, 7);
    return static_cast<std::size_t>(written.ptr - buffer);
}

}  // namespace

void appendShortest(std::string& out, double value) {
    char buffer[kBufferSize];
    out += shortest(buffer, value);
}

void appendInteger(std::string& out, long long value) {
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(written.ptr - buffer));
}

void appendJsonReal(std::string& out, double value) {
    char buffer[kBufferSize];
    const std::string_view text = shortest(buffer, value);
    out += text;
    if (looksIntegral(text)) out += ".0";
}

void appendSevenDecimalCoordinate(std::string& out, double value) {
    if (std::fabs(value) > kFixedNotationLimit) {
        // GDAL writes 18 significant digits here, which read back exactly, as the shortest do.
        appendShortest(out, value);
        return;
    }
    char buffer[kBufferSize];
    std::size_t length = sevenDecimals(buffer, value);
    length = trimBinaryNoise(buffer, length);
    length = dropTrailingZeros(buffer, length);
    out.append(buffer, length);
}

void appendCsvReal(std::string& out, double value) {
    char buffer[kBufferSize];
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < kCsvIntegralLimit) {
        const auto written = std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::fixed, 0);
        out.append(buffer, static_cast<std::size_t>(written.ptr - buffer));
        return;
    }
    std::string_view text = shortest(buffer, value);
    if (looksIntegral(text)) {
        const auto written = std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::scientific);
        text = std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer));
    }
    out += text;
}

void appendCsvPosition(std::string& out, double x, double y, double z) {
    const bool wholeXY = isInt(x) && isInt(y);
    for (const double value : {x, y}) {
        if (wholeXY) {
            appendInteger(out, static_cast<int>(value));
        } else {
            char buffer[kBufferSize];
            const std::string_view text = shortest(buffer, value);
            out += text;
            // GDAL marks a whole number as real when the other one is not whole, unless the
            // number is negative (its check looks for digits only).
            if (looksIntegral(text) && (text[0] != '-' || text == "-0")) out += ".0";
        }
        out += ',';
    }
    if (isInt(z)) {
        appendInteger(out, static_cast<int>(z));
    } else {
        appendShortest(out, z);
    }
}

}  // namespace firepoint::tools::text
