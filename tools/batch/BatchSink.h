#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "batch/FireBatch.h"
#include "fires/FireList.h"
#include "preview/BatchOverview.h"

namespace firepoint::tools {

/// Says one line of a run's messages (without the program's name): on standard error, and in
/// the run's log where it keeps one.
using SayLine = std::function<void(const std::string& line)>;

/// What a batch counted of its fires, for what a sink says at the end.
struct BatchCounts {
    std::size_t planned = 0;
    std::size_t notPlanned = 0;
    std::size_t warnings = 0;
    /// Fires the run did not plan because it was asked to stop first.
    std::size_t stopped = 0;
};

/// Where the planned fires of a batch go: a mission per fire, one file of every route, or
/// sorties. The batch hands every fire of the list to the sink in the list's order, `add` for a
/// planned one and `refuse` for one that is not, then `commit`s; a run that stops `abandon`s
/// instead. Every sink keeps the same rules: the files the run reads are never written over,
/// outputs that belong together are replaced together or not at all, and the index (where
/// there is one) holds every fire of the list with what became of it.
class BatchSink {
public:
    virtual ~BatchSink() = default;

    /// What the planning threads should make beside each route for this sink (its text, its
    /// rows), set in `settings` before planning starts.
    virtual void prepare(BatchSettings& settings) const { (void)settings; }

    /// Why a planned fire cannot go to this sink (its mission would be written over an input,
    /// another fire had its id); empty when it can. Such a fire is then refused.
    virtual std::string refusalOf(const FireRecord& fire) const {
        (void)fire;
        return std::string();
    }

    /// A line of the run's messages, for a sink that keeps them all (a `.log`).
    virtual void keep(const std::string& line) { (void)line; }

    /// A planned fire, its route and what needs a look (`outcome.notes`).
    virtual void add(const FireOutcome& outcome) = 0;
    /// A fire of the list that is not planned, and why.
    virtual void refuse(const FireRecord& fire, const std::string& reason) = 0;

    /// Whether the sink's index lists every fire also when the run is asked to stop: the
    /// batch then reads the rest of the list and hands each fire not planned to `stop`. A sink
    /// without such an index is abandoned at once.
    virtual bool indexesStoppedFires() const { return false; }
    /// A fire not planned because the run was asked to stop first.
    virtual void stop(const FireRecord& fire) { (void)fire; }

    /// Completes the outputs and puts them in place; says on `say` what else it did (missions
    /// of an earlier run moved aside, fires no sortie flies). Throws `std::runtime_error` when
    /// an output cannot be written.
    virtual void commit(const SayLine& say) = 0;
    /// After a run stopped (a failure, or a request to stop with `counts.stopped` fires not
    /// reached): says what stays of it and leaves every output whole or unwritten, its index in
    /// place where it keeps one of what it wrote. Does not throw.
    virtual void abandon(const BatchCounts& counts, const SayLine& say) noexcept = 0;

    /// Where the whole list of a run's messages can be read, for a summary that shows only the
    /// first of each kind ("every one in out.csv.log", "the whole list is not kept").
    virtual std::string wholeListPlace() const = 0;
    /// The run's last lines on `out`, after a commit.
    virtual void summarize(const BatchCounts& counts, std::FILE* out) const = 0;
    /// Fires planned that the outputs do not fly (sorties leave out what none reaches); they
    /// count like fires not planned for the exit status.
    virtual std::size_t leftOut() const { return 0; }

    /// After a commit, what the sink made of the fires for the batch's overview picture: a
    /// sortie sink marks each fire flown or left out and adds every sortie's flight; the others
    /// leave `overview` as the batch made it.
    virtual void describe(BatchOverview& overview) const { (void)overview; }
};

}  // namespace firepoint::tools
