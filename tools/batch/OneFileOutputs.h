#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/BatchSink.h"
#include "batch/RunLog.h"
#include "export/RouteExport.h"
#include "files/OutputSet.h"

namespace firepoint::tools {

/// What a batch writes when it writes one file of routes: the file, the log of its messages
/// beside it, and for a CSV the `.csvt` and `.prj` that GDAL and QGIS open it with; one set,
/// replaced together or not at all. Standard output ("-") gets the routes alone.
class OneFileOutputs {
public:
    /// `columns`: the attributes after the route's own, as the file holds them. Says on `say`
    /// which companion file cannot be written (a name too long for its file system). Throws
    /// `std::runtime_error` when an output cannot be made.
    OneFileOutputs(const std::string& output, RouteFormat format, bool withClearance,
                   const std::vector<ExtraField>& columns, const SayLine& say);

    bool toStandardOutput() const noexcept { return file_ == nullptr; }
    /// Where the routes' writer writes.
    std::string gdalPath() const;
    /// The run's log; null when it has none.
    RunLog* log() noexcept { return log_.get(); }
    const RunLog* log() const noexcept { return log_.get(); }

    /// Puts every output in place, once the routes' writer has finished its file.
    void commit();

private:
    OutputSet outputs_;
    OutputFile* file_ = nullptr;
    std::unique_ptr<RunLog> log_;
};

}  // namespace firepoint::tools
