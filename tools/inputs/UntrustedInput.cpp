#include "inputs/UntrustedInput.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_port.h>
#include <cpl_vsi.h>
#include <sys/stat.h>

#include <cstring>

#include "common/PrintableText.h"
#include "inputs/NoNetworkFetch.h"
#include "inputs/VrtSources.h"
#include "messages/GdalCapture.h"

namespace firepoint::tools {
namespace {

// Elevation rasters as survey offices and data portals hand them out. No driver here fetches
// from a server or reads memory; VRT is opened only after its sources are checked.
constexpr const char* kRasterDrivers[] = {"GTiff", "VRT", "HFA",  "AAIGrid", "GSAG",    "GSBG",
                                          "GS7BG", "XYZ", "EHdr", "ENVI",    "USGSDEM", "SRTMHGT",
                                          "DTED",  "BT",  "ERS",  "netCDF",  "GPKG",    nullptr};
// Fire lists as detection services and GIS programs write them. Left out: OGR VRT and SQLite,
// which run what the file asks for, and every service driver.
constexpr const char* kVectorDrivers[] = {"CSV",    "GeoJSON", "GeoJSONSeq", "ESRI Shapefile", "GPKG",         "KML",
                                          "LIBKML", "GPX",     "FlatGeobuf", "OpenFileGDB",    "MapInfo File", nullptr};

// GDAL's file systems that reach a server, each also with "_streaming" after its name.
constexpr const char* kNetworkFileSystems[] = {"/vsicurl", "/vsis3",    "/vsigs",      "/vsiaz",  "/vsiadls",
                                               "/vsioss",  "/vsiswift", "/vsiwebhdfs", "/vsihdfs"};
constexpr const char* kUrlSchemes[] = {"http://", "https://", "ftp://", "ftps://"};

bool containsIgnoringCase(const std::string& text, const char* part) {
    const std::size_t length = std::strlen(part);
    for (std::size_t at = 0; at + length <= text.size(); ++at) {
        if (EQUALN(text.c_str() + at, part, length)) return true;
    }
    return false;
}

bool startsWithUrl(const std::string& path) {
    for (const char* scheme : kUrlSchemes) {
        if (STARTS_WITH_CI(path.c_str(), scheme)) return true;
    }
    return false;
}

}  // namespace

bool isLocalFile(const std::string& path) {
    return !STARTS_WITH_CI(path.c_str(), "/vsi") && !path.empty() && path[0] != '<';
}

const char* const* plannerDrivers(InputKind kind) {
    return kind == InputKind::Raster ? kRasterDrivers : kVectorDrivers;
}

bool isNetworkPath(const std::string& path) {
    for (const char* system : kNetworkFileSystems) {
        const std::string name = system;
        if (containsIgnoringCase(path, (name + "/").c_str()) ||
            containsIgnoringCase(path, (name + "_streaming/").c_str()) ||
            containsIgnoringCase(path, (name + "?").c_str())) {
            return true;
        }
    }
    for (const char* scheme : kUrlSchemes) {
        if (containsIgnoringCase(path, scheme)) return true;
    }
    return false;
}

std::string networkNotice(const std::string& path) {
    return printableText(path) + ": read over the network, as named on the command line";
}

UntrustedOpening openUntrusted(const std::string& path, InputKind kind, OpenOptionsFor openOptions) {
    UntrustedOpening result;
    const std::string gdalPath = startsWithUrl(path) ? "/vsicurl/" + path : path;
    if (isLocalFile(path)) {
        struct stat status {};
        if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
            result.refusal = S_ISFIFO(status.st_mode)
                                 ? "is a named pipe, not a file: a planner reads it more than once"
                                 : "is a device or socket, not a file: a planner reads it more than once";
            return result;
        }
    }
    // Python pixel functions are refused with every derived band; this holds if one slips by.
    const CPLConfigOptionSetter noPython("GDAL_VRT_ENABLE_PYTHON", "NO", false);
    // A GeoPackage's views and triggers may open any data source through SQLite's VirtualOGR.
    const CPLConfigOptionSetter noVirtualOgr("ALLOW_VIRTUAL_OGR_FROM_TRIGGER_AND_VIEW", "NO", false);
    const NoNetworkFetch noFetch;
    const unsigned flags = (kind == InputKind::Raster ? GDAL_OF_RASTER : GDAL_OF_VECTOR) | GDAL_OF_READONLY;
    GDALDriverH driver = nullptr;
    {
        const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
        driver = GDALIdentifyDriverEx(gdalPath.c_str(), flags, plannerDrivers(kind), nullptr);
    }
    const char* driverName = driver != nullptr ? GDALGetDriverShortName(driver) : "";
    if (EQUAL(driverName, "VRT")) {
        result.refusal = refusedVrtContent(gdalPath);
        if (!result.refusal.empty()) return result;
    }
    // GDAL's CSV reader drops the columns after its 2000th with no more than a warning; a
    // position column there would read as none. Every column up to the planner's own limit is
    // read, and a list beyond it is refused.
    const std::string columns = std::to_string(kMaxCsvColumns);
    const CPLConfigOptionSetter allColumns("OGR_CSV_MAX_FIELD_COUNT", columns.c_str(), false);
    GdalCapture capture;
    CPLErrorReset();
    result.dataset = GDALOpenEx(gdalPath.c_str(), flags | GDAL_OF_VERBOSE_ERROR, plannerDrivers(kind),
                                openOptions != nullptr ? openOptions(driverName) : nullptr, nullptr);
    for (const std::string& warning : capture.takeWarnings()) {
        if (warning.find("columns detected. Limiting to") == std::string::npos) continue;
        if (result.dataset != nullptr) GDALClose(result.dataset);
        result.dataset = nullptr;
        result.refusal =
            "has " + warning.substr(0, warning.find(' ')) + " columns, more than the " + columns + " a planner reads";
        return result;
    }
    if (result.dataset == nullptr && std::strstr(CPLGetLastErrorMsg(), "not recognized as a supported") != nullptr) {
        std::string names;
        for (const char* const* name = plannerDrivers(kind); *name != nullptr; ++name) {
            names += (names.empty() ? "" : ", ") + std::string(*name);
        }
        result.refusal = "is not in a format a planner reads (" + names + ")";
    }
    return result;
}

}  // namespace firepoint::tools
