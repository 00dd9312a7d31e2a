#pragma once

#include <cstdio>
#include <string>

#include "batch/BatchOutput.h"
#include "batch/BatchSink.h"
#include "batch/OneFileOutputs.h"

namespace firepoint::tools {

/// A batch's routes all in one file (or on standard output) in the fires' order, with the log of
/// the run's messages and a CSV's companion files beside it; a run that stops writes none of them.
class OneFileSink : public BatchSink {
public:
    /// `fireList` names the list in messages. Says on `say` what the outputs leave out (fire
    /// columns renamed to fit the format, a companion file whose name is too long). Throws
    /// `std::runtime_error` when an output cannot be made.
    OneFileSink(const std::string& output, RouteFormat format, bool withClearance, const FireFields& fields,
                const std::string& fireList, std::FILE* out, const SayLine& say);

    void prepare(BatchSettings& settings) const override;
    void keep(const std::string& line) override;
    void add(const FireOutcome& outcome) override;
    void refuse(const FireRecord& fire, const std::string& reason) override;
    void commit(const SayLine& say) override;
    void abandon(const BatchCounts& counts, const SayLine& say) noexcept override;
    std::string wholeListPlace() const override;
    void summarize(const BatchCounts& counts, std::FILE* out) const override;

private:
    std::string output_;
    OneFileOutputs outputs_;
    BatchOutput writer_;
};

}  // namespace firepoint::tools
