#include "cli/OptionNumber.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace firepoint::tools {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the digits starting at `at` end.
std::size_t digitsFrom(const std::string& text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

// Whether `text` is [-] digits [. digits] [e [+-] digits], with digits on at least one side of
// the point and no 0 leading other digits before it: the notation std::from_chars reads, less
// what it reads beyond it. A sign of "+" and a number such as "010" are refused rather than read
// one way where a reader of C or of CLI11 reads them another (octal 8).
bool isDecimalNotation(const std::string& text) {
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') ++at;
    const std::size_t whole = digitsFrom(text, at);
    if (whole - at > 1 && text[at] == '0') return false;
    std::size_t end = whole;
    bool anyDigit = whole > at;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction = digitsFrom(text, end + 1);
        anyDigit = anyDigit || fraction > end + 1;
        end = fraction;
    }
    if (!anyDigit) return false;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        const std::size_t exponentEnd = digitsFrom(text, exponent);
        if (exponentEnd == exponent) return false;
        end = exponentEnd;
    }
    return end == text.size();
}

}  // namespace

std::optional<double> decimalNumber(const std::string& text) {
    if (!isDecimalNotation(text)) return std::nullopt;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(first, last, value, std::chars_format::general);
    if (read.ec != std::errc() || read.ptr != last || !std::isfinite(value)) return std::nullopt;
    return value == 0.0 ? 0.0 : value;
}

std::optional<double> numberByRule(const std::string& text, const NumberRule& rule) {
    const std::optional<double> value = decimalNumber(text);
    if (!value || (rule.whole && std::trunc(*value) != *value) || *value < rule.least || *value > rule.most) {
        return std::nullopt;
    }
    return value;
}

}  // namespace firepoint::tools
