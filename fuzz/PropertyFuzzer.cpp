// Arbitrary bytes as the text of a property, read through every getter and compared every way.
//
// A getter may refuse the text with std::invalid_argument, as documented; anything else (another
// exception, a crash, a sanitizer report) is a fault. Where a getter accepts the text, the value
// must also be what the text says: a number is read only from text that is wholly a decimal
// number, a boolean only from its words, and a value read back through a property of its own
// kind is the same value.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "vek/qor/qnt/Property.h"

namespace {

using vek::qor::qnt::Property;

[[noreturn]] void fault(const char* what, const std::string& text) {
    std::fprintf(stderr, "Property fault: %s for the text \"%s\" (%zu bytes)\n", what, text.c_str(), text.size());
    std::abort();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// sign? digits ('.' digits?)? or '.' digits, then an optional exponent: decimal and nothing else.
bool isDecimalNumber(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

bool isBooleanWord(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const char* word : {"true", "yes", "on", "1", "false", "no", "off", "0"}) {
        if (lower == word) return true;
    }
    return false;
}

template <typename Read>
bool readOrRefuse(Read read) {
    try {
        read();
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

// Every comparison against every other kind must answer without faulting.
void compareEveryWay(const Property& property, const Property& other) {
    volatile bool sink = false;
    sink = property == other;
    sink = property != other;
    sink = property < other;
    sink = property > other;
    sink = other < property;
    sink = property == 7;
    sink = property < 7;
    sink = property > 7;
    sink = property == GIntBig{-7};
    sink = property < GIntBig{-7};
    sink = property == 0.5;
    sink = property < 0.5;
    sink = property > 0.5;
    (void)sink;
}

void checkText(const std::string& text) {
    const Property property(text);
    if (property.kind() != Property::Kind::String) fault("a text is not a string", text);
    if (property.getAsString() != text) fault("the text does not read back unchanged", text);
    const OGRField* raw = property.rawValueRef();
    if (raw == nullptr || raw->String == nullptr || std::strcmp(raw->String, text.c_str()) != 0) {
        fault("the OGR view does not show the text", text);
    }

    double real = 0.0;
    const bool isReal = readOrRefuse([&] { real = property.getAsDouble(); });
    if (isReal && !isDecimalNumber(text)) fault("a double read from a non-number", text);

    GIntBig wide = 0;
    const bool isWide = readOrRefuse([&] { wide = property.getAsGInt64(); });
    if (isWide && !isDecimalNumber(text)) fault("an integer read from a non-number", text);
    if (isWide && !isReal) fault("an integer that is no double", text);

    GInt32 narrow = 0;
    const bool isNarrow = readOrRefuse([&] { narrow = property.getAsGInt32(); });
    if (isNarrow && (!isWide || narrow != wide)) fault("32- and 64-bit reads disagree", text);

    bool flag = false;
    const bool isFlag = readOrRefuse([&] { flag = property.getAsBoolean(); });
    if (isFlag && !isBooleanWord(text)) fault("a boolean read from another word", text);

    std::tm time{};
    const bool isTime = readOrRefuse([&] { time = property.getAsDateTime(); });
    if (isTime) {
        // Written out and read again, a date-time stays the same.
        const Property asTime(time);
        const Property again(std::string(asTime.getAsString()));
        std::tm reread{};
        if (!readOrRefuse([&] { reread = again.getAsDateTime(); })) {
            fault("a date-time does not read back from its own text", text);
        }
        if (reread.tm_year != time.tm_year || reread.tm_mon != time.tm_mon || reread.tm_mday != time.tm_mday ||
            reread.tm_hour != time.tm_hour || reread.tm_min != time.tm_min || reread.tm_sec != time.tm_sec) {
            fault("a date-time changes through its own text", text);
        }
        compareEveryWay(property, asTime);
    }

    // The list getters: a text is a byte list, and no other list.
    readOrRefuse([&] {
        const auto bytes = property.getAsGBytes();
        if (bytes.size() != text.size()) fault("the byte list is not the text", text);
    });
    readOrRefuse([&] { (void)property.getAsGInt16s(); });
    readOrRefuse([&] { (void)property.getAsGInt32s(); });
    readOrRefuse([&] { (void)property.getAsGInt64s(); });
    readOrRefuse([&] { (void)property.getAsDoubles(); });
    readOrRefuse([&] { (void)property.getAsStrings(); });

    // A number read from the text is that number: it equals a property of its own kind, and
    // it writes out as text that reads back to the same bits.
    if (isReal) {
        const Property asReal(real);
        if (!(asReal == real)) fault("a double property differs from its value", text);
        const Property written(std::string(asReal.getAsString()));
        double reread = 0.0;
        if (!readOrRefuse([&] { reread = written.getAsDouble(); }) || std::memcmp(&reread, &real, sizeof real) != 0) {
            fault("a double does not read back from its own text", text);
        }
        compareEveryWay(property, asReal);
    }
    if (isWide) {
        const Property asWide(wide);
        if (!(asWide == wide)) fault("an integer property differs from its value", text);
        compareEveryWay(property, asWide);
    }
    if (isFlag) compareEveryWay(property, Property(flag));

    // A text equals an equal text and is not less than itself.
    const Property copy(property);
    if (!(copy == property) || copy < property || copy > property) {
        fault("a text does not equal its copy", text);
    }
    compareEveryWay(property, Property());
    compareEveryWay(Property(), property);

    // Written over values of other kinds, the text replaces them whole.
    Property overwritten(3.25);
    overwritten = text;
    if (overwritten.getAsString() != text) fault("a text assigned over a double is lost", text);
    overwritten = text.c_str();
    if (std::strcmp(overwritten.getAsString().c_str(), text.c_str()) != 0) {
        fault("a C text assigned over a text is lost", text);
    }
    Property moved(std::move(overwritten));
    if (std::strcmp(moved.rawValueRef()->String, text.c_str()) != 0) {
        fault("a moved text loses its OGR view", text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
