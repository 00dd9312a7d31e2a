#pragma once

#include <cstdio>
#include <string>

#include "files/OutputFile.h"

namespace firepoint::tools {

/// Where the whole list of a run's messages goes when it writes one file: "OUT.log" beside it,
/// one output of the run's set, so that it always tells of the run that made OUT.
class RunLog {
public:
    /// Opens the work file of `file`, the log's output; throws `std::runtime_error` when it
    /// cannot.
    explicit RunLog(const OutputFile& file);
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;
    ~RunLog();

    const std::string& path() const noexcept { return path_; }

    void add(const std::string& line);
    /// Closes the work file, ready for its set's commit; throws `std::runtime_error` when what
    /// was written does not reach it.
    void close();

private:
    std::string path_;
    std::FILE* stream_ = nullptr;
};

/// The name of the log beside `output`.
std::string runLogPath(const std::string& output);

}  // namespace firepoint::tools
