/*
 * Holds one value of a chosen kind in a variant and converts, compares and describes it.
 * Constructors and assignments store into value_ and then rebuild raw_, an OGRField whose pointers
 * lead into value_ or into two helper vectors, so a change to value_ must be followed by
 * refreshRawView(). The getAs methods read value_ by kind and throw std::invalid_argument through
 * failConversion() when the value does not fit the wanted type. The comparison operators treat
 * numbers and booleans as one family ordered by value, and keep the other kinds apart.
 */
#include "vek/qor/qnt/Property.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <type_traits>

namespace vek::qor::qnt {
namespace {

using Kind = Property::Kind;

// Booleans count as numbers here, so true compares equal to 1 and to 1.0.
bool isNumber(Kind kind) {
    return kind == Kind::Integer || kind == Kind::Integer64 || kind == Kind::Real ||
           kind == Kind::Boolean;
}

bool isWholeNumberKind(Kind kind) {
    return kind == Kind::Integer || kind == Kind::Integer64 || kind == Kind::Boolean;
}

// Parses text that is wholly a finite decimal number; no blanks, no hex, no nan or inf.
bool parseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a '-' of its own, so a '+' may not be followed by one.
    if (*first == '+' && ++first != last && *first == '-') return false;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // Requiring end == last rejects trailing text such as "5 m", and a value beyond double's
    // range, such as "1e999", comes back as an error.
    return error == std::errc() && end == last && std::isfinite(value);
}

// Accepts a whole decimal integer with an optional sign: "+5" gives 5, while "5.0", "5 " and
// values beyond 64 bits are refused.
bool parseInteger(const std::string& text, GIntBig& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a '-' of its own, so a '+' may not be followed by one.
    if (*first == '+' && ++first != last && *first == '-') return false;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

// Folds only the ASCII letters of text, whatever the locale, so word itself must be given in lower
// case.
bool equalsIgnoringCase(const std::string& text, const char* word) {
    const std::size_t length = std::strlen(word);
    if (text.size() != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

std::string formatDouble(double value) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double:
    // 0.1 gives "0.1" and 1.0 gives "1". The longest such text is 24 characters, so the buffer is
    // large enough. Infinity and NaN come out as words that parseDouble refuses.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return "?";
    return std::string(buffer, end);
}

// Writes the calendar fields as they stand, with no zone suffix; the offsets undo std::tm's years
// since 1900 and months from 0.
std::string formatDateTime(const std::tm& time) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", time.tm_year + 1900,
                  time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return buffer;
}

// Reads "2024-05-06T07:08:09", the same with a blank for the T, or a date alone. Fractions, zone
// suffixes and other trailing text are refused.
bool parseDateTime(const std::string& text, std::tm& time) {
    time = std::tm{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = 'T';
    int consumed = 0;
    // %n records how many characters were read, and it is reached only when all the fields before
    // it matched; comparing it with the length shows that nothing follows.
    const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day,
                                   &separator, &hour, &minute, &second, &consumed);
    if (fields == 7 && static_cast<std::size_t>(consumed) == text.size() &&
        (separator == 'T' || separator == ' ')) {
    } else if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) == 3 &&
               static_cast<std::size_t>(consumed) == text.size()) {
        // A date alone means midnight.
        hour = minute = second = 0;
    } else {
        return false;
    }
    // A two-character field can read as negative, as in "-5", hence the lower bounds. Second 60
    // leaves room for a leap second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
        hour < 0 || minute < 0 || second < 0) {
        return false;
    }
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    // A negative value tells the C library that it is unknown whether daylight saving time
    // applies.
    time.tm_isdst = -1;
    return true;
}

// Tells whether a value converts to To unchanged. For doubles, 3.0 passes and 3.5 does not; NaN
// fails the trunc test and infinity the range test. The upper bound is written as -min and is
// exclusive, because the 64-bit maximum, 2^63 - 1, would round up to 2^63 as a double and let that
// value in.
template <typename To, typename From>
bool fitsInteger(From value) {
    if constexpr (std::is_floating_point_v<From>) {
        // The bounds are powers of two, so these comparisons are exact.
        return std::trunc(value) == value &&
               value >= static_cast<From>(std::numeric_limits<To>::min()) &&
               value < -static_cast<From>(std::numeric_limits<To>::min());
    } else {
        // Bytes are unsigned but widen to a signed type before they are compared, so no value
        // changes sign here.
        return value >= std::numeric_limits<To>::min() && value <= std::numeric_limits<To>::max();
    }
}

// Exact comparison of whole numbers against doubles: long double holds every 64-bit integer.
int compareNumbers(long double a, long double b) {
    if (a < b) return -1;
    if (a > b) return 1;
    if (a == b) return 0;
    return 2;  // unordered
}

}  // namespace

// Starts out as Kind::None, with the raw view carrying OGR's unset markers.
Property::Property() noexcept : value_(), raw_() {
    refreshRawView();
}
Property::Property(int value) : value_(static_cast<GInt32>(value)) {
    refreshRawView();
}
Property::Property(GIntBig value) : value_(value) {
    refreshRawView();
}
Property::Property(double value) : value_(value) {
    refreshRawView();
}
Property::Property(bool value) : value_(value) {
    refreshRawView();
}
// A null pointer is stored as an empty string, so the kind is String and not None.
Property::Property(const char* value) : value_(std::string(value ? value : "")) {
    refreshRawView();
}
Property::Property(const std::string& value) : value_(value) {
    refreshRawView();
}
Property::Property(const std::tm& value) : value_(value) {
    refreshRawView();
}
Property::Property(const std::vector<GByte>& values) : value_(values) {
    refreshRawView();
}
Property::Property(const std::vector<GInt16>& values) : value_(values) {
    refreshRawView();
}
Property::Property(const std::vector<GInt32>& values) : value_(values) {
    refreshRawView();
}
Property::Property(const std::vector<double>& values) : value_(values) {
    refreshRawView();
}
Property::Property(const std::vector<GIntBig>& values) : value_(values) {
    refreshRawView();
}
// Copies each text into a std::string of its own, so the property does not depend on the list
// afterwards.
Property::Property(const CPLStringList& values) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(values.size()));
    for (int i = 0; i < values.size(); ++i) texts.emplace_back(values[i]);
    value_ = std::move(texts);
    refreshRawView();
}

// Copies only the value. The raw view has to be rebuilt, since the other's pointers lead into the
// other's storage.
Property::Property(const Property& other) : value_(other.value_) {
    refreshRawView();
}
Property::Property(Property&& other) noexcept : value_(std::move(other.value_)) {
    refreshRawView();
    // The moved-from value may have handed its storage over: its view must not point there.
    other.refreshRawView();
}
Property& Property::operator=(const Property& other) {
    if (this != &other) {
        value_ = other.value_;
        refreshRawView();
    }
    return *this;
}
Property& Property::operator=(Property&& other) noexcept {
    // Moving a string or vector onto itself could lose its contents, so self-assignment does
    // nothing.
    if (this != &other) {
        value_ = std::move(other.value_);
        refreshRawView();
        // The source keeps its kind but with moved-from contents, so its view is rebuilt as well.
        other.refreshRawView();
    }
    return *this;
}
Property::~Property() = default;

Property& Property::operator=(int value) {
    value_ = static_cast<GInt32>(value);
    refreshRawView();
    return *this;
}
Property& Property::operator=(GIntBig value) {
    value_ = value;
    refreshRawView();
    return *this;
}
Property& Property::operator=(double value) {
    value_ = value;
    refreshRawView();
    return *this;
}
Property& Property::operator=(bool value) {
    value_ = value;
    refreshRawView();
    return *this;
}
Property& Property::operator=(const char* value) {
    value_ = std::string(value ? value : "");
    refreshRawView();
    return *this;
}
Property& Property::operator=(const std::string& value) {
    value_ = value;
    refreshRawView();
    return *this;
}
Property& Property::operator=(const std::tm& value) {
    value_ = value;
    refreshRawView();
    return *this;
}

Property::Kind Property::kind() const noexcept {
    // The enumerators of Kind must stand in the same order as the alternatives of value_. Adding a
    // kind means extending both at the same place, and the switches in this class too.
    return static_cast<Kind>(value_.index());
}

bool Property::isEmpty() const noexcept {
    return value_.index() == 0;
}

// These names end up in the conversion error messages, after describe()'s text.
const char* Property::kindName(Kind kind) noexcept {
    switch (kind) {
        case Kind::None: return "nothing";
        case Kind::Integer: return "32-bit integer";
        case Kind::Integer64: return "64-bit integer";
        case Kind::Real: return "double";
        case Kind::Boolean: return "boolean";
        case Kind::String: return "string";
        case Kind::DateTime: return "date-time";
        case Kind::Bytes: return "byte list";
        case Kind::Integer16List: return "16-bit integer list";
        case Kind::IntegerList: return "32-bit integer list";
        case Kind::RealList: return "double list";
        case Kind::Integer64List: return "64-bit integer list";
        case Kind::StringList: return "string list";
    }
    return "unknown";
}

// Rebuilds raw_ from value_. Scalars are copied, while strings and most lists are lent by pointer
// without copying, so the view is good only until value_ next changes. The helper vectors are
// emptied first, so nothing from the previous kind stays behind.
void Property::refreshRawView() noexcept {
    rawIntegers_.clear();
    rawStrings_.clear();
    // Clears the whole union, so members a case does not set read as zero or null.
    std::memset(&raw_, 0, sizeof raw_);
    switch (kind()) {
        case Kind::None:
            raw_.Set.nMarker1 = OGRUnsetMarker;
            raw_.Set.nMarker2 = OGRUnsetMarker;
            raw_.Set.nMarker3 = OGRUnsetMarker;
            break;
        case Kind::Integer: raw_.Integer = std::get<GInt32>(value_); break;
        case Kind::Integer64: raw_.Integer64 = std::get<GIntBig>(value_); break;
        case Kind::Real: raw_.Real = std::get<double>(value_); break;
        case Kind::Boolean: raw_.Integer = std::get<bool>(value_) ? 1 : 0; break;
        case Kind::String:
            // OGRField wants a non-const pointer, yet the text still belongs to value_; readers of
            // the view must not modify or free it.
            raw_.String = const_cast<char*>(std::get<std::string>(value_).c_str());
            break;
        case Kind::DateTime: {
            const std::tm& time = std::get<std::tm>(value_);
            raw_.Date.Year = static_cast<GInt16>(time.tm_year + 1900);
            raw_.Date.Month = static_cast<GByte>(time.tm_mon + 1);
            raw_.Date.Day = static_cast<GByte>(time.tm_mday);
            raw_.Date.Hour = static_cast<GByte>(time.tm_hour);
            raw_.Date.Minute = static_cast<GByte>(time.tm_min);
            raw_.Date.Second = static_cast<float>(time.tm_sec);
            // In OGR, a flag of 0 means that the time zone is unknown.
            raw_.Date.TZFlag = 0;
            break;
        }
        case Kind::Bytes: {
            auto& bytes = std::get<std::vector<GByte>>(value_);
            raw_.Binary.nCount = static_cast<int>(bytes.size());
            raw_.Binary.paData = bytes.data();
            break;
        }
        case Kind::Integer16List: {
            // Allocation failure here cannot be reported; the view is then left empty.
            try {
                const auto& values = std::get<std::vector<GInt16>>(value_);
                // OGRField has no 16-bit list, so the values are widened into rawIntegers_, which
                // the view then points to.
                rawIntegers_.assign(values.begin(), values.end());
            } catch (...) {
                rawIntegers_.clear();
            }
            raw_.IntegerList.nCount = static_cast<int>(rawIntegers_.size());
            raw_.IntegerList.paList = rawIntegers_.data();
            break;
        }
        case Kind::IntegerList: {
            auto& values = std::get<std::vector<GInt32>>(value_);
            raw_.IntegerList.nCount = static_cast<int>(values.size());
            raw_.IntegerList.paList = values.data();
            break;
        }
        case Kind::RealList: {
            auto& values = std::get<std::vector<double>>(value_);
            raw_.RealList.nCount = static_cast<int>(values.size());
            raw_.RealList.paList = values.data();
            break;
        }
        case Kind::Integer64List: {
            auto& values = std::get<std::vector<GIntBig>>(value_);
            raw_.Integer64List.nCount = static_cast<int>(values.size());
            raw_.Integer64List.paList = values.data();
            break;
        }
        case Kind::StringList: {
            auto& texts = std::get<std::vector<std::string>>(value_);
            try {
                // Room for the texts plus the closing null pointer that OGR string lists end with.
                // Two texts give three entries, while nCount stays 2.
                rawStrings_.reserve(texts.size() + 1);
                for (auto& text : texts) rawStrings_.push_back(const_cast<char*>(text.c_str()));
                rawStrings_.push_back(nullptr);
                raw_.StringList.nCount = static_cast<int>(texts.size());
                raw_.StringList.paList = rawStrings_.data();
            } catch (...) {
                // raw_ was zeroed above and is filled only after the last push_back, so after a
                // failure it still shows a count of 0 and a null list.
                rawStrings_.clear();
            }
            break;
        }
    }
}

// The pointer stays the same for the life of the property, but what it shows changes with each
// assignment. A copied OGRField still points into this property's storage.
const OGRField* Property::rawValueRef() const noexcept {
    return &raw_;
}

// Gives the value and its kind for error messages, for example "abc" (string) or 5 (32-bit
// integer); lists are named by kind only.
std::string Property::describe() const {
    switch (kind()) {
        case Kind::None: return "an empty property";
        case Kind::String: return "\"" + std::get<std::string>(value_) + "\" (string)";
        case Kind::Integer:
        case Kind::Integer64:
        case Kind::Real:
        case Kind::Boolean:
        // Only kinds that getAsString() can convert may be listed here. Another kind would make it
        // call failConversion(), which calls describe() again, without end.
        case Kind::DateTime: return getAsString() + " (" + kindName(kind()) + ")";
        default: return std::string("a ") + kindName(kind());
    }
}

// Throws in every case; the getAs methods end with it and return nothing after it.
void Property::failConversion(const char* wanted) const {
    throw std::invalid_argument(describe() + " cannot be read as a " + wanted);
}

GInt32 Property::getAsGInt32() const {
    // Goes through the 64-bit reading so that both accept the same input. Its exception is caught
    // and raised anew so that the message names the 32-bit type the caller asked for.
    const GIntBig wide = [&]() -> GIntBig {
        try {
            return getAsGInt64();
        } catch (const std::invalid_argument&) {
            failConversion("32-bit integer");
        }
    }();
    // 2147483648 is a good 64-bit value but one too large for 32 bits, so it fails here.
    if (!fitsInteger<GInt32>(wide)) failConversion("32-bit integer");
    return static_cast<GInt32>(wide);
}

GIntBig Property::getAsGInt64() const {
    switch (kind()) {
        case Kind::Integer: return std::get<GInt32>(value_);
        case Kind::Integer64: return std::get<GIntBig>(value_);
        case Kind::Boolean: return std::get<bool>(value_) ? 1 : 0;
        case Kind::Real: {
            const double value = std::get<double>(value_);
            // Whole doubles convert, so 3.0 gives 3; 3.5 falls through to the error and is not
            // rounded.
            if (fitsInteger<GIntBig>(value)) return static_cast<GIntBig>(value);
            break;
        }
        case Kind::String: {
            const std::string& text = std::get<std::string>(value_);
            GIntBig integer = 0;
            // The integer reading comes first because it is exact, whereas a double cannot hold
            // each whole number above 2^53. The second reading lets "1e3" through as 1000 and
            // "5.0" as 5.
            if (parseInteger(text, integer)) return integer;
            double real = 0;
            if (parseDouble(text, real) && fitsInteger<GIntBig>(real)) {
                return static_cast<GIntBig>(real);
            }
            break;
        }
        default: break;
    }
    failConversion("64-bit integer");
}

double Property::getAsDouble() const {
    switch (kind()) {
        case Kind::Integer: return std::get<GInt32>(value_);
        // Above 2^53 the result is the nearest double, so neighbouring integers can become equal.
        case Kind::Integer64: return static_cast<double>(std::get<GIntBig>(value_));
        case Kind::Real: return std::get<double>(value_);
        case Kind::Boolean: return std::get<bool>(value_) ? 1.0 : 0.0;
        case Kind::String: {
            double value = 0;
            // Only finite decimal text converts; "nan", "inf" and blanks around the number lead to
            // the error.
            if (parseDouble(std::get<std::string>(value_), value)) return value;
            break;
        }
        default: break;
    }
    failConversion("double");
}

bool Property::getAsBoolean() const {
    switch (kind()) {
        case Kind::Boolean: return std::get<bool>(value_);
        case Kind::Integer:
        case Kind::Integer64:
        case Kind::Real: {
            const double value = getAsDouble();
            // Only 0 and 1 have a meaning as a boolean; 2 or 0.5 is an error and does not count as
            // true.
            if (value == 0.0) return false;
            if (value == 1.0) return true;
            break;
        }
        case Kind::String: {
            const std::string& text = std::get<std::string>(value_);
            // Text is matched as a word and not as a number, so "YES" is true but "1.0" is an
            // error.
            for (const char* word : {"true", "yes", "on", "1"}) {
                if (equalsIgnoringCase(text, word)) return true;
            }
            for (const char* word : {"false", "no", "off", "0"}) {
                if (equalsIgnoringCase(text, word)) return false;
            }
            break;
        }
        default: break;
    }
    failConversion("boolean");
}

// Converts single values only; lists and the empty property throw. Use getAsStrings() for lists.
CPLString Property::getAsString() const {
    switch (kind()) {
        case Kind::String: return CPLString(std::get<std::string>(value_));
        case Kind::Integer: return CPLString(std::to_string(std::get<GInt32>(value_)));
        case Kind::Integer64: return CPLString(std::to_string(std::get<GIntBig>(value_)));
        case Kind::Real: return CPLString(formatDouble(std::get<double>(value_)));
        case Kind::Boolean: return CPLString(std::get<bool>(value_) ? "true" : "false");
        case Kind::DateTime: return CPLString(formatDateTime(std::get<std::tm>(value_)));
        default: break;
    }
    failConversion("string");
}

std::tm Property::getAsDateTime() const {
    if (kind() == Kind::DateTime) return std::get<std::tm>(value_);
    if (kind() == Kind::String) {
        std::tm time{};
        // The parser may have filled part of time before failing, so it is returned only on
        // success.
        if (parseDateTime(std::get<std::string>(value_), time)) return time;
    }
    failConversion("date-time");
}

namespace {

// Copies values into out, stopping at the first that does not fit To. After false, out may hold
// the values before it, so callers must discard it; here they throw.
template <typename To, typename Values>
bool narrowInto(const Values& values, std::vector<To>& out) {
    out.reserve(values.size());
    for (const auto value : values) {
        if (!fitsInteger<To>(value)) return false;
        out.push_back(static_cast<To>(value));
    }
    return true;
}

}  // namespace

std::vector<GByte> Property::getAsGBytes() const {
    if (kind() == Kind::Bytes) return std::get<std::vector<GByte>>(value_);
    if (kind() == Kind::String) {
        const std::string& text = std::get<std::string>(value_);
        // Takes the characters of the string as they are, so "12" gives two bytes, 49 and 50 in
        // ASCII, and not the number 12.
        return std::vector<GByte>(text.begin(), text.end());
    }
    failConversion("byte list");
}

namespace {

// Finds which integer list the variant holds and narrows it to To. Anything else gives false,
// including a list of doubles whose values are all whole, and single numbers. An empty integer
// list succeeds with an empty result.
template <typename To, typename Value>
bool integerListInto(const Value& value, std::vector<To>& out) {
    if (const auto* bytes = std::get_if<std::vector<GByte>>(&value)) return narrowInto(*bytes, out);
    if (const auto* shorts = std::get_if<std::vector<GInt16>>(&value)) {
        return narrowInto(*shorts, out);
    }
    if (const auto* ints = std::get_if<std::vector<GInt32>>(&value)) return narrowInto(*ints, out);
    if (const auto* longs = std::get_if<std::vector<GIntBig>>(&value)) {
        return narrowInto(*longs, out);
    }
    return false;
}

}  // namespace

std::vector<GInt16> Property::getAsGInt16s() const {
    std::vector<GInt16> out;
    // One value out of range fails the whole conversion: {1, 40000} cannot be read as 16-bit
    // integers.
    if (!integerListInto(value_, out)) failConversion("16-bit integer list");
    return out;
}

std::vector<GInt32> Property::getAsGInt32s() const {
    std::vector<GInt32> out;
    if (!integerListInto(value_, out)) failConversion("32-bit integer list");
    return out;
}

std::vector<GIntBig> Property::getAsGInt64s() const {
    std::vector<GIntBig> out;
    if (!integerListInto(value_, out)) failConversion("64-bit integer list");
    return out;
}

std::vector<double> Property::getAsDoubles() const {
    if (kind() == Kind::RealList) return std::get<std::vector<double>>(value_);
    // GIntBig holds the values of all four integer list kinds, so this step cannot fail on range;
    // only the final step to double can round, above 2^53.
    std::vector<GIntBig> integers;
    if (!integerListInto(value_, integers)) failConversion("double list");
    return std::vector<double>(integers.begin(), integers.end());
}

CPLStringList Property::getAsStrings() const {
    CPLStringList out;
    if (const auto* texts = std::get_if<std::vector<std::string>>(&value_)) {
        for (const auto& text : *texts) out.AddString(text.c_str());
        return out;
    }
    if (kind() == Kind::RealList) {
        for (const double value : std::get<std::vector<double>>(value_)) {
            out.AddString(formatDouble(value).c_str());
        }
        return out;
    }
    std::vector<GIntBig> integers;
    // Bytes are turned away first, because integerListInto() would accept them and list them as
    // numbers. A single string is refused as well and does not become a list of one.
    if (kind() == Kind::Bytes || !integerListInto(value_, integers)) {
        failConversion("string list");
    }
    for (const GIntBig value : integers) out.AddString(std::to_string(value).c_str());
    return out;
}

namespace {

// Orders two numeric properties by value, or reports them unordered.
int compareNumeric(const Property& a, const Property& b) {
    // Two whole numbers are compared as 64-bit integers, with no floating point involved; the
    // wider type is needed only when a double takes part.
    if (isWholeNumberKind(a.kind()) && isWholeNumberKind(b.kind())) {
        const GIntBig x = a.getAsGInt64();
        const GIntBig y = b.getAsGInt64();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const long double x =
        isWholeNumberKind(a.kind()) ? static_cast<long double>(a.getAsGInt64()) : a.getAsDouble();
    const long double y =
        isWholeNumberKind(b.kind()) ? static_cast<long double>(b.getAsGInt64()) : b.getAsDouble();
    return compareNumbers(x, y);
}

int compareWithNumber(const Property& a, long double value) {
    // A property that is not a number is unordered against one, so the string "5" neither equals 5
    // nor is less than it.
    if (!isNumber(a.kind())) return 2;
    const long double x =
        isWholeNumberKind(a.kind()) ? static_cast<long double>(a.getAsGInt64()) : a.getAsDouble();
    return compareNumbers(x, value);
}

std::tm normalised(std::tm time) {
    time.tm_isdst = 0;
    return time;
}

// Compares from year down to second, so the first field that differs decides. Weekday, day of the
// year and the daylight saving flag play no part, so a parsed time, whose flag is -1, can equal
// one built elsewhere.
int compareTimes(const std::tm& a, const std::tm& b) {
    const int fieldsA[] = {a.tm_year, a.tm_mon, a.tm_mday, a.tm_hour, a.tm_min, a.tm_sec};
    const int fieldsB[] = {b.tm_year, b.tm_mon, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec};
    for (int i = 0; i < 6; ++i) {
        if (fieldsA[i] != fieldsB[i]) return fieldsA[i] < fieldsB[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace

// Numbers compare by value across kinds, so Integer 1, Real 1.0 and true are equal. Other kinds
// must match first: a 32-bit and a 64-bit integer list with the same values differ.
bool Property::operator==(const Property& other) const {
    if (isNumber(kind()) && isNumber(other.kind())) return compareNumeric(*this, other) == 0;
    if (kind() != other.kind()) return false;
    if (kind() == Kind::DateTime) {
        return compareTimes(normalised(std::get<std::tm>(value_)),
                            normalised(std::get<std::tm>(other.value_))) == 0;
    }
    return std::visit(
        [&](const auto& mine) -> bool {
            using T = std::decay_t<decltype(mine)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                // Two empty properties are equal.
                return true;
            } else if constexpr (std::is_same_v<T, std::tm>) {
                return false;  // handled above
            } else {
                return mine == std::get<T>(other.value_);
            }
        },
        value_);
}

bool Property::operator==(const int& value) const {
    return compareWithNumber(*this, value) == 0;
}
bool Property::operator==(const GIntBig& value) const {
    return compareWithNumber(*this, static_cast<long double>(value)) == 0;
}
bool Property::operator==(const double& value) const {
    return compareWithNumber(*this, value) == 0;
}

bool Property::operator<(const Property& other) const {
    // Tests for -1 and not for "not 0", because 2 stands for unordered: NaN is neither less than
    // nor equal to a number.
    if (isNumber(kind()) && isNumber(other.kind())) return compareNumeric(*this, other) == -1;
    // Different kinds have no order, so a < b and b < a can both be false while a == b is false
    // too. Sorting a mix of kinds with this operator therefore has no well-defined result.
    if (kind() != other.kind()) return false;
    switch (kind()) {
        case Kind::DateTime:
            return compareTimes(std::get<std::tm>(value_), std::get<std::tm>(other.value_)) < 0;
        case Kind::None: return false;
        default:
            return std::visit(
                [&](const auto& mine) -> bool {
                    using T = std::decay_t<decltype(mine)>;
                    if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, std::tm>) {
                        return false;
                    } else {
                        // Strings and lists compare element by element, and a prefix comes first:
                        // {1, 2} is less than {1, 2, 0}.
                        return mine < std::get<T>(other.value_);
                    }
                },
                value_);
    }
}

bool Property::operator<(const int& value) const {
    return compareWithNumber(*this, value) == -1;
}
bool Property::operator<(const GIntBig& value) const {
    return compareWithNumber(*this, static_cast<long double>(value)) == -1;
}
bool Property::operator<(const double& value) const {
    return compareWithNumber(*this, value) == -1;
}

}  // namespace vek::qor::qnt
