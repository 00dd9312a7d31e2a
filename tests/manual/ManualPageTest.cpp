// The manual page as groff reads it: no warnings, and every text of the help printed as it was
// written, so that what a reader copies from the page is what the program takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFiles.h"
#include "cli/CommandOptions.h"
#include "manual/ManualPage.h"

namespace {

using firepoint::tools::CommandHelp;
using firepoint::tools::ManualPageSetting;

const ManualPageSetting kSetting{"1.0.0", "2027-01-04", "/opt/fp/lib/libfirepoint.so", "/opt/fp/share/examples",
                                 "/opt/fp/share/doc"};

struct Rendered {
    std::string text;
    std::string warnings;
};

// The page as a terminal shows it, plain (no bold or underline), on lines long enough that no
// paragraph is broken.
Rendered render(const std::string& page) {
    const std::filesystem::path scratch = firepoint::testing::makeScratchDirectory("manual");
    firepoint::testing::writeFile(scratch / "page.1", page);
    const std::string command = std::string(FIREPOINT_GROFF) + " -man -Tutf8 -ww -P-cbou -rLL=2000n " +
                                (scratch / "page.1").string() + " >" + (scratch / "page.txt").string() + " 2>" +
                                (scratch / "warnings").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return {firepoint::testing::readFile(scratch / "page.txt"), firepoint::testing::readFile(scratch / "warnings")};
}

// Runs of blanks as one space: roff fills lines.
std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
}

TEST(ManualPage, RoffTextPrintsEveryCharacterAsItself) {
    struct Case {
        const char* text;
        const char* roff;
    };
    const Case cases[] = {
        {"--dem", "\\-\\-dem"},
        {"C:\\fB", "C:\\efB"},
        {"-o 'missions/{fireId}.plan'", "\\-o \\(aqmissions/{fireId}.plan\\(aq"},
        {"`a` ^ ~", "\\(gaa\\(ga \\(ha \\(ti"},
        {"30\xC2\xB0 \xE2\x88\x92", "30\\[u00B0] \\[u2212]"},
        {"\xF0\x9F\x94\xA5", "\\[u1F525]"},
        // Bytes that are not UTF-8: a stray continuation, a sequence cut short, an overlong slash.
        {"a\x80z", "a\\[uFFFD]z"},
        {"a\xE2\x88", "a\\[uFFFD]"},
        {"\xC0\xAF", "\\[uFFFD]\\[uFFFD]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(firepoint::tools::roffText(c.text), c.roff);
    }
}

// Text that roff would read as requests, escapes or fonts if it were not escaped.
TEST(ManualPage, HelpTextThatLooksLikeRoffIsPrintedAsWritten) {
    CommandHelp help;
    help.summary = "plan 'routes'";
    help.synopses = {"[options] MISSION.json"};
    help.description = "First paragraph \\fBnot bold\\fR.\n.TH not a title\n\n'quoted start, and 30\xC2\xB0";
    help.options = {{"-x,--example", "FILE", "one line\n.geojson at a line's start\n  \\- stays"},
                    {"--flag", "", "-- a flag"}};
    help.exitStatus = "0 always";
    const Rendered rendered = render(firepoint::tools::manualPage(help, kSetting));
    EXPECT_EQ(rendered.warnings, "");
    const std::string text = squeezed(rendered.text);
    for (const char* expected :
         {"First paragraph \\fBnot bold\\fR.", ".TH not a title", "'quoted start, and 30\xC2\xB0", "-x, --example FILE",
          "one line .geojson at a line's start \\- stays", "--flag -- a flag", "plan 'routes'"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin: " << rendered.text;
    }
    // A line break of the help is a line break of the page.
    bool geojsonStartsALine = false;
    for (const std::string& line : lines(rendered.text)) {
        geojsonStartsALine |= squeezed(line).rfind(".geojson at a line's start", 0) == 0;
    }
    EXPECT_TRUE(geojsonStartsALine) << rendered.text;
}

// The page of the program itself: every option and every line of the help, as the program
// prints them in --help, is on it.
TEST(ManualPage, TheProgramsPageHoldsItsWholeHelp) {
    const CommandHelp help = firepoint::tools::commandHelp();
    const Rendered rendered = render(firepoint::tools::manualPage(help, kSetting));
    EXPECT_EQ(rendered.warnings, "");
    const std::string text = squeezed(rendered.text);
    std::vector<std::string> expected = {help.summary, help.exitStatus, kSetting.examplesDirectory,
                                         kSetting.moduleFile};
    for (const std::string& synopsis : help.synopses) expected.push_back("firepoint-plan " + synopsis);
    for (const std::string& line : lines(help.description)) expected.push_back(line);
    for (const firepoint::tools::OptionHelp& option : help.options) {
        const std::size_t comma = option.names.find(',');
        expected.push_back(comma == std::string::npos
                               ? option.names
                               : option.names.substr(0, comma) + ", " + option.names.substr(comma + 1));
        for (const std::string& line : lines(option.description)) expected.push_back(line);
    }
    for (const std::string& phrase : expected) {
        if (squeezed(phrase).empty()) continue;
        EXPECT_NE(text.find(squeezed(phrase)), std::string::npos) << phrase;
    }
}

// The page's examples are commands the program takes, on files that are there.
TEST(ManualPage, ExamplesAreCommandsTheProgramTakes) {
    for (const firepoint::tools::ManualExample& example : firepoint::tools::kManualExamples) {
        SCOPED_TRACE(example.arguments);
        std::vector<std::string> arguments;
        std::istringstream words(example.arguments);
        for (std::string word; words >> word;) {
            if (word.size() > 1 && word.front() == '\'' && word.back() == '\'') word = word.substr(1, word.size() - 2);
            const std::string mark = firepoint::tools::kExamplesFolderMark;
            if (word.rfind(mark, 0) == 0) {
                word = FIREPOINT_EXAMPLES_DIR + word.substr(mark.size());
                EXPECT_TRUE(std::filesystem::is_regular_file(word)) << word;
            }
            arguments.push_back(word);
        }
        EXPECT_NO_THROW(firepoint::tools::parseCommandOptions(arguments));
    }
}

}  // namespace
