#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/GeoPackageRows.h"

struct sqlite3;
struct sqlite3_stmt;

namespace firepoint::tools {

/// Fills an empty two-dimensional SQLite R-tree (a GeoPackage's spatial index) by writing its
/// nodes directly, packed full, instead of inserting the entries one by one: SQLite's own insert
/// costs about 10 us per entry, this one row of its rowid table and a node per few dozen
/// entries. Entries come in runs of 65 536, each sorted along a Hilbert curve and packed into
/// leaves, which are written as they fill; memory holds a run, one leaf and the upper levels (an
/// entry per leaf), which are sorted the same way and written at `finish`, the root last as node
/// 1, as SQLite's R-tree module reads it. So the nodes stay small whatever order the rows come in.
///
/// The layout is SQLite's R-tree format: every node a blob of the root's size; a node's first
/// two bytes the tree's depth (root only), then its number of cells and the cells, each an
/// 8-byte id (a row, or in an inner node a child node) and the box as 4-byte floats (minimum x,
/// maximum x, minimum y, maximum y), all big-endian; minima rounded down and maxima up to
/// floats, as the module rounds them, so that a query finds what covers its box.
class RtreeBulkLoad {
public:
    /// `rtree`: the virtual table's name; its node table must hold only the empty root.
    /// Throws `std::runtime_error` with SQLite's reason when its tables cannot be prepared.
    RtreeBulkLoad(sqlite3* database, const std::string& rtree);
    RtreeBulkLoad(const RtreeBulkLoad&) = delete;
    RtreeBulkLoad& operator=(const RtreeBulkLoad&) = delete;
    ~RtreeBulkLoad();

    /// Adds the row `id` with the box `extent` (not empty).
    void add(std::int64_t id, const GeoPackageExtent& extent);
    /// Writes the last leaf and every level above it.
    void finish();

private:
    struct Cell {
        std::int64_t id;
        float box[4];
    };
    struct StatementCloser {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

    Statement prepare(const std::string& sql);
    [[noreturn]] void fail() const;
    // Writes `cells` as node `node`; `depth` is written for the root only.
    void writeNode(std::int64_t node, const std::vector<Cell>& cells, int depth);
    // Writes the leaf in hand as node `node`, and keeps where its rows are for `writeRowids`.
    void writeLeaf(std::int64_t node);
    // Writes where the rows of the leaves written so far are, in the rows' order.
    void writeRowids();
    void flushLeaf();
    void packRun();
    static void sortAlongHilbertCurve(std::vector<Cell>& cells);
    std::string rowidsSql(std::size_t rows) const;
    static Cell parentCell(std::int64_t node, const std::vector<Cell>& cells);

    sqlite3* database_;
    std::string rtree_;
    Statement writeNode_;
    Statement writeRowids_;  // of a full leaf
    Statement writeParent_;
    std::size_t nodeBytes_ = 0;
    std::size_t cellsPerNode_ = 0;
    std::int64_t nextNode_ = 2;  // 1 is the root, written last
    std::vector<Cell> run_;
    std::vector<Cell> leaf_;
    std::vector<Cell> leaves_;  // one cell per leaf written
    // Rows and their leaves, not yet written.
    std::vector<std::pair<std::int64_t, std::int64_t>> rowids_;
    std::string blob_;
};

}  // namespace firepoint::tools
