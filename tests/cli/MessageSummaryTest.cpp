// Kinds of messages: the same warning about different fires is one kind, different warnings are not.
#include "cli/MessageSummary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using firepoint::tools::messageKind;
using firepoint::tools::MessageSummary;

// A kind is the message with its variable parts blanked: # for a number, ... for a given name,
// "..." for quoted text. Messages with equal kinds can then be counted together.
TEST(MessageKind, NumbersNamesAndQuotedTextsAreTheKindsBlanks) {
    // One name is the start of another, so names have to match as whole words: topCor_End must
    // give "..." and not "..._End".
    const std::vector<std::string> names = {"topCor", "topCor_End", "rtCor"};
    struct Case {
        const char* message;
        const char* kind;
    };
    // A sign and decimals go with their number, so -110.00 becomes a single #. "destination" is
    // not among the names and stays. An unclosed quote blanks nothing, but the 5 after it still
    // does.
    const Case cases[] = {
        {"arrival leg topCor_End -> destination: least clearance -110.00 m at 452.9 m along it: below the "
         "minimum of 30 m; a mission flies it level at 830.00 m",
         "arrival leg ... -> destination: least clearance # m at # m along it: below the minimum of # m"},
        {"loop leg topCor -> rtCor: no terrain height under 30.0 m",
         "loop leg ... -> ...: no terrain height under # m"},
        {"point 3 \"rtCor\": no clearance: outside the terrain model",
         "point # \"...\": no clearance: outside the terrain model"},
        {"has latitude \"north\", which is not a number", "has latitude \"...\", which is not a number"},
        // Digits inside a word, and names inside longer words, are the word's own.
        {"EPSG:4326 via rtCorner x2 topCor_Endless", "EPSG:# via rtCorner x2 topCor_Endless"},
        {"an unclosed \"quote 5", "an unclosed \"quote #"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(messageKind(c.message, names), c.kind);
    }
}

TEST(MessageSummary, ShowsTheFirstFewOfEachKindAndCountsTheRestInTheOrderMet) {
    MessageSummary summary;
    std::vector<bool> shown;
    for (int i = 0; i < 5; ++i) shown.push_back(summary.record("a"));
    shown.push_back(summary.record("b"));
    // Three of each kind are shown, counted per kind: the fourth and fifth "a" are hidden, while
    // "b" starts afresh. That makes 6 in total, 2 of them hidden.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false, true}));
    EXPECT_EQ(summary.total(), 6u);
    EXPECT_EQ(summary.hidden(), 2u);
    ASSERT_EQ(summary.kinds().size(), 2u);
    EXPECT_EQ(summary.kinds()[0].kind, "a");
    EXPECT_EQ(summary.kinds()[0].count, 5u);
    EXPECT_EQ(summary.kinds()[1].count, 1u);
}

}  // namespace
