/*
 * Puts a fetch callback in front of GDAL's HTTP client for the object's lifetime, so that a
 * request gets a ready-made failure instead of a connection.
 */
#include "inputs/NoNetworkFetch.h"

#include <cpl_error.h>
#include <cpl_http.h>
#include <cpl_string.h>

namespace firepoint::tools {
namespace {

CPLHTTPResult* refuseFetch(const char* url, CSLConstList, GDALProgressFunc, void*, CPLHTTPFetchWriteFunc, void*,
                           void*) {
    auto* result = static_cast<CPLHTTPResult*>(CPLCalloc(1, sizeof(CPLHTTPResult)));
    // Non-zero marks the fetch as failed; the zeroed rest reads as no data.
    result->nStatus = 1;
    result->pszErrBuf =
        CPLStrdup(CPLSPrintf("%s not fetched: a planner connects to no server on a file's say-so", url));
    return result;
}

}  // namespace

NoNetworkFetch::NoNetworkFetch() {
    CPLHTTPPushFetchCallback(refuseFetch, nullptr);
}

NoNetworkFetch::~NoNetworkFetch() {
    CPLHTTPPopFetchCallback();
}

}  // namespace firepoint::tools
