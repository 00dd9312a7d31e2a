#pragma once

#include <cpl_error.h>

#include <string>
#include <vector>

namespace firepoint::tools {

/// While it exists, GDAL's warnings and errors on the creating thread are kept, not printed, for
/// a reader that tells them in its own words, with the file and the place: a bare "ERROR 1:"
/// line from a thread that reads a list says neither.
class GdalCapture {
public:
    GdalCapture();
    GdalCapture(const GdalCapture&) = delete;
    GdalCapture& operator=(const GdalCapture&) = delete;
    ~GdalCapture();

    /// The first error so far; empty when there was none.
    const std::string& failure() const noexcept { return failure_; }
    /// The warnings so far, forgotten here.
    std::vector<std::string> takeWarnings() noexcept;

private:
    static void CPL_STDCALL handle(CPLErr type, CPLErrorNum number, const char* message);

    std::string failure_;
    std::vector<std::string> warnings_;
};

}  // namespace firepoint::tools
