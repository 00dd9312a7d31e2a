/*
 * Gets the text around a file's features by having a RouteWriter write an empty file in GDAL's
 * memory file system, and the features' text from the CSV or GeoJSON formatter that the format
 * selects. The renderer builds its frame first, so a format that does not join text throws before
 * a formatter exists. Rendering then only reads the chosen formatter and fills a string of its
 * own.
 */
#include "routetext/RouteTextRenderer.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace firepoint::tools {
namespace {

// Memory files of this process's frames, each named once.
std::string uniqueMemoryPath(RouteFormat format) {
    // Atomic because /vsimem is shared by the whole process: concurrent callers must not get the
    // same directory.
    static std::atomic<unsigned long long> next{0};
    const std::string directory = "/vsimem/firepoint-route-text-" + std::to_string(next.fetch_add(1));
    // The CSV writer wants the directory of its file to be there.
    VSIMkdir(directory.c_str(), 0700);
    return directory + "/routes" + traitsOf(format).extensions[0];
}

std::string memoryFileText(const std::string& path) {
    vsi_l_offset length = 0;
    // FALSE leaves the buffer owned by the memory file, so the bytes are copied out before the
    // file is removed.
    const GByte* data = VSIGetMemFileBuffer(path.c_str(), &length, FALSE);
    if (data == nullptr) return std::string();
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
}

[[noreturn]] void unknownLayout(RouteFormat format) {
    throw std::runtime_error(std::string("this GDAL writes ") + traitsOf(format).driver +
                             " files in a layout the tool cannot join from several threads");
}

// The separator GDAL's GeoJSON writer puts between two features.
constexpr char kGeoJsonSeparator[] = ",\n";

}  // namespace

bool formatJoinsText(RouteFormat format) {
    return traitsOf(format).joinsText;
}

RouteTextFrame routeTextFrame(RouteFormat format, bool withClearance, const std::vector<ExtraField>& extraFields) {
    if (!formatJoinsText(format)) {
        throw std::runtime_error("only GeoJSON and CSV files are joined from the texts of their routes");
    }
    const std::string path = uniqueMemoryPath(format);
    RouteTextFrame frame;
    auto writer = std::make_unique<RouteWriter>(format, path, withClearance, extraFields);
    // Read before finish() to hold only what creation wrote; the later read has the closing text
    // too.
    const std::string opened = memoryFileText(path);
    writer->finish();
    writer.reset();
    const std::string empty = memoryFileText(path);
    VSIRmdirRecursive(CPLGetPath(path.c_str()));
    if (format == RouteFormat::Csv) {
        // The header line is all an empty table holds.
        frame.header = empty;
        if (frame.header.empty() || frame.header.back() != '\n') unknownLayout(format);
        return frame;
    }
    // GeoJSON: the collection is opened on creation and closed on finishing.
    if (opened.empty() || empty.compare(0, opened.size(), opened) != 0) unknownLayout(format);
    frame.header = opened;
    frame.separator = kGeoJsonSeparator;
    frame.footer = empty.substr(opened.size());
    return frame;
}

RouteTextRenderer::RouteTextRenderer(RouteFormat format, bool withClearance, std::vector<ExtraField> extraFields)
        : frame_(routeTextFrame(format, withClearance, extraFields)) {
    // The fields are moved only now, after the frame has read them. Exactly one formatter is set,
    // which render() relies on when it falls through to csv_.
    if (format == RouteFormat::GeoJson) {
        geoJson_.emplace(withClearance, std::move(extraFields));
    } else {
        csv_.emplace(withClearance, std::move(extraFields));
    }
}

std::string RouteTextRenderer::render(const PlannedRoute& route,
                                      const std::vector<vek::qor::qnt::Property>& extraValues) const {
    std::string text;
    if (geoJson_) {
        geoJson_->append(text, route, extraValues);
    } else {
        csv_->append(text, route, extraValues);
    }
    return text;
}

}  // namespace firepoint::tools
