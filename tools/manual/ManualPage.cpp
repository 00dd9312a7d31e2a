/*
 * Turns the command's help into a manual page in roff by appending to one string, section after
 * section. Help text passes through roffText, which lets characters that roff would interpret
 * print as themselves, and only then are requests and font changes put around it; escaping a
 * second time would print the escapes. The appending helpers nest: paragraphs are split into
 * lines, and lines lose their leading blanks and are escaped. manualPage fixes the order of the
 * sections and adds environment, file and example entries worded here.
 */
#include "manual/ManualPage.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "cli/ExitStatus.h"

namespace firepoint::tools {

// A newline in the arguments marks where the printed command continues on its next line. Only the
// examples' folder mark is substituted, so {fireId} reaches the page as written. The header
// declares the array with the same length, so both change together.
const ManualExample kManualExamples[3] = {
    {"{examples}/sierra-foothills.json\n-o sierra.plan --svg sierra.svg",
     "Plans the example mission, prints its route and writes the mission to fly and its preview."},
    {"--dem terrain.tif --min-clearance 50\n{examples}/sierra-foothills.json -o sierra.plan",
     "The same over terrain: every leg clears it by 50 m, or the mission is not written."},
    {"--fires {examples}/hotspots.csv --merge-within 750\n--mission {examples}/sierra-foothills.json --dem "
     "terrain.tif\n-o 'missions/{fireId}.plan'",
     "Plans every fire of the example hot-spot list, detections closer than 750 m merged into one fire, with "
     "the example as template: one mission per fire, and missions/index.csv saying what became of each."},
};

namespace {

// The code point of the UTF-8 sequence at `at`, which moves past it; U+FFFD for a byte that
// starts no valid sequence, or for a sequence cut short (taking the bytes it has).
std::uint32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at++);
    if (first < 0x80) return first;
    // 0xC0 and 0xC1 could only start overlong two-byte forms and bytes from 0xF5 up only values
    // beyond U+10FFFF, so they count as no start, as do stray continuation bytes.
    const int length = first >= 0xF0 && first < 0xF5   ? 4
                       : first >= 0xE0 && first < 0xF0 ? 3
                       : first >= 0xC2 && first < 0xE0 ? 2
                                                       : 0;
    if (length == 0) return 0xFFFD;
    // The mask keeps the payload bits of the first byte. For C3 A9 the length is 2, the mask 0x1F
    // and the start value 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
    std::uint32_t point = first & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // The byte that breaks the sequence is not consumed, so the next call reads it as a start
        // of its own and no valid character after a damaged one is lost.
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return 0xFFFD;
        point = (point << 6) | (byte(at++) & 0x3F);
    }
    // Two-byte sequences need no check for overlong forms, as the range of their first byte
    // already excludes them. Surrogates are refused because they are not characters on their own.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0xFFFD;
    return point;
}

// Appends one line of filled text. A blank line adds nothing, since roff would print it as
// vertical space, and leading blanks go because they would force a break and an indent. A leading
// apostrophe, roff's other control character, needs no guard here: roffText has turned it into an
// escape.
void appendRoffLine(std::string& out, std::string_view line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return;
    line.remove_prefix(start);
    // A line that starts with '.' is a request to roff.
    if (line.front() == '.') out += "\\&";
    out += roffText(line);
    out += '\n';
}

// Lines of one paragraph, each kept a line of its own.
void appendBrokenLines(std::string& out, std::string_view text) {
    bool first = true;
    // The bound is inclusive so that empty text still makes one pass; the step past the end of the
    // text then ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (!first) out += ".br\n";
        appendRoffLine(out, text.substr(start, end - start));
        first = false;
        start = end + 1;
    }
}

// Splits at blank lines and puts .PP between paragraphs, not before the first, which follows its
// section heading directly. Single newlines inside a paragraph are left for appendBrokenLines.
void appendParagraphs(std::string& out, std::string_view text) {
    bool first = true;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find("\n\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (!first) out += ".PP\n";
        appendBrokenLines(out, text.substr(start, end - start));
        first = false;
        start = end + 2;
    }
}

// A line of a shell command in unfilled text, its indentation kept.
void appendVerbatimLine(std::string& out, std::string_view line) {
    // The zero-width \& in front makes a leading dot or blank ordinary text.
    out += "\\&" + roffText(line) + "\n";
}

// A path that may break after any '/' where it does not fit a line (an install prefix deep in a
// home folder), rather than run over the margin.
std::string roffPath(std::string_view path) {
    std::string out;
    // The break marks go in after the escaping, or their backslashes would be printed.
    // "/usr/share" becomes "/\:usr/\:share".
    for (char c : roffText(path)) out += c == '/' ? "/\\:" : std::string(1, c);
    return out;
}

// Takes plain text and escapes it itself, so text that is already roff must not be passed in. It
// ends in roman rather than the previous font, so these calls do not nest; italic works the same
// way.
std::string bold(std::string_view text) {
    return "\\fB" + roffText(text) + "\\fR";
}
std::string italic(std::string_view text) {
    return "\\fI" + roffText(text) + "\\fR";
}

// "-o, --output FILE" with the names bold and the value italic.
std::string optionLabel(const OptionHelp& option) {
    std::string label;
    // Names are split at bare commas: "-o,--output" gives two bold names joined by a roman ", ". A
    // blank after a comma would stay inside the bold name.
    for (std::size_t start = 0; start < option.names.size();) {
        std::size_t end = option.names.find(',', start);
        if (end == std::string::npos) end = option.names.size();
        label += (label.empty() ? "" : ", ") + bold(option.names.substr(start, end - start));
        start = end + 1;
    }
    if (!option.valueName.empty()) label += " " + italic(option.valueName);
    return label;
}

// Replaces each occurrence of `mark`, which must not be empty. The search resumes behind the
// inserted text, so a replacement that contains the mark is not expanded again.
std::string replaced(std::string text, std::string_view mark, const std::string& by) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
        text.replace(at, mark.size(), by);
    }
    return text;
}

// .TP takes the next input line as the tag, so `tag` must be a single line. It is already roff,
// while `text` is plain and escaped on the way.
void appendTaggedParagraph(std::string& out, const std::string& tag, std::string_view text) {
    out += ".TP\n" + tag + "\n";
    appendBrokenLines(out, text);
}

}  // namespace

std::string roffText(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        switch (c) {
            case '\\': out += "\\e"; break;
            case '-': out += "\\-"; break;
            case '\'': out += "\\(aq"; break;
            case '`': out += "\\(ga"; break;
            case '^': out += "\\(ha"; break;
            case '~': out += "\\(ti"; break;
            default:
                if (static_cast<unsigned char>(c) >= 0x80) {
                    char name[16];
                    // nextCodePoint moves `at` past the whole sequence, hence the continue that
                    // skips the increment below. The longest name, for a six-digit code point, is
                    // 10 characters and fits the buffer.
                    std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(nextCodePoint(text, at)));
                    out += name;
                    continue;
                }
                out += c;
        }
        ++at;
    }
    return out;
}

std::string manualPage(const CommandHelp& help, const ManualPageSetting& setting) {
    const std::string program = kProgramName;
    std::string page;
    page += ".\\\" Made from the program's option table at build time; edit the table, not this page.\n";
    std::string title = program;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    page += ".TH " + roffText(title) + " 1 \"" + setting.date + "\" \"firepointplanner " + roffText(setting.version) +
            "\" \"User Commands\"\n";
    // Names of files and options are not hyphenated, and lines are not stretched to the margin.
    page += ".nh\n.ad l\n";
    page += ".SH NAME\n" + roffText(program) + " \\- " + roffText(help.summary) + "\n";
    page += ".SH SYNOPSIS\n";
    bool first = true;
    for (const std::string& synopsis : help.synopses) {
        if (!first) page += ".br\n";
        // The name stands on a request line of its own to be bold; roff fills the arguments that
        // follow onto the same printed line.
        page += ".B " + roffText(program) + "\n";
        appendRoffLine(page, synopsis);
        first = false;
    }
    page += ".SH DESCRIPTION\n";
    appendParagraphs(page, help.description);
    page += ".SH OPTIONS\n";
    for (const OptionHelp& option : help.options) appendTaggedParagraph(page, optionLabel(option), option.description);
    page += ".SH EXIT STATUS\n";
    appendParagraphs(page, help.exitStatus);
    page += ".SH ENVIRONMENT\n";
    appendTaggedParagraph(page, bold("FIREPOINT_PLUGIN"), "the planner module to load when --plugin names none.");
    page += ".SH FILES\n";
    // The font change is written out because italic() would escape the break marks that roffPath
    // has added.
    appendTaggedParagraph(page, "\\fI" + roffPath(setting.moduleFile) + "\\fR",
                          "the planner module, loaded when neither --plugin nor FIREPOINT_PLUGIN names one.");
    appendTaggedParagraph(page, "\\fI" + roffPath(setting.examplesDirectory) + "\\fR",
                          "example missions (a fire in the foothills, one flown counter-clockwise and turned, one "
                          "across the antimeridian, one that is not a point and is refused on purpose) and a "
                          "hot-spot list of six detections as a satellite fire service gives them.");
    page += ".SH EXAMPLES\n";
    for (const ManualExample& example : kManualExamples) {
        page += ".PP\n";
        appendRoffLine(page, example.purpose);
        // .nf stops the filling, so that each line of the command stays a line, and .RS indents
        // the block; .fi and .RE undo both after it.
        page += ".PP\n.RS\n.nf\n";
        // Each newline of the arguments continues the command on a line of its own.
        const std::string command =
            program + " " + replaced(example.arguments, kExamplesFolderMark, setting.examplesDirectory);
        for (std::size_t start = 0; start < command.size();) {
            std::size_t end = command.find('\n', start);
            const bool last = end == std::string::npos;
            if (last) end = command.size();
            // Lines after the first are indented by four blanks, and each but the last ends in a
            // backslash, so the printed command can be pasted into a shell whole. The backslash is
            // added before the escaping and prints as itself.
            appendVerbatimLine(page,
                               (start == 0 ? "" : "    ") + command.substr(start, end - start) + (last ? "" : " \\"));
            start = end + 1;
        }
        page += ".fi\n.RE\n";
    }
    page += ".SH SEE ALSO\n";
    page += roffText("The reference, in ") + roffPath(setting.documentationDirectory) +
            roffText(
                ": README.md for a first tour, and docs/ for the mission file's fields, every output and its "
                "fields, batches of fires, sorties, terrain, the MAVLink items, the flight-time model and the "
                "limits.") +
            "\n";
    // .BR alternates bold and roman, which leaves the section number roman.
    page += ".PP\n.BR ogrinfo (1),\n.BR gdalbuildvrt (1)\n";
    return page;
}

}  // namespace firepoint::tools
