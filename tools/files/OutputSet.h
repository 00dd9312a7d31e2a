#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "files/OutputFile.h"

namespace firepoint::tools {

/// The output name that stands for standard output.
constexpr char kStandardOutputName[] = "-";

/// The outputs of one run that belong together (a route file, its `.csvt`, `.prj` and `.log`, the
/// preview): each is written whole into its work file, and `commit` replaces them all or none.
/// Without a commit, the destructor removes every work file, as `OutputFile`'s does.
class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    /// A new output of the set, for `path`; throws as `OutputFile` does when `path` cannot take
    /// one. The reference stays valid as long as the set.
    OutputFile& add(const std::string& path);

    /// Every output checked and flushed to the disk before any replaces its target, then those
    /// written through to a device or pipe first (their commit is a write that can fail on its
    /// own), then those that only move a file into place. Throws `std::runtime_error` naming the
    /// output that failed; when preparing fails, no target was touched.
    void commit();

    bool empty() const noexcept { return outputs_.empty(); }
    std::size_t size() const noexcept { return outputs_.size(); }

private:
    std::vector<std::unique_ptr<OutputFile>> outputs_;
};

}  // namespace firepoint::tools
