#pragma once

#include <cpl_vsi.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/FireBatch.h"
#include "export/GeoPackageBatchWriter.h"
#include "export/RouteExport.h"
#include "routetext/RouteTextRenderer.h"

namespace firepoint::tools {

/// The one file that takes every planned route of a batch, in the order they are added.
///
/// For GeoJSON and CSV the planning threads turn their routes into the file's text themselves
/// (`BatchSettings::renderAs`), and this only joins the texts, so that writing does not hold
/// back planning on many cores; for a GeoPackage file they make its rows
/// (`BatchSettings::geoPackageRows`), and this only inserts them; other formats are written
/// feature by feature here.
class BatchOutput {
public:
    /// Creates `gdalPath` (a file name, or "/vsistdout/"); throws `std::runtime_error` with
    /// GDAL's reason when it cannot.
    BatchOutput(RouteFormat format, const std::string& gdalPath, bool withClearance, const FireFields& fields);
    BatchOutput(const BatchOutput&) = delete;
    BatchOutput& operator=(const BatchOutput&) = delete;
    ~BatchOutput();

    /// The fire columns renamed to fit the format (GPX and KML), one line each, to be said once.
    const std::vector<std::string>& fieldRenames() const noexcept { return renames_; }

    /// What the planning threads should render their routes as, for `BatchSettings::renderAs`.
    std::optional<RouteFormat> renderAs() const;
    /// What the planning threads should make GeoPackage rows with, for
    /// `BatchSettings::geoPackageRows`; null for other outputs.
    const GeoPackageRowMaker* geoPackageRows() const;

    /// Adds the outcome's route (its rendered text when there is one); nothing for a fire that
    /// was not planned.
    void add(const FireOutcome& outcome);
    /// Completes and closes the file.
    void finish();

private:
    // Texts are gathered and written in large pieces: a system call per route, or per few
    // kilobytes, costs more than the copy.
    void writeText(const std::string& text);
    void flush();
    // Has the system start writing what was written so far to the disk, without waiting.
    void startWriteback();

    RouteFormat format_;
    std::vector<std::string> renames_;
    std::string path_;
    std::unique_ptr<RouteWriter> writer_;
    std::unique_ptr<GeoPackageBatchWriter> geoPackage_;
    RouteTextFrame frame_;
    VSILFILE* text_ = nullptr;
    std::string pending_;
    bool anyRoute_ = false;
    // Bytes written to the file, and how far the disk has been asked to take them.
    std::uint64_t written_ = 0;
    std::uint64_t writebackFrom_ = 0;
};

}  // namespace firepoint::tools
