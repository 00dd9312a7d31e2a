/*
 * Writes the small files that go beside a route file: column types, reference system and layer
 * style. writeSidecars looks up which of them the format wants and passes the first two on to
 * writeCsvSidecars. Each file is added to the caller's OutputSet, so it is the caller's commit
 * that puts it in place. A sidecar whose name is too long is skipped and reported in the returned
 * list, while a failure to describe the reference system throws.
 */
#include "export/CsvSidecars.h"

#include <ogr_spatialref.h>
#include <unistd.h>

#include <cpl_conv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "export/LayerStyles.h"
#include "export/RouteAttributes.h"

namespace firepoint::tools {
namespace {

// These are the type words GDAL reads from a .csvt file. A kind without its own case becomes
// String.
const char* typeName(vek::qor::qnt::Property::Kind kind) {
    using Kind = vek::qor::qnt::Property::Kind;
    switch (kind) {
        case Kind::Integer: return "Integer";
        case Kind::Integer64: return "Integer64";
        case Kind::Real: return "Real";
        case Kind::Boolean: return "Integer(Boolean)";
        default: return "String";
    }
}

// WGS 84 as the .prj of GeoCSV and of GDAL's own CSV writer has it: WKT 1 with its authorities.
std::string wgs84Wkt() {
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    char* wkt = nullptr;
    const char* const options[] = {"FORMAT=WKT1", nullptr};
    if (wgs84.exportToWkt(&wkt, options) != OGRERR_NONE || wkt == nullptr) {
        // The text belongs to the caller once exported and is released with CPLFree, which accepts
        // null, so the failure path needs no test.
        CPLFree(wkt);
        throw std::runtime_error("cannot describe WGS 84 for a .prj file");
    }
    std::string text = wkt;
    CPLFree(wkt);
    return text;
}

void writeSidecar(const std::string& path, const std::string& text, OutputSet& outputs) {
    writeWholeText(outputs.add(path).workPath(), text);
}

}  // namespace

std::string csvColumnTypes(bool withClearance, const std::vector<ExtraField>& extraFields) {
    // Types are matched to columns by position, so the order must be that of the rows CsvRouteText
    // writes: the three coordinates, the route attributes, then the extra fields.
    std::string types = "CoordX,CoordY,CoordZ";
    for (const RouteAttribute& attribute : routeAttributes(withClearance)) {
        types += ',';
        types += typeName(attribute.field.kind);
    }
    for (const ExtraField& field : extraFields) {
        types += ',';
        types += typeName(field.kind);
    }
    return types + '\n';
}

// The limit applies to the last part of the path, in bytes, and is asked of the folder that will
// hold it: "out" for "out/a.csv", "/" for "/a.csv", "." for "a.csv".
bool nameTooLong(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when there is no limit or the folder cannot be asked. The name then
    // passes, and a real problem shows when the file is written.
    return limit > 0 && name.size() > static_cast<std::size_t>(limit);
}

namespace {

// A dot counts only after the last slash: "out.d/route.csv" gives "out.d/route", but "out.d/route"
// has no extension and is kept whole.
std::string stemOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

}  // namespace

std::vector<std::string> writeSidecars(RouteFormat format, const std::string& path, bool withClearance,
                                       const std::vector<ExtraField>& extraFields, OutputSet& outputs) {
    const RouteFormatTraits& traits = traitsOf(format);
    std::vector<std::string> leftOut;
    // This assigns the list, so it has to come before the style's own note is appended.
    if (traits.typesAndReferenceBeside) leftOut = writeCsvSidecars(path, withClearance, extraFields, outputs);
    if (traits.styleBeside) {
        const std::string style = stemOf(path) + ".qml";
        if (nameTooLong(style)) {
            leftOut.push_back(style + " is not written: its name is longer than the file system allows; " + path +
                              " opens without its style");
        } else {
            writeSidecar(style, layerStyleQml(*traits.styleBeside), outputs);
        }
    }
    return leftOut;
}

std::vector<std::string> writeCsvSidecars(const std::string& csvPath, bool withClearance,
                                          const std::vector<ExtraField>& extraFields, OutputSet& outputs) {
    const std::size_t dot = csvPath.rfind('.');
    const std::size_t slash = csvPath.rfind('/');
    const std::string stem =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? csvPath : csvPath.substr(0, dot);
    std::vector<std::string> leftOut;
    // Both texts are made before either file is added, so a throw from wgs84Wkt leaves `outputs`
    // untouched by this call.
    const std::pair<std::string, std::string> sidecars[] = {
        {stem + ".csvt", csvColumnTypes(withClearance, extraFields)}, {stem + ".prj", wgs84Wkt()}};
    for (const auto& [path, text] : sidecars) {
        // Each name is tested by itself. With a limit of 255 and a stem of 251 bytes, "route.csv"
        // style names fit at 255, ".csvt" makes 256 and is skipped, and ".prj" at 255 is still
        // written.
        if (nameTooLong(path)) {
            leftOut.push_back(path + " is not written: its name is longer than the file system allows; " + csvPath +
                              " opens without it, its columns as text and without a reference system");
            continue;
        }
        writeSidecar(path, text, outputs);
    }
    return leftOut;
}

}  // namespace firepoint::tools
