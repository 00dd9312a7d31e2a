#include "export/GeoPackageBatchWriter.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <sqlite3.h>

#include <algorithm>

#include <stdexcept>
#include <utility>

#include "export/RouteAttributes.h"
#include "export/RtreeBulkLoad.h"
#include "files/OutputFile.h"

namespace firepoint::tools {
namespace {

constexpr const char* kTableNames[kGeoPackageTables] = {"waypoints", "route", "legs", "flight"};
constexpr char kGeometryColumn[] = "geom";
// Rows inserted by one statement at most: the points of about three routes, or the lines of 32.
constexpr std::size_t kRowsPerInsert = 32;

// The GeoPackage file stays SQLite's alone while the rows go in: no journal (the work file is
// dropped whole on failure), no sync (the output is flushed once when it is put in place), one
// lock for the whole run, and a page cache of some tens of MB so that the tables' pages are
// written once.
constexpr const char* kBulkSettings[] = {
    "PRAGMA journal_mode = OFF",  "PRAGMA synchronous = OFF",   "PRAGMA locking_mode = EXCLUSIVE",
    "PRAGMA cache_size = -32768", "PRAGMA temp_store = MEMORY",
};

std::size_t tableIndex(GeoPackageTable table) {
    return static_cast<std::size_t>(table);
}

// The names of the route attributes a table of routes has after its geometry.
std::vector<std::string> routeColumns(bool withClearance, const std::vector<ExtraField>& extraFields) {
    std::vector<std::string> names;
    for (const RouteAttribute& attribute : routeAttributes(withClearance)) names.push_back(attribute.field.name);
    for (const ExtraField& extra : extraFields) names.push_back(extra.name);
    return names;
}

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

}  // namespace

bool GeoPackageBatchWriter::canWrite(const std::string& path) {
    return !path.empty() && !STARTS_WITH(path.c_str(), "/vsi");
}

GeoPackageBatchWriter::GeoPackageBatchWriter(const std::string& path, bool withClearance,
                                             const std::vector<ExtraField>& extraFields)
        : path_(path), shownPath_(OutputFile::shownName(path)) {
    if (!canWrite(path)) throw std::runtime_error("cannot write a GeoPackage batch to " + shownPath_);
    {
        // GDAL makes the file: its tables, their spatial indexes (empty), their triggers; in pages
        // of SQLite's largest size, so that a file of hundreds of MB is written in a sixteenth of
        // the pieces (and B-tree pages) of the default 4 KB. A page size the user set stands.
        const CPLConfigOptionSetter pages("OGR_SQLITE_PRAGMA", "page_size=65536", true);
        RouteWriter(RouteFormat::GeoPackage, path, withClearance, extraFields, true).finish();
    }
    // One thread uses the connection: SQLite's locks around every call would be spent for nothing.
    if (sqlite3_open_v2(path.c_str(), &database_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        fail("cannot open");
    }
    try {
        for (const char* setting : kBulkSettings) execute(setting);
        readLayout(withClearance, extraFields);
        execute("BEGIN");
        for (std::size_t table = 0; table < kGeoPackageTables; ++table) {
            const bool present = table != tableIndex(GeoPackageTable::Legs) || rowMaker_->layout().withLegs;
            if (!present) continue;
            inserts_[table].resize(kRowsPerInsert + 1);
            indexes_[table] = std::make_unique<RtreeBulkLoad>(
                database_, std::string("rtree_") + kTableNames[table] + "_" + kGeometryColumn);
        }
    } catch (...) {
        closeDatabase();
        throw;
    }
}

GeoPackageBatchWriter::~GeoPackageBatchWriter() {
    closeDatabase();
}

void GeoPackageBatchWriter::finalizeInserts() noexcept {
    for (std::vector<sqlite3_stmt*>& inserts : inserts_) {
        for (sqlite3_stmt*& insert : inserts) {
            sqlite3_finalize(insert);
            insert = nullptr;
        }
    }
}

void GeoPackageBatchWriter::closeDatabase() noexcept {
    for (auto& index : indexes_) index.reset();
    finalizeInserts();
    if (database_ != nullptr) sqlite3_close_v2(database_);
    database_ = nullptr;
}

void GeoPackageBatchWriter::fail(const std::string& what) const {
    const char* reason = database_ != nullptr ? sqlite3_errmsg(database_) : "out of memory";
    throw std::runtime_error(what + " " + shownPath_ + ": " + reason);
}

sqlite3_stmt* GeoPackageBatchWriter::prepare(const char* sql, const char* what) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database_, sql, -1, &statement, nullptr) != SQLITE_OK) fail(what);
    return statement;
}

void GeoPackageBatchWriter::execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(database_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string reason = message != nullptr ? message : sqlite3_errmsg(database_);
        sqlite3_free(message);
        throw std::runtime_error("cannot write " + shownPath_ + ": " + reason);
    }
}

// The tables as GDAL made them: their columns must be the ones the rows fill, in that order.
void GeoPackageBatchWriter::readLayout(bool withClearance, const std::vector<ExtraField>& extraFields) {
    Statement columns(prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid", "cannot read the tables of"));
    const auto columnsOf = [&](const char* table) {
        std::vector<std::string> names;
        sqlite3_reset(columns.get());
        sqlite3_bind_text(columns.get(), 1, table, -1, SQLITE_STATIC);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(columns.get())) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0)));
        }
        if (step != SQLITE_DONE) fail("cannot read the tables of");
        return names;
    };
    const auto unexpected = [&](const char* table) {
        return std::runtime_error("GDAL laid out the table " + std::string(table) + " of " + shownPath_ +
                                  " in a way this writer does not know");
    };

    GeoPackageLayout layout;
    layout.withClearance = withClearance;
    layout.extraFields = extraFields;
    std::vector<std::string> expected = routeColumns(withClearance, extraFields);
    expected.insert(expected.begin(), {"fid", kGeometryColumn});
    for (const GeoPackageTable table : {GeoPackageTable::Waypoints, GeoPackageTable::Route, GeoPackageTable::Flight}) {
        if (columnsOf(kTableNames[tableIndex(table)]) != expected) throw unexpected(kTableNames[tableIndex(table)]);
    }
    const std::vector<std::string> legs = columnsOf(kTableNames[tableIndex(GeoPackageTable::Legs)]);
    layout.withLegs = !legs.empty();
    if (layout.withLegs) {
        std::vector<std::string> own{"fid", kGeometryColumn};
        for (const LegAttribute& attribute : legAttributes()) own.push_back(attribute.field.name);
        if (legs.size() < own.size() || !std::equal(own.begin(), own.end(), legs.begin())) throw unexpected("legs");
        // The extra fields the legs kept, by name: one named like a leg's own attribute stays out.
        std::size_t from = 0;
        for (std::size_t column = own.size(); column < legs.size(); ++column) {
            while (from < extraFields.size() && extraFields[from].name != legs[column]) ++from;
            if (from == extraFields.size()) throw unexpected("legs");
            layout.legExtras.push_back(from++);
        }
    }
    // The rows' geometries are points, and MultiLineStrings for every line.
    Statement geometries(
        prepare("SELECT table_name, geometry_type_name FROM gpkg_geometry_columns", "cannot read the tables of"));
    while (sqlite3_step(geometries.get()) == SQLITE_ROW) {
        const auto text = [&](int column) {
            const unsigned char* value = sqlite3_column_text(geometries.get(), column);
            return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value));
        };
        const std::string table = text(0);
        const std::string type = text(1);
        if (type != (table == kTableNames[tableIndex(GeoPackageTable::Waypoints)] ? "POINT" : "MULTILINESTRING")) {
            throw unexpected(table.c_str());
        }
    }
    geometries.reset();
    rowMaker_ = std::make_unique<GeoPackageRowMaker>(std::move(layout));

    Statement triggers(
        prepare("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name IN "
                "('waypoints', 'route', 'legs', 'flight')",
                "cannot read the triggers of"));
    std::vector<std::string> names;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(triggers.get())) == SQLITE_ROW) {
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(triggers.get(), 0)));
        triggers_.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(triggers.get(), 1)));
    }
    if (step != SQLITE_DONE) fail("cannot read the triggers of");
    triggers.reset();
    for (const std::string& name : names) {
        char* drop = sqlite3_mprintf("DROP TRIGGER \"%w\"", name.c_str());
        if (drop == nullptr) throw std::bad_alloc();
        try {
            execute(drop);
        } catch (...) {
            sqlite3_free(drop);
            throw;
        }
        sqlite3_free(drop);
    }
}

// Every value a parameter, the table's columns in their order, `rows` rows at once. The fid is
// SQLite's own: a new largest rowid goes in at the end of the table without a search, where a
// given one is first looked up.
sqlite3_stmt* GeoPackageBatchWriter::insertFor(std::size_t table, std::size_t rows) {
    std::vector<sqlite3_stmt*>& inserts = inserts_[table];
    if (rows >= inserts.size()) throw std::logic_error(std::string("no table ") + kTableNames[table] + " to fill");
    if (inserts[rows] != nullptr) return inserts[rows];
    std::string tuple = "(NULL";
    const std::size_t values = rowMaker_->layout().valuesPerRow(static_cast<GeoPackageTable>(table));
    for (std::size_t i = 0; i < values; ++i) tuple += ", ?";
    tuple += ")";
    std::string sql = std::string("INSERT INTO \"") + kTableNames[table] + "\" VALUES " + tuple;
    for (std::size_t i = 1; i < rows; ++i) sql += ", " + tuple;
    if (sqlite3_prepare_v2(database_, sql.c_str(), -1, &inserts[rows], nullptr) != SQLITE_OK) {
        fail(std::string("cannot prepare the rows of ") + kTableNames[table]);
    }
    return inserts[rows];
}

void GeoPackageBatchWriter::add(const GeoPackageRows& rows) {
    using Value = GeoPackageRows::Value;
    // A route has one row in each table but its points'; gathered table by table, the rows of
    // many routes share a statement, and SQLite's work per statement (the table's sequence read
    // and written again, the statement's registers freed and taken again) is spent once for them.
    for (const GeoPackageRows::Row& row : rows.rows) {
        const std::size_t table = tableIndex(row.table);
        GeoPackageRows& pending = pending_[table];
        const std::size_t count = rowMaker_->layout().valuesPerRow(row.table);
        if (row.firstValue + count > rows.values.size()) throw std::logic_error("a row lacks values");
        pending.rows.push_back({row.table, static_cast<std::uint32_t>(pending.values.size()), row.extent});
        for (std::size_t i = 0; i < count; ++i) {
            Value value = rows.values[row.firstValue + i];
            if (value.kind == Value::Kind::Text || value.kind == Value::Kind::Blob) {
                const std::size_t offset = pending.bytes.size();
                pending.bytes.append(rows.bytes, value.span.offset, value.span.size);
                value.span.offset = static_cast<std::uint32_t>(offset);
            }
            pending.values.push_back(value);
        }
        if (pending.rows.size() == kRowsPerInsert) insertPending(table);
    }
}

void GeoPackageBatchWriter::insertPending(std::size_t table) {
    using Value = GeoPackageRows::Value;
    GeoPackageRows& rows = pending_[table];
    if (rows.rows.empty()) return;
    sqlite3_stmt* insert = insertFor(table, rows.rows.size());
    int at = 0;
    for (const Value& value : rows.values) {
        int bound = SQLITE_OK;
        ++at;
        switch (value.kind) {
            case Value::Kind::Null: bound = sqlite3_bind_null(insert, at); break;
            case Value::Kind::Integer: bound = sqlite3_bind_int64(insert, at, value.integer); break;
            case Value::Kind::Real: bound = sqlite3_bind_double(insert, at, value.real); break;
            case Value::Kind::Text:
                bound = sqlite3_bind_text(insert, at, rows.bytes.data() + value.span.offset,
                                          static_cast<int>(value.span.size), SQLITE_STATIC);
                break;
            case Value::Kind::Blob:
                bound = sqlite3_bind_blob(insert, at, rows.bytes.data() + value.span.offset,
                                          static_cast<int>(value.span.size), SQLITE_STATIC);
                break;
        }
        if (bound != SQLITE_OK) fail("cannot write");
    }
    const int step = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (step != SQLITE_DONE) fail("cannot write");
    // The table was empty and every row went in at its end: the fids count from 1.
    const std::int64_t last = sqlite3_last_insert_rowid(database_);
    if (last != static_cast<std::int64_t>(rowsWritten_[table] + rows.rows.size())) {
        throw std::logic_error("SQLite numbered the rows of " + std::string(kTableNames[table]) + " unexpectedly");
    }
    for (const GeoPackageRows::Row& row : rows.rows) {
        const auto fid = static_cast<std::int64_t>(++rowsWritten_[table]);
        extents_[table].include(row.extent);
        // An empty geometry has no place in the index, as GDAL's triggers keep it out.
        if (!row.extent.empty) indexes_[table]->add(fid, row.extent);
    }
    rows.clear();
}

void GeoPackageBatchWriter::finish() {
    for (std::size_t table = 0; table < kGeoPackageTables; ++table) insertPending(table);
    finalizeInserts();
    for (auto& index : indexes_) {
        if (index) index->finish();
        index.reset();
    }
    Statement count(prepare("UPDATE gpkg_ogr_contents SET feature_count = ?1 WHERE table_name = ?2", "cannot finish"));
    Statement extent(
        prepare("UPDATE gpkg_contents SET min_x = ?1, min_y = ?2, max_x = ?3, max_y = ?4, "
                "last_change = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE table_name = ?5",
                "cannot finish"));
    for (std::size_t table = 0; table < kGeoPackageTables; ++table) {
        // An empty table stays as GDAL left it.
        if (rowsWritten_[table] == 0) continue;
        sqlite3_bind_int64(count.get(), 1, static_cast<sqlite3_int64>(rowsWritten_[table]));
        sqlite3_bind_text(count.get(), 2, kTableNames[table], -1, SQLITE_STATIC);
        if (sqlite3_step(count.get()) != SQLITE_DONE) fail("cannot finish");
        sqlite3_reset(count.get());
        const GeoPackageExtent& box = extents_[table];
        if (box.empty) continue;
        sqlite3_bind_double(extent.get(), 1, box.minX);
        sqlite3_bind_double(extent.get(), 2, box.minY);
        sqlite3_bind_double(extent.get(), 3, box.maxX);
        sqlite3_bind_double(extent.get(), 4, box.maxY);
        sqlite3_bind_text(extent.get(), 5, kTableNames[table], -1, SQLITE_STATIC);
        if (sqlite3_step(extent.get()) != SQLITE_DONE) fail("cannot finish");
        sqlite3_reset(extent.get());
    }
    count.reset();
    extent.reset();
    for (const std::string& trigger : triggers_) execute(trigger.c_str());
    execute("COMMIT");
    const int closed = sqlite3_close(database_);
    if (closed != SQLITE_OK) fail("cannot finish");
    database_ = nullptr;
}

}  // namespace firepoint::tools
