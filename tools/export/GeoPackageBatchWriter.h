#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "export/GeoPackageRows.h"
#include "export/RouteExport.h"

struct sqlite3;
struct sqlite3_stmt;

namespace firepoint::tools {

class RtreeBulkLoad;

/// Writes a batch of routes into a new GeoPackage at SQLite's own speed: GDAL creates the file
/// and its tables (the very tables a `RouteWriter` makes, with their empty spatial indexes and
/// their triggers), then rows made by `GeoPackageRowMaker` on the planning threads are inserted
/// through SQLite directly, in one transaction, without a journal and without syncing. The
/// triggers, which would count every row and index it one by one (about 10 us a row), are put
/// back at the end; the spatial indexes are packed as the rows go in (`RtreeBulkLoad`) and the
/// feature counts and extents set once. The file is meant to be written whole and put in place afterwards (an
/// `OutputFile`): until `finish` it is not a GeoPackage to read, and a crash leaves only the
/// work file to drop. What OGR reads back from it is, field for field, what it reads from a
/// `RouteWriter`'s file of the same routes.
class GeoPackageBatchWriter {
public:
    /// Whether `path` is a file SQLite can open itself (not one of GDAL's virtual files).
    static bool canWrite(const std::string& path);

    /// Creates the GeoPackage at `path`, which must not exist yet; throws `std::runtime_error`
    /// with GDAL's or SQLite's reason when it cannot.
    GeoPackageBatchWriter(const std::string& path, bool withClearance, const std::vector<ExtraField>& extraFields);
    GeoPackageBatchWriter(const GeoPackageBatchWriter&) = delete;
    GeoPackageBatchWriter& operator=(const GeoPackageBatchWriter&) = delete;
    ~GeoPackageBatchWriter();

    /// Makes the rows of this file's tables; valid as long as the writer.
    const GeoPackageRowMaker& rowMaker() const noexcept { return *rowMaker_; }

    /// Takes one route's rows, which go in with those of the routes after it; throws
    /// `std::runtime_error` with SQLite's reason (a full disk).
    void add(const GeoPackageRows& rows);
    /// Commits the rows, records the tables' extents and feature counts, builds the spatial
    /// indexes and closes the file.
    void finish();

private:
    [[noreturn]] void fail(const std::string& what) const;
    void execute(const char* sql);
    /// `sql` ready to run; throws `what` with SQLite's reason when it cannot be.
    sqlite3_stmt* prepare(const char* sql, const char* what) const;
    void readLayout(bool withClearance, const std::vector<ExtraField>& extraFields);
    sqlite3_stmt* insertFor(std::size_t table, std::size_t rows);
    /// Inserts the rows gathered for `table`, a statement's worth at most, with one statement.
    void insertPending(std::size_t table);
    void finalizeInserts() noexcept;
    void closeDatabase() noexcept;

    std::string path_;
    std::string shownPath_;
    sqlite3* database_ = nullptr;
    /// For each table, the statements that insert 1, 2, ... rows, made when first needed.
    std::array<std::vector<sqlite3_stmt*>, kGeoPackageTables> inserts_;
    std::array<std::size_t, kGeoPackageTables> rowsWritten_{};
    std::array<GeoPackageExtent, kGeoPackageTables> extents_{};
    std::array<std::unique_ptr<RtreeBulkLoad>, kGeoPackageTables> indexes_;
    /// Each table's rows taken and not yet inserted, with copies of their texts and blobs.
    std::array<GeoPackageRows, kGeoPackageTables> pending_;
    std::unique_ptr<GeoPackageRowMaker> rowMaker_;
    /// The tables' triggers, dropped while the rows go in and made again at the end.
    std::vector<std::string> triggers_;
};

}  // namespace firepoint::tools
