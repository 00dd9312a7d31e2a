#pragma once

#include <cstdio>

namespace firepoint::tools {

/// Where a command writes: its results (the table, a route on standard output) and its
/// messages.
struct Streams {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

}  // namespace firepoint::tools
