/*
 * Gathers the routes file, its log and a CSV's companions in one `OutputSet`, so that `commit`
 * puts them in place together once the log is closed.
 */
#include "batch/OneFileOutputs.h"

#include "common/PrintableText.h"
#include "export/CsvSidecars.h"

namespace firepoint::tools {

OneFileOutputs::OneFileOutputs(const std::string& output, RouteFormat format, bool withClearance,
                               const std::vector<ExtraField>& columns, const SayLine& say) {
    // `file_` stays null here, and that null is how `toStandardOutput` and `gdalPath` know the
    // routes go to standard output.
    if (output == kStandardOutputName) return;
    file_ = &outputs_.add(output);
    if (nameTooLong(runLogPath(output))) {
        say("warning: " + printableText(runLogPath(output)) +
            " is not written: its name is longer than the file system allows; the messages are not kept beyond "
            "standard error");
    } else {
        log_ = std::make_unique<RunLog>(outputs_.add(runLogPath(output)));
    }
    for (const std::string& note : writeSidecars(format, output, withClearance, columns, outputs_))
        say("warning: " + note);
}

std::string OneFileOutputs::gdalPath() const {
    return file_ == nullptr ? std::string("/vsistdout/") : file_->workPath();
}

void OneFileOutputs::commit() {
    // Closing first brings a failed log write to light before any output is put in place.
    if (log_) log_->close();
    outputs_.commit();
}

}  // namespace firepoint::tools
