/*
 * Tests a value type that holds nothing, a number, a boolean, text, a date-time or a list, and
 * that can be compared, converted and read as an OGRField. Comparisons and conversions are driven
 * by tables whose rows give the input and either the expected result or the fact that the getter
 * throws. Conversions are strict: a value that does not fit the wanted kind raises
 * invalid_argument, and the conversion operators pass that on. The view tests compare the raw
 * field with the property's own getters, then repeat this after copies, moves and destruction of
 * the other object, since the field may hold pointers into storage.
 */
#include "vek/qor/qnt/Property.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

using vek::qor::qnt::Property;
using Kind = Property::Kind;
using ::testing::AllOf;
using ::testing::HasSubstr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Turns calendar numbers into the offsets std::tm uses: years count from 1900 and months from 0,
// so May 2020 becomes tm_year 120 and tm_mon 4. The remaining members stay zero.
std::tm dateTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

// AddString copies each text, so the pointers need to be valid only during the call.
CPLStringList stringList(std::initializer_list<const char*> texts) {
    CPLStringList list;
    for (const char* text : texts) list.AddString(text);
    return list;
}

// Longer than any small-string buffer, so that a view left on a moved-from or destroyed
// property points at freed or foreign storage rather than at an inline buffer.
const std::string kLongText(64, 'w');

// ---------------------------------------------------------------------------------------
// Derived comparisons

using Operand = std::variant<Property, int, GIntBig, double>;

// One row of the comparison table. The right side is a variant so that comparisons with a
// Property, an int, a 64-bit integer and a double can share the table, and the three flags give
// the expected outcome of <, == and >.
struct OrderCase {
    const char* name;
    Property lhs;
    Operand rhs;
    bool less;
    bool equal;
    bool greater;
};

// Greater is derived as "neither less nor equal", so it is also true for operands that have no
// order. With NaN against 1, less and equal are both false and greater is therefore true, and the
// same holds for text against a number. Code that sorts or filters with > must allow for this.
TEST(PropertyTest, GreaterIsNeitherLessNorEqualAndNotEqualNegatesEqual) {
    // From 2^53 = 9007199254740992 upwards a double cannot hold every integer. 2^53 + 1 would
    // round to 2^53 when converted, so comparing the two as doubles would wrongly call them equal.
    const GIntBig twoTo53 = GIntBig(1) << 53;
    // The type of the argument picks the variant's alternative: Operand(3) holds an int, while
    // Operand(Property(3)) holds a property. The two forms lead to different comparisons even
    // though the number is the same.
    const OrderCase cases[] = {
        {"2 < 3", Property(2), Operand(Property(3)), true, false, false},
        {"3 > 2", Property(3), Operand(Property(2)), false, false, true},
        {"2 == 2.0 across kinds", Property(2), Operand(Property(2.0)), false, true, false},
        {"true == 1", Property(true), Operand(Property(1)), false, true, false},
        {"2^53+1 vs 2^53 as double, compared exactly", Property(twoTo53 + 1),
         Operand(Property(static_cast<double>(twoTo53))), false, false, true},
        {"NaN is unordered", Property(kNaN), Operand(Property(1.0)), false, false, true},
        {"NaN does not equal NaN", Property(kNaN), Operand(Property(kNaN)), false, false, true},
        {"texts by bytes: abc < abd", Property("abc"), Operand(Property("abd")), true, false,
         false},
        {"texts by bytes: b > a", Property("b"), Operand(Property("a")), false, false, true},
        {"text and number are unordered", Property("x"), Operand(Property(5)), false, false, true},
        {"two empty properties are equal", Property(), Operand(Property()), false, true, false},
        {"empty and 0 are unordered", Property(), Operand(Property(0)), false, false, true},
        {"lists element by element", Property(std::vector<double>{1, 2}),
         Operand(Property(std::vector<double>{1, 3})), true, false, false},
        {"date-times by time", Property(dateTime(2020, 5, 1, 12, 0, 0)),
         Operand(Property(dateTime(2020, 5, 1, 11, 59, 59))), false, false, true},
        {"5 vs int 3", Property(5), Operand(3), false, false, true},
        {"5 vs int 5", Property(5), Operand(5), false, true, false},
        {"5 vs int 7", Property(5), Operand(7), true, false, false},
        {"2.5 vs int 2", Property(2.5), Operand(2), false, false, true},
        {"text \"5\" vs int 5 is unordered", Property("5"), Operand(5), false, false, true},
        {"2^62 vs 64-bit 2^62+1", Property(GIntBig(1) << 62), Operand((GIntBig(1) << 62) + 1), true,
         false, false},
        {"double 2^53 vs 64-bit 2^53+1, compared exactly", Property(static_cast<double>(twoTo53)),
         Operand(twoTo53 + 1), true, false, false},
        {"64-bit -1 vs 64-bit -1", Property(GIntBig(-1)), Operand(GIntBig(-1)), false, true, false},
        {"1 vs double 0.5", Property(1), Operand(0.5), false, false, true},
        {"1 vs double NaN is unordered", Property(1), Operand(kNaN), false, false, true},
        {"text vs double is unordered", Property("a"), Operand(1.0), false, false, true},
        {"empty vs double is unordered", Property(), Operand(0.0), false, false, true},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda is compiled once for each alternative, so the operators below are resolved
        // for the operand's real type and a plain int is not first wrapped in a Property.
        std::visit(
            [&](const auto& rhs) {
                EXPECT_EQ(c.lhs < rhs, c.less);
                EXPECT_EQ(c.lhs == rhs, c.equal);
                EXPECT_EQ(c.lhs > rhs, c.greater);
                // Compared with the negated flag, not with the result of ==, so an error shared by
                // both operators would still be noticed.
                EXPECT_EQ(c.lhs != rhs, !c.equal);
                // Never both, never neither.
                EXPECT_NE(c.lhs == rhs, c.lhs != rhs);
            },
            c.rhs);
    }
}

// ---------------------------------------------------------------------------------------
// Conversions

template <typename T>
struct ConversionCase {
    const char* name;
    Property value;
    // When this is set, the getter must throw and the expected value below is ignored. Such rows
    // carry a filler like 0 there.
    bool throws;
    T expected;
};

// Runs one getter over a table. For rows that should fail it checks the exception type and that
// the message contains wantedKind, so the text tells the user what was asked for. The getter comes
// in as a callable, which lets one function serve all result types.
template <typename T, typename Getter>
void checkConversions(const std::vector<ConversionCase<T>>& cases, Getter getter,
                      const char* wantedKind) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.throws) {
            try {
                // The result is kept so that a getter that wrongly succeeds can be reported with
                // the value it returned.
                const T got = getter(c.value);
                ADD_FAILURE() << "no exception, got " << ::testing::PrintToString(got);
            } catch (const std::invalid_argument& error) {
                EXPECT_THAT(error.what(), HasSubstr(wantedKind));
            }
        } else {
            EXPECT_EQ(getter(c.value), c.expected);
        }
    }
}

TEST(PropertyTest, AsDouble) {
    // Text has to be a complete decimal number. The rejected rows include forms that strtod alone
    // would take, such as a leading blank, hexadecimal, nan and inf, or would read in part, such
    // as "120m" as 120. "1e400" is well formed but exceeds the largest double, about 1.8e308, and
    // is refused instead of becoming infinity.
    const std::vector<ConversionCase<double>> cases = {
        {"32-bit integer", Property(7), false, 7.0},
        {"64-bit integer", Property(GIntBig(1) << 53), false, 9007199254740992.0},
        {"double", Property(-2.25), false, -2.25},
        {"boolean true", Property(true), false, 1.0},
        {"boolean false", Property(false), false, 0.0},
        {"text", Property("2.5"), false, 2.5},
        {"text with plus sign", Property("+4"), false, 4.0},
        {"text with exponent", Property("-1e3"), false, -1000.0},
        {"text integer", Property("120"), false, 120.0},
        {"word", Property("wide"), true, 0},
        {"leading blank", Property(" 1"), true, 0},
        {"trailing blank", Property("1 "), true, 0},
        {"hexadecimal", Property("0x10"), true, 0},
        {"nan", Property("nan"), true, 0},
        {"inf", Property("inf"), true, 0},
        {"-infinity", Property("-infinity"), true, 0},
        {"empty text", Property(""), true, 0},
        {"two signs", Property("+-5"), true, 0},
        {"sign alone", Property("+"), true, 0},
        {"out of double range", Property("1e400"), true, 0},
        {"number and unit", Property("120m"), true, 0},
        {"date-time", Property(dateTime(2020, 1, 1, 0, 0, 0)), true, 0},
        {"list", Property(std::vector<double>{1.0}), true, 0},
        {"empty property", Property(), true, 0},
    };
    checkConversions(
        cases, [](const Property& p) { return p.getAsDouble(); }, "double");
}

TEST(PropertyTest, AsIntegersOnlyFromWholeNumbersInRange) {
    // The limits are tested from both sides. -2147483647 - 1 is the smallest 32-bit value, spelled
    // this way because 2147483648 does not fit an int before the minus is applied. One step
    // outside, 1 << 31 gives 2147483648 and -(1 << 31) - 1 gives -2147483649, and both must throw
    // instead of wrapping. Text may use an exponent or a decimal point as long as its value is
    // whole: "7.0" gives 7, "4.5" fails.
    const std::vector<ConversionCase<GInt32>> int32Cases = {
        {"32-bit integer", Property(-42), false, -42},
        {"whole double", Property(3.0), false, 3},
        {"negative zero", Property(-0.0), false, 0},
        {"boolean", Property(true), false, 1},
        {"64-bit in range", Property(GIntBig(-2147483647) - 1), false, -2147483647 - 1},
        {"text", Property("42"), false, 42},
        {"text with exponent", Property("1e3"), false, 1000},
        {"text of a whole double", Property("7.0"), false, 7},
        {"fraction", Property(2.5), true, 0},
        {"double above range", Property(3e9), true, 0},
        {"64-bit above range", Property(GIntBig(1) << 31), true, 0},
        {"64-bit below range", Property(-(GIntBig(1) << 31) - 1), true, 0},
        {"text above range", Property("3000000000"), true, 0},
        {"text fraction", Property("4.5"), true, 0},
        {"NaN", Property(kNaN), true, 0},
        {"infinity", Property(kInf), true, 0},
        {"word", Property("wide"), true, 0},
        {"hexadecimal", Property("0x10"), true, 0},
        {"two signs", Property("+-5"), true, 0},
        {"empty property", Property(), true, 0},
    };
    checkConversions(
        int32Cases, [](const Property& p) { return p.getAsGInt32(); }, "32-bit integer");

    // "9007199254740993" is 2^53 + 1, so parsing it by way of a double would return a number one
    // too small. At the edges, -2^63 is exactly the minimum and is accepted, while 2^63 is one
    // above the maximum. That maximum rounds up to 2^63 as a double, so a range check written as
    // "<= max" in doubles would let it through.
    const std::vector<ConversionCase<GIntBig>> int64Cases = {
        {"64-bit", Property(GIntBig(1) << 40), false, GIntBig(1) << 40},
        {"whole double 1e18", Property(1e18), false, GIntBig(1000000000000000000)},
        {"double -2^63", Property(-9223372036854775808.0), false,
         std::numeric_limits<GIntBig>::min()},
        {"text beyond double precision", Property("9007199254740993"), false,
         GIntBig(9007199254740993)},
        {"double 2^63 is out of range", Property(9223372036854775808.0), true, 0},
        {"fraction", Property(0.5), true, 0},
        {"infinity", Property(-kInf), true, 0},
        {"text out of range", Property("9223372036854775808"), true, 0},
        {"empty property", Property(), true, 0},
    };
    checkConversions(
        int64Cases, [](const Property& p) { return p.getAsGInt64(); }, "64-bit integer");
}

TEST(PropertyTest, AsBoolean) {
    // Words match in any letter case but must match whole, so "y", "truex" and " yes" fail.
    // Numbers count only when they are exactly 0 or 1: other non-zero values such as 2 or 0.5
    // throw and are not taken as true.
    const std::vector<ConversionCase<bool>> cases = {
        {"true", Property("true"), false, true},
        {"False", Property("False"), false, false},
        {"yes", Property("yes"), false, true},
        {"YES", Property("YES"), false, true},
        {"No", Property("No"), false, false},
        {"On", Property("On"), false, true},
        {"OFF", Property("OFF"), false, false},
        {"text 1", Property("1"), false, true},
        {"text 0", Property("0"), false, false},
        {"boolean", Property(true), false, true},
        {"integer 0", Property(0), false, false},
        {"integer 1", Property(1), false, true},
        {"double 1.0", Property(1.0), false, true},
        {"64-bit 0", Property(GIntBig(0)), false, false},
        {"integer 2", Property(2), true, false},
        {"double 0.5", Property(0.5), true, false},
        {"text 2", Property("2"), true, false},
        {"y", Property("y"), true, false},
        {"truex", Property("truex"), true, false},
        {" yes", Property(" yes"), true, false},
        {"empty text", Property(""), true, false},
        {"empty property", Property(), true, false},
    };
    checkConversions(
        cases, [](const Property& p) { return p.getAsBoolean(); }, "boolean");
}

TEST(PropertyTest, AsString) {
    // The date-time row shows the tm offsets being undone: tm_year 121 and tm_mon 2 print as
    // 2021-03, with single digits padded to two. An empty property throws here too, so it cannot
    // be mistaken for empty text.
    const std::vector<ConversionCase<std::string>> cases = {
        {"text", Property("DirectFixedAlt"), false, "DirectFixedAlt"},
        {"integer", Property(1200), false, "1200"},
        {"64-bit", Property(GIntBig(-5000000000)), false, "-5000000000"},
        {"double", Property(2.5), false, "2.5"},
        {"boolean", Property(false), false, "false"},
        {"date-time", Property(dateTime(2021, 3, 4, 5, 6, 7)), false, "2021-03-04T05:06:07"},
        {"empty property", Property(), true, ""},
    };
    // The result is copied into a std::string so that it has the same type as the expected column.
    checkConversions(
        cases, [](const Property& p) { return std::string(p.getAsString()); }, "string");
}

TEST(PropertyTest, MessageNamesTheValueAndTheWantedKind) {
    // Both parts of the message are checked: the offending value as the user wrote it and the kind
    // that was wanted.
    try {
        Property("wide").getAsDouble();
        FAIL() << "\"wide\" read as a double";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), AllOf(HasSubstr("wide"), HasSubstr("double")));
    }
    try {
        Property(2.5).getAsGInt32();
        FAIL() << "2.5 read as an integer";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), AllOf(HasSubstr("2.5"), HasSubstr("32-bit integer")));
    }
}

TEST(PropertyTest, EmptyPropertyThrowsOnEveryGetter) {
    // The getters return different types, so each is wrapped in a function that drops its result.
    // This lets one loop cover scalar and list getters alike.
    struct Getter {
        const char* name;
        std::function<void(const Property&)> read;
    };
    const Getter getters[] = {
        {"getAsGInt32", [](const Property& p) { p.getAsGInt32(); }},
        {"getAsGInt64", [](const Property& p) { p.getAsGInt64(); }},
        {"getAsDouble", [](const Property& p) { p.getAsDouble(); }},
        {"getAsBoolean", [](const Property& p) { p.getAsBoolean(); }},
        {"getAsString", [](const Property& p) { p.getAsString(); }},
        {"getAsDateTime", [](const Property& p) { p.getAsDateTime(); }},
        {"getAsGBytes", [](const Property& p) { p.getAsGBytes(); }},
        {"getAsGInt16s", [](const Property& p) { p.getAsGInt16s(); }},
        {"getAsGInt32s", [](const Property& p) { p.getAsGInt32s(); }},
        {"getAsDoubles", [](const Property& p) { p.getAsDoubles(); }},
        {"getAsGInt64s", [](const Property& p) { p.getAsGInt64s(); }},
        {"getAsStrings", [](const Property& p) { p.getAsStrings(); }},
    };
    const Property empty;
    EXPECT_TRUE(empty.isEmpty());
    for (const Getter& getter : getters) {
        SCOPED_TRACE(getter.name);
        try {
            getter.read(empty);
            ADD_FAILURE() << "an empty property was read";
        } catch (const std::invalid_argument& error) {
            // The message has to say that the property is empty, which sets this case apart from a
            // value of the wrong kind.
            EXPECT_THAT(error.what(), HasSubstr("empty"));
        }
    }
}

TEST(PropertyTest, ListsConvertBetweenIntegerWidthsWithinRange) {
    const Property shorts(std::vector<GInt16>{-3, 0, 300});
    EXPECT_EQ(shorts.getAsGInt32s(), (std::vector<GInt32>{-3, 0, 300}));
    EXPECT_EQ(shorts.getAsGInt64s(), (std::vector<GIntBig>{-3, 0, 300}));
    EXPECT_EQ(shorts.getAsDoubles(), (std::vector<double>{-3, 0, 300}));
    // Two elements do not fit an unsigned byte: -3 is below 0 and 300 is above 255. The whole list
    // is refused, and no element is cut down or left out.
    EXPECT_THROW(shorts.getAsGBytes(), std::invalid_argument);

    const Property wide(std::vector<GInt32>{1, 70000});
    // 70000 exceeds 32767, the largest 16-bit value, so the list fails although its first element
    // fits. The next line goes the other way: 255 as an unsigned byte widens to 255, not to -1.
    EXPECT_THROW(wide.getAsGInt16s(), std::invalid_argument);
    EXPECT_EQ(Property(std::vector<GByte>{1, 255}).getAsGInt16s(), (std::vector<GInt16>{1, 255}));

    // Numbers become separate texts in the same order, with the sign kept.
    const CPLStringList texts = Property(std::vector<GIntBig>{5, -6}).getAsStrings();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_STREQ(texts[0], "5");
    EXPECT_STREQ(texts[1], "-6");
}

TEST(PropertyTest, ConversionOperatorsForwardToTheirGetters) {
    const Property number(42);
    // The declared type on the left selects the conversion operator, so these initialisations
    // exercise the implicit conversions that calling code would use.
    const int asInt = number;
    const double asDouble = number;
    const GIntBig asInt64 = number;
    const bool asBool = Property("yes");
    EXPECT_EQ(asInt, number.getAsGInt32());
    EXPECT_EQ(asDouble, number.getAsDouble());
    EXPECT_EQ(asInt64, number.getAsGInt64());
    EXPECT_TRUE(asBool);
    EXPECT_EQ(static_cast<CPLString>(number), number.getAsString());

    const Property time(dateTime(2022, 12, 31, 23, 59, 58));
    const std::tm asTime = time;
    const std::tm fromGetter = time.getAsDateTime();
    EXPECT_EQ(asTime.tm_year, fromGetter.tm_year);
    EXPECT_EQ(asTime.tm_mon, fromGetter.tm_mon);
    EXPECT_EQ(asTime.tm_mday, fromGetter.tm_mday);
    EXPECT_EQ(asTime.tm_hour, fromGetter.tm_hour);
    EXPECT_EQ(asTime.tm_sec, fromGetter.tm_sec);
    // A fixed value alongside the comparisons with the getter: 2022 - 1900 = 122. Without it,
    // operator and getter could agree on a wrong year unnoticed.
    EXPECT_EQ(asTime.tm_year, 122);

    const Property bytes(std::vector<GByte>{1, 2, 250});
    // One byte list is read as each of the numeric list types. The casts are explicit because they
    // name the operator that is meant.
    EXPECT_EQ(static_cast<std::vector<GByte>>(bytes), bytes.getAsGBytes());
    EXPECT_EQ(static_cast<std::vector<GInt16>>(bytes), bytes.getAsGInt16s());
    EXPECT_EQ(static_cast<std::vector<GInt32>>(bytes), bytes.getAsGInt32s());
    EXPECT_EQ(static_cast<std::vector<double>>(bytes), bytes.getAsDoubles());
    EXPECT_EQ(static_cast<std::vector<GIntBig>>(bytes), bytes.getAsGInt64s());

    const Property texts(stringList({"VL", "IR"}));
    const CPLStringList asList = texts;
    ASSERT_EQ(asList.size(), 2);
    EXPECT_STREQ(asList[0], "VL");
    EXPECT_STREQ(asList[1], "IR");

    // The OGR view is handed out by reference, not copied.
    const OGRField& field = texts;
    // The reference and rawValueRef give the same address, so the view lasts no longer than the
    // property and must not be kept after it is gone.
    EXPECT_EQ(&field, texts.rawValueRef());

    // Failures pass through unchanged.
    const Property word("wide");
    // The outer cast to void discards the result, since the statement is run for its exception
    // alone.
    EXPECT_THROW(static_cast<void>(static_cast<double>(word)), std::invalid_argument);
    EXPECT_THROW(static_cast<void>(static_cast<int>(word)), std::invalid_argument);
    EXPECT_THROW(static_cast<void>(static_cast<bool>(word)), std::invalid_argument);
    EXPECT_THROW(static_cast<void>(static_cast<CPLString>(Property())), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------
// The OGR view

// Checks that the view describes the value the property holds now, whatever its kind.
void expectViewMatches(const Property& p) {
    const OGRField* field = p.rawValueRef();
    // A fatal assertion in a helper returns from this function and not from the calling test, so
    // the caller goes on with its next check.
    ASSERT_NE(field, nullptr);
    SCOPED_TRACE(Property::kindName(p.kind()));
    // OGRField is a union, so the kind decides which member may be read. Reading another one would
    // interpret the same bytes as something else.
    switch (p.kind()) {
        case Kind::None: EXPECT_TRUE(OGR_RawField_IsUnset(field)); break;
        case Kind::Integer: EXPECT_EQ(field->Integer, p.getAsGInt32()); break;
        case Kind::Integer64: EXPECT_EQ(field->Integer64, p.getAsGInt64()); break;
        case Kind::Real: EXPECT_EQ(field->Real, p.getAsDouble()); break;
        // A boolean has no member of its own in OGRField and is held in Integer as 0 or 1.
        case Kind::Boolean: EXPECT_EQ(field->Integer, p.getAsBoolean() ? 1 : 0); break;
        case Kind::String:
            // Checked first, because building a std::string from a null pointer is undefined.
            ASSERT_NE(field->String, nullptr);
            EXPECT_EQ(std::string(field->String), std::string(p.getAsString()));
            break;
        case Kind::DateTime: {
            const std::tm time = p.getAsDateTime();
            // OGR stores calendar numbers, so the tm offsets are added back: tm_year 90 and tm_mon
            // 0 must appear as 1990 and 1.
            EXPECT_EQ(field->Date.Year, time.tm_year + 1900);
            EXPECT_EQ(field->Date.Month, time.tm_mon + 1);
            EXPECT_EQ(field->Date.Day, time.tm_mday);
            EXPECT_EQ(field->Date.Hour, time.tm_hour);
            EXPECT_EQ(field->Date.Minute, time.tm_min);
            // Second is a float in OGR's structure, while tm counts whole seconds, hence the cast
            // before the comparison.
            EXPECT_EQ(field->Date.Second, static_cast<float>(time.tm_sec));
            break;
        }
        case Kind::Bytes: {
            const std::vector<GByte> bytes = p.getAsGBytes();
            // Fatal, so that a wrong count cannot send the loop past the end of the array. The
            // list cases below guard their loops in the same way.
            ASSERT_EQ(field->Binary.nCount, static_cast<int>(bytes.size()));
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                EXPECT_EQ(field->Binary.paData[i], bytes[i]) << i;
            }
            break;
        }
        // OGRField has no 16-bit list member, so such a list is exposed as widened 32-bit values
        // and shares the check for the 32-bit kind.
        case Kind::Integer16List:
        case Kind::IntegerList: {
            const std::vector<GInt32> values = p.getAsGInt32s();
            ASSERT_EQ(field->IntegerList.nCount, static_cast<int>(values.size()));
            for (std::size_t i = 0; i < values.size(); ++i) {
                EXPECT_EQ(field->IntegerList.paList[i], values[i]) << i;
            }
            break;
        }
        case Kind::RealList: {
            const std::vector<double> values = p.getAsDoubles();
            ASSERT_EQ(field->RealList.nCount, static_cast<int>(values.size()));
            for (std::size_t i = 0; i < values.size(); ++i) {
                EXPECT_EQ(field->RealList.paList[i], values[i]) << i;
            }
            break;
        }
        case Kind::Integer64List: {
            const std::vector<GIntBig> values = p.getAsGInt64s();
            ASSERT_EQ(field->Integer64List.nCount, static_cast<int>(values.size()));
            for (std::size_t i = 0; i < values.size(); ++i) {
                EXPECT_EQ(field->Integer64List.paList[i], values[i]) << i;
            }
            break;
        }
        case Kind::StringList: {
            const CPLStringList texts = p.getAsStrings();
            ASSERT_EQ(field->StringList.nCount, texts.size());
            for (int i = 0; i < texts.size(); ++i) {
                // Each entry is checked for null before it is compared as a C string.
                ASSERT_NE(field->StringList.paList[i], nullptr) << i;
                EXPECT_STREQ(field->StringList.paList[i], texts[i]) << i;
            }
            // OGR's string lists end in a null pointer.
            EXPECT_EQ(field->StringList.paList[texts.size()], nullptr);
            break;
        }
    }
}

// A named factory for a property. It holds a function and not a finished value, so each check
// starts from a fresh object that no earlier copy or move has touched.
struct ViewCase {
    const char* name;
    std::function<Property()> make;
};

// Supplies the sample values for the view tests. The table is built on the first call, which comes
// from a running test, so kLongText is already initialised by then.
const std::vector<ViewCase>& viewCases() {
    static const std::vector<ViewCase> cases = {
        {"empty", [] { return Property(); }},
        {"integer", [] { return Property(32); }},
        {"64-bit integer", [] { return Property(GIntBig(1) << 40); }},
        {"double", [] { return Property(-12.5); }},
        {"boolean", [] { return Property(true); }},
        {"long text", [] { return Property(kLongText); }},
        {"date-time", [] { return Property(dateTime(1990, 1, 1, 0, 0, 0)); }},
        {"bytes", [] { return Property(std::vector<GByte>(40, 7)); }},
        {"16-bit list",
         [] {
             return Property(std::vector<GInt16>{-1, 2, 30000});
         }},
        {"32-bit list", [] { return Property(std::vector<GInt32>(20, -9)); }},
        {"double list",
         [] {
             return Property(std::vector<double>{0.5, 1.5, 2.5, 3.5});
         }},
        {"64-bit list",
         [] {
             return Property(std::vector<GIntBig>{GIntBig(1) << 50, -1});
         }},
        {"text list",
         [] {
             // The middle text contains a semicolon and the last one is empty. The view must still
             // show three entries, so neither splitting at the semicolon nor skipping empty texts
             // would pass.
             return Property(stringList({kLongText.c_str(), "VL;IR", ""}));
         }},
    };
    return cases;
}

TEST(PropertyTest, RawValueRefDescribesTheValue) {
    const Property empty;
    EXPECT_TRUE(OGR_RawField_IsUnset(empty.rawValueRef()));

    const Property text("VL;IR");
    EXPECT_STREQ(text.rawValueRef()->String, "VL;IR");
    // The temporary lives until the end of the full expression, so its view can be read here but
    // could not be stored for later.
    EXPECT_EQ(Property(false).rawValueRef()->Integer, 0);

    const Property list(stringList({"a", "bc"}));
    ASSERT_EQ(list.rawValueRef()->StringList.nCount, 2);
    EXPECT_STREQ(list.rawValueRef()->StringList.paList[1], "bc");

    for (const ViewCase& c : viewCases()) {
        SCOPED_TRACE(c.name);
        // The property made here lives until the call returns, which covers all reads of its view.
        expectViewMatches(c.make());
    }

    // Storing a new value moves the view along with it.
    Property changing(kLongText);
    // The assignment changes the kind from text to number, so the view must switch members as
    // well. The next assignment switches back to text, and the view must then point at the new
    // characters.
    changing = 3.5;
    EXPECT_EQ(changing.rawValueRef()->Real, 3.5);
    changing = "DirectFixedAlt";
    EXPECT_STREQ(changing.rawValueRef()->String, "DirectFixedAlt");
}

// Each property's view must describe its own value after copies and moves, on both sides:
// a view left pointing into the other object dangles once that object changes or dies.
TEST(PropertyTest, RawValueRefStaysValidAfterCopyAndMove) {
    for (const ViewCase& c : viewCases()) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("copy construction");
            // Held by unique_ptr so that the source can be destroyed at a chosen moment, before
            // the copy is examined.
            auto source = std::make_unique<Property>(c.make());
            const Property copy(*source);
            expectViewMatches(*source);
            source.reset();
            // The source is gone by now, so a copy that had taken over its pointers would read
            // freed memory. Memory checkers report that even when the old bytes happen to look
            // right.
            expectViewMatches(copy);
        }
        {
            SCOPED_TRACE("copy assignment");
            auto source = std::make_unique<Property>(c.make());
            // The destination already holds long text, so the assignment has to replace an
            // existing view and its storage, mostly with a value of another kind.
            Property copy(kLongText);
            copy = *source;
            source.reset();
            expectViewMatches(copy);
        }
        {
            SCOPED_TRACE("move construction");
            auto source = std::make_unique<Property>(c.make());
            auto moved = std::make_unique<Property>(std::move(*source));
            expectViewMatches(*moved);
            // The moved-from property is compared with its own getters, so nothing is assumed
            // about which value it keeps. It only has to be consistent with itself.
            expectViewMatches(*source);
            // Destroying the destination first shows whether the source still points at storage
            // that was handed over to it.
            moved.reset();
            expectViewMatches(*source);
        }
        {
            SCOPED_TRACE("move assignment");
            auto source = std::make_unique<Property>(c.make());
            // The old value is text of 80 characters, unlike any sample, so a view left over from
            // before the assignment would not match.
            auto target = std::make_unique<Property>(std::string(80, 'x'));
            *target = std::move(*source);
            expectViewMatches(*target);
            expectViewMatches(*source);
            target.reset();
            expectViewMatches(*source);
        }
        {
            SCOPED_TRACE("self assignment");
            Property self = c.make();
            const Property& alias = self;
            // Copying onto itself must keep both value and view. An assignment that freed its
            // storage before reading the source would lose the long text and the lists here.
            self = alias;
            expectViewMatches(self);
        }
    }
}

}  // namespace
