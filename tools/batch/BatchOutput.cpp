#include "batch/BatchOutput.h"

#include "export/XmlFieldNames.h"
#include "files/OutputFile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace firepoint::tools {
namespace {

// Bytes gathered before they are written.
constexpr std::size_t kWriteBytes = std::size_t{1} << 18;

// Bytes written before the disk is asked to take them. The system would otherwise hold a tenth
// of the memory, gigabytes, before it starts writing, keep the disk idle meanwhile and leave
// them all for the final flush: a batch that writes as fast as the disk takes it would wait for
// the disk twice as long as the disk needs.
constexpr std::uint64_t kWritebackBytes = std::uint64_t{1} << 24;

}  // namespace

BatchOutput::BatchOutput(RouteFormat format, const std::string& gdalPath, bool withClearance, const FireFields& fields)
        : format_(format), path_(gdalPath) {
    // A GeoPackage path that canWrite refuses falls through to the choices below.
    if (format == RouteFormat::GeoPackage && GeoPackageBatchWriter::canWrite(gdalPath)) {
        geoPackage_ = std::make_unique<GeoPackageBatchWriter>(gdalPath, withClearance, fields.fields);
        return;
    }
    if (!formatJoinsText(format)) {
        FittedFields fitted = fitFieldNames(format, fields.fields);
        renames_ = std::move(fitted.renames);
        // Every route with its whole flight beside it, as the batch's own writers write them.
        writer_ = std::make_unique<RouteWriter>(format, gdalPath, withClearance, fitted.fields, true);
        return;
    }
    frame_ = routeTextFrame(format, withClearance, fields.fields);
    // Text is appended before the size is tested, so the buffer can pass 262144 bytes; the extra
    // quarter, 65536, lets a text up to that size fit without reallocation.
    pending_.reserve(kWriteBytes + (kWriteBytes >> 2));
    text_ = VSIFOpenL(gdalPath.c_str(), "wb");
    if (text_ == nullptr)
        throw std::runtime_error("cannot create " + OutputFile::shownName(gdalPath) + ": " + std::strerror(errno));
    writeText(frame_.header);
}

BatchOutput::~BatchOutput() {
    if (text_ != nullptr) VSIFCloseL(text_);
}

std::optional<RouteFormat> BatchOutput::renderAs() const {
    // Only the text path wants rendered routes; the other two take rows or the route itself.
    if (writer_ || geoPackage_) return std::nullopt;
    return format_;
}

const GeoPackageRowMaker* BatchOutput::geoPackageRows() const {
    return geoPackage_ ? &geoPackage_->rowMaker() : nullptr;
}

void BatchOutput::writeText(const std::string& text) {
    pending_ += text;
    if (pending_.size() >= kWriteBytes) flush();
}

void BatchOutput::flush() {
    if (pending_.empty()) return;
    if (VSIFWriteL(pending_.data(), 1, pending_.size(), text_) != pending_.size()) {
        throw std::runtime_error("cannot write " + OutputFile::shownName(path_) + ": " + std::strerror(errno));
    }
    written_ += pending_.size();
    pending_.clear();
    if (written_ - writebackFrom_ >= kWritebackBytes) startWriteback();
}

void BatchOutput::startWriteback() {
#if defined(__linux__)
    // Only a file of its own has a descriptor (standard output has none here); a failed request
    // loses nothing, and the final flush, which is checked, reports what the disk refused.
    const auto descriptor = reinterpret_cast<std::uintptr_t>(VSIFGetNativeFileDescriptorL(text_));
    if (descriptor != 0 && VSIFFlushL(text_) == 0) {
        sync_file_range(static_cast<int>(descriptor), static_cast<off64_t>(writebackFrom_),
                        static_cast<off64_t>(written_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
    }
#endif
    writebackFrom_ = written_;
}

void BatchOutput::add(const FireOutcome& outcome) {
    // Leaving before the separator is written keeps unplanned fires out of the text: planned,
    // unplanned, planned gives one separator, not two.
    if (!outcome.route) return;
    if (geoPackage_) {
        if (!outcome.rows) throw std::logic_error("a route was planned without its rows for " + path_);
        geoPackage_->add(*outcome.rows);
        return;
    }
    if (writer_) {
        writer_->add(*outcome.route, outcome.attributes);
        return;
    }
    if (!outcome.text) throw std::logic_error("a route was planned without its text for " + path_);
    if (anyRoute_) writeText(frame_.separator);
    writeText(*outcome.text);
    anyRoute_ = true;
}

void BatchOutput::finish() {
    if (geoPackage_) {
        geoPackage_->finish();
        return;
    }
    if (writer_) {
        writer_->finish();
        return;
    }
    writeText(frame_.footer);
    flush();
    VSILFILE* text = text_;
    // Cleared before closing, so that a throw below does not make the destructor close the handle
    // again.
    text_ = nullptr;
    if (VSIFCloseL(text) != 0)
        throw std::runtime_error("cannot finish " + OutputFile::shownName(path_) + ": " + std::strerror(errno));
}

}  // namespace firepoint::tools
