// Input quoted in messages: every script kept, nothing that steers a terminal.
#include <gtest/gtest.h>

#include <string>

#include "common/CaseFolding.h"
#include "common/PrintableText.h"

namespace {

using firepoint::tools::printableText;

TEST(PrintableText, KeepsUtf8AndEscapesControlsAndBrokenBytes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"rectWidth", "rectWidth"},
        {"h\xc3\xb6he", "h\xc3\xb6he"},                            // ö
        {"\xe7\x81\xab\xe7\x82\xb9", "\xe7\x81\xab\xe7\x82\xb9"},  // two CJK characters
        {"\xf0\x9f\x94\xa5", "\xf0\x9f\x94\xa5"},                  // a four-byte emoji
        {"a\x1b[31mb", "a\\x1b[31mb"},                             // colour escape
        {"line\nbreak\ttab\r", "line\\x0abreak\\x09tab\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"c1\xc2\x85", "c1\\u0085"},            // NEL, a C1 control
        {"latin1 h\xf6he", "latin1 h\\xf6he"},  // not UTF-8
        {"cut \xe7\x81", "cut \\xe7\\x81"},     // a sequence cut short
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(printableText(c.text), c.shown);
    }
}

TEST(CaseFolding, FoldsAsciiLettersOnly) {
    using firepoint::tools::endsWithIgnoringAsciiCase;
    using firepoint::tools::equalsIgnoringAsciiCase;
    EXPECT_TRUE(equalsIgnoringAsciiCase("RectWidth", "rectwidth"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("rectWidth", "rectWidth "));
    EXPECT_FALSE(equalsIgnoringAsciiCase("H\xc3\x96HE", "h\xc3\xb6he"));  // Ö is not folded to ö
    EXPECT_FALSE(equalsIgnoringAsciiCase("[", "{"));                      // 0x5B and 0x7B differ by the case bit only
    EXPECT_TRUE(endsWithIgnoringAsciiCase("route.KML", ".kml"));
    EXPECT_FALSE(endsWithIgnoringAsciiCase("kml", ".kml"));
}

}  // namespace
