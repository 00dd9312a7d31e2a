#pragma once

#include <string>
#include <vector>

#include "batch/BatchSink.h"
#include "batch/MissionFolder.h"
#include "export/RouteExport.h"

namespace firepoint::tools {

/// A batch's fires as one MAVLink mission each, in the folder of a file-name pattern with
/// `{fireId}` ("missions/{fireId}.plan"), indexed in `index.csv` beside them: every fire of the
/// list in its order, with its file, status, reason, flight time, clearance and warnings. Each
/// mission is in place as soon as it is written, so a run that stops keeps those it wrote.
class FireMissionSink : public BatchSink {
public:
    /// The columns of the index; with `merged`, a last one, "memberRows": the rows of the
    /// detections merged into the fire.
    static std::vector<std::string> indexColumns(bool merged = false);

    /// `inputs`: the files the run reads; `textIds`: the fires' ids are text (see
    /// `MissionFolder`); `merged`: the list's detections are merged into fires. Throws
    /// `std::runtime_error` when an input is the index, or the folder or the index cannot be made.
    FireMissionSink(const std::string& pattern, RouteFormat format, std::vector<std::string> inputs,
                    bool textIds = false, bool merged = false);

    std::string refusalOf(const FireRecord& fire) const override;
    void add(const FireOutcome& outcome) override;
    void refuse(const FireRecord& fire, const std::string& reason) override;
    bool indexesStoppedFires() const override { return true; }
    void stop(const FireRecord& fire) override;
    void commit(const SayLine& say) override;
    void abandon(const BatchCounts& counts, const SayLine& say) noexcept override;
    std::string wholeListPlace() const override;
    void summarize(const BatchCounts& counts, std::FILE* out) const override;

private:
    void addIndexRow(const FireRecord& fire, std::vector<std::string> cells);

    std::string pattern_;
    RouteFormat format_;
    bool merged_;
    MissionFolder folder_;
};

}  // namespace firepoint::tools
