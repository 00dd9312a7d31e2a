/*
 * Writes messages one per line to a work file, with `close` as the checked end of writing and the
 * destructor as the fallback.
 */
#include "batch/RunLog.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace firepoint::tools {

RunLog::RunLog(const OutputFile& file) : path_(file.path()) {
    stream_ = std::fopen(file.workPath().c_str(), "wb");
    if (stream_ == nullptr) throw std::runtime_error("cannot create " + path_ + ": " + std::strerror(errno));
}

RunLog::~RunLog() {
    // A destructor must not throw, so the result of this close is dropped; `close` is the call
    // that reports it.
    if (stream_ != nullptr) std::fclose(stream_);
}

void RunLog::add(const std::string& line) {
    if (std::fprintf(stream_, "%s\n", line.c_str()) < 0)
        throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
}

void RunLog::close() {
    std::FILE* stream = stream_;
    // Cleared before `fclose`, which ends the stream even when it fails, so the destructor cannot
    // close it again.
    stream_ = nullptr;
    if (stream == nullptr) return;
    if (std::fclose(stream) != 0) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
}

std::string runLogPath(const std::string& output) {
    return output + ".log";
}

}  // namespace firepoint::tools
