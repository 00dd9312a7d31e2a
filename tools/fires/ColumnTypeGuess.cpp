/*
 * Finds a column's type by elimination: every type starts out possible, and a cell can only rule
 * types out. The result therefore depends neither on the order of the cells nor on how they were
 * split before merging. The kind is read from what is left, narrowest first, and single cells are
 * then tested against it and converted to it.
 */
#include "fires/ColumnTypeGuess.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace firepoint::tools {
namespace {

using vek::qor::qnt::Property;

// Decimal digits a double gives back unchanged from any decimal of that many.
constexpr int kRealDigits = 15;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits from `at`; the index after them.
std::size_t skipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

// An optional minus, then "0" or digits without a leading zero; the index after it, or 0 when
// the text does not start so.
std::size_t plainWholePart(std::string_view text) {
    // Returning 0 can mean failure because a match takes at least one digit: "-12.5" gives 3,
    // "007" gives 0.
    std::size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const std::size_t digits = at;
    at = skipDigits(text, at);
    if (at == digits) return 0;
    if (text[digits] == '0' && at - digits > 1) return 0;
    return at;
}

bool isPlainInteger(std::string_view text) {
    const std::size_t end = plainWholePart(text);
    // "-0" is refused since an integer would lose its sign; it can still be a real.
    return end != 0 && end == text.size() && text != "-0";
}

// A plain decimal: the whole part as above, an optional fraction with digits, an optional
// exponent; at most kRealDigits significant digits.
bool isPlainReal(std::string_view text) {
    std::size_t at = plainWholePart(text);
    if (at == 0) return false;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction = ++at;
        at = skipDigits(text, at);
        if (at == fraction) return false;
    }
    const std::size_t mantissaEnd = at;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t exponent = at;
        at = skipDigits(text, at);
        if (at == exponent) return false;
    }
    if (at != text.size()) return false;
    int significant = 0;
    bool leading = true;
    for (std::size_t i = 0; i < mantissaEnd; ++i) {
        if (!isDigit(text[i])) continue;
        // Zeros before the first other digit do not count, but later ones do: "0.00120" has three
        // significant digits. The exponent's digits lie beyond the loop's end.
        if (leading && text[i] == '0') continue;
        leading = false;
        ++significant;
    }
    if (significant > kRealDigits) return false;
    const std::string copy(text);
    // The library sets errno on failure but does not clear it on success, so an old ERANGE would
    // condemn a good cell.
    errno = 0;
    const double value = std::strtod(copy.c_str(), nullptr);
    return errno != ERANGE && std::isfinite(value);
}

}  // namespace

void ColumnTypeGuess::add(std::string_view cell) {
    if (cell.empty()) return;
    if (integer_) {
        if (isPlainInteger(cell)) {
            const std::string copy(cell);
            errno = 0;
            const long long value = std::strtoll(copy.c_str(), nullptr, 10);
            if (errno == ERANGE) {
                // Too large for 64 bits means at least 19 digits, so the check for reals fails too
                // and the column becomes text.
                integer_ = false;
            } else if (value < std::numeric_limits<std::int32_t>::min() ||
                       value > std::numeric_limits<std::int32_t>::max()) {
                integer32_ = false;
            }
        } else {
            integer_ = false;
        }
    }
    // Checked even while the column still looks like integers, because a later cell may end that.
    // After "1234567890123456", with 16 digits, a "1.5" makes the column text, not real.
    if (real_ && !isPlainReal(cell)) real_ = false;
}

void ColumnTypeGuess::merge(const ColumnTypeGuess& other) noexcept {
    integer_ = integer_ && other.integer_;
    integer32_ = integer32_ && other.integer32_;
    real_ = real_ && other.real_;
}

Property::Kind ColumnTypeGuess::kind() const noexcept {
    // A guess that took only empty cells, or none, still has every flag set and answers Integer.
    if (integer_) return integer32_ ? Property::Kind::Integer : Property::Kind::Integer64;
    if (real_) return Property::Kind::Real;
    return Property::Kind::String;
}

bool ColumnTypeGuess::holds(std::string_view cell) const {
    ColumnTypeGuess alone;
    // An empty cell leaves the fresh guess at Integer, so it is held by every kind.
    alone.add(cell);
    const Property::Kind own = alone.kind();
    switch (kind()) {
        case Property::Kind::Integer: return own == Property::Kind::Integer;
        case Property::Kind::Integer64: return own == Property::Kind::Integer || own == Property::Kind::Integer64;
        case Property::Kind::Real: return own != Property::Kind::String;
        default: return true;
    }
}

Property ColumnTypeGuess::valueOf(std::string_view cell) const {
    // The C conversions need a terminated string, which a view does not promise. They report
    // nothing here: a cell that does not fit the kind, such as "abc" among integers, would turn
    // into 0, so test it with holds() first.
    const std::string text(cell);
    switch (kind()) {
        case Property::Kind::Integer: return Property(static_cast<int>(std::strtol(text.c_str(), nullptr, 10)));
        case Property::Kind::Integer64: return Property(static_cast<GIntBig>(std::strtoll(text.c_str(), nullptr, 10)));
        case Property::Kind::Real: return Property(std::strtod(text.c_str(), nullptr));
        default: return Property(text);
    }
}

}  // namespace firepoint::tools
