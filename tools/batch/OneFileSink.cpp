/*
 * Writes each planned fire to a single output as it arrives, while messages go to the log beside
 * it. The constructor makes the outputs and then opens the writer on the path they give; `add`
 * feeds the writer and `keep` the log. `commit` finishes the writer before the outputs go into
 * place, and `abandon` does no more than report.
 */
#include "batch/OneFileSink.h"

#include <exception>

#include "common/PrintableText.h"

namespace firepoint::tools {
namespace {

// GDAL writes to standard output on a descriptor of its own: what the stream holds goes first.
std::string writerPath(const OneFileOutputs& outputs, std::FILE* out) {
    if (outputs.toStandardOutput()) std::fflush(out);
    return outputs.gdalPath();
}

}  // namespace

// Members are initialised in the order the class declares them, so `outputs_` is ready when
// `writerPath` asks it for a path. Declaring `writer_` first would break this.
OneFileSink::OneFileSink(const std::string& output, RouteFormat format, bool withClearance, const FireFields& fields,
                         const std::string& fireList, std::FILE* out, const SayLine& say)
        : output_(output),
          outputs_(output, format, withClearance, fields.fields, say),
          writer_(format, writerPath(outputs_, out), withClearance, fields) {
    for (const std::string& rename : writer_.fieldRenames()) say(printableText(fireList) + ": warning: " + rename);
}

void OneFileSink::prepare(BatchSettings& settings) const {
    settings.renderAs = writer_.renderAs();
    settings.geoPackageRows = writer_.geoPackageRows();
}

void OneFileSink::keep(const std::string& line) {
    // Without a log, for standard output or a log name that is too long, the line is dropped here.
    if (RunLog* log = outputs_.log()) log->add(line);
}

void OneFileSink::add(const FireOutcome& outcome) {
    writer_.add(outcome);
}

void OneFileSink::refuse(const FireRecord&, const std::string&) {}

void OneFileSink::commit(const SayLine&) {
    writer_.finish();
    outputs_.commit();
}

void OneFileSink::abandon(const BatchCounts& counts, const SayLine& say) noexcept {
    // Routes may already have gone out on standard output, so "is not written" could be untrue.
    if (outputs_.toStandardOutput()) return;
    // An exception leaving a `noexcept` function would end the program, so a failing `say` is
    // swallowed.
    try {
        say("stopped after " + std::to_string(counts.planned) + " fires planned, " + std::to_string(counts.notPlanned) +
            " not; " + printableText(output_) + " is not written");
    } catch (...) {
    }
}

std::string OneFileSink::wholeListPlace() const {
    return outputs_.log() ? "every one in " + printableText(outputs_.log()->path()) : "the whole list is not kept";
}

void OneFileSink::summarize(const BatchCounts& counts, std::FILE* out) const {
    if (outputs_.toStandardOutput()) return;
    const std::string told =
        counts.warnings == 0 ? std::string() : "; " + std::to_string(counts.warnings) + " warnings";
    const std::string messagesTo =
        outputs_.log() ? ", messages to " + printableText(outputs_.log()->path()) : std::string();
    std::fprintf(out, "%zu of %zu fires planned, %zu not%s; routes written to %s%s\n", counts.planned,
                 counts.planned + counts.notPlanned, counts.notPlanned, told.c_str(), printableText(output_).c_str(),
                 messagesTo.c_str());
}

}  // namespace firepoint::tools
