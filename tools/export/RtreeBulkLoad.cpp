#include "export/RtreeBulkLoad.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace firepoint::tools {
namespace {

// SQLite's R-tree module nudges a double that does not fit a float by these factors, so that
// the float box covers the double one (its RNDTOWARDS and RNDAWAY).
constexpr double kTowardsZero = 1.0 - 1.0 / 8388608.0;
constexpr double kAwayFromZero = 1.0 + 1.0 / 8388608.0;

// The cast rounds to the nearest float, which may lie above the value. 0.1 becomes about
// 0.1000000015, so it is shrunk slightly and cast again, giving about 0.0999999866. For a negative
// value, down means away from zero, hence the other factor.
float roundedDown(double value) {
    float rounded = static_cast<float>(value);
    if (static_cast<double>(rounded) > value) {
        rounded = static_cast<float>(value * (value < 0 ? kAwayFromZero : kTowardsZero));
    }
    return rounded;
}

// Mirror of `roundedDown`: a float that came out too small is moved up, which for a negative value
// means towards zero.
float roundedUp(double value) {
    float rounded = static_cast<float>(value);
    if (static_cast<double>(rounded) < value) {
        rounded = static_cast<float>(value * (value < 0 ? kTowardsZero : kAwayFromZero));
    }
    return rounded;
}

// Bytes of a node before its cells: the depth, then the number of cells.
constexpr std::size_t kNodeHeader = 4;
// A cell of a two-dimensional tree: the id and four floats.
constexpr std::size_t kCellBytes = 8 + 4 * 4;
// Entries sorted by place before they are packed into leaves: 1.5 MB in hand, and leaves tight
// whatever order the rows come in.
constexpr std::size_t kCellsPerRun = 65536;

// Fills from the last byte backwards, so the lowest byte ends up last: 258 in two bytes is written
// as 1, 2. Bits beyond `bytes` are dropped.
void putBigEndian(char* at, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        at[i] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
}

// A quote inside the name is doubled, as SQL asks within a quoted identifier: the table a"b with
// the suffix _node gives "a""b_node".
std::string quotedShadow(const std::string& rtree, const char* suffix) {
    std::string name = "\"";
    for (const char c : rtree + suffix) {
        name += c;
        if (c == '"') name += '"';
    }
    return name + "\"";
}

}  // namespace

void RtreeBulkLoad::StatementCloser::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

RtreeBulkLoad::RtreeBulkLoad(sqlite3* database, const std::string& rtree) : database_(database), rtree_(rtree) {
    // Every node is as long as the root the module made: it reads the node size from there.
    Statement root = prepare("SELECT length(data) FROM " + quotedShadow(rtree, "_node") + " WHERE nodeno = 1");
    if (sqlite3_step(root.get()) != SQLITE_ROW) throw std::runtime_error("the spatial index " + rtree + " has no root");
    nodeBytes_ = static_cast<std::size_t>(sqlite3_column_int64(root.get(), 0));
    // With one cell per node a level would never get shorter and the loop in `finish` would not
    // end; two is the least that lets the tree narrow.
    if (nodeBytes_ < kNodeHeader + 2 * kCellBytes) {
        throw std::runtime_error("the spatial index " + rtree + " has nodes too small to fill");
    }
    // Whole cells only: a node of 1228 bytes holds (1228 - 4) / 24 = 51, and any remainder stays
    // zero.
    cellsPerNode_ = (nodeBytes_ - kNodeHeader) / kCellBytes;
    // REPLACE because node 1 already exists and is overwritten at the end; the other nodes are
    // new.
    writeNode_ = prepare("INSERT OR REPLACE INTO " + quotedShadow(rtree, "_node") + " VALUES (?1, ?2)");
    writeRowids_ = prepare(rowidsSql(cellsPerNode_));
    writeParent_ = prepare("INSERT INTO " + quotedShadow(rtree, "_parent") + " VALUES (?1, ?2)");
    leaf_.reserve(cellsPerNode_);
    blob_.assign(nodeBytes_, '\0');
}

RtreeBulkLoad::~RtreeBulkLoad() = default;

RtreeBulkLoad::Statement RtreeBulkLoad::prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    // On an error SQLite leaves the statement null, so nothing has to be finalized before the
    // throw.
    if (sqlite3_prepare_v2(database_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail();
    return Statement(statement);
}

void RtreeBulkLoad::fail() const {
    throw std::runtime_error("cannot write the spatial index " + rtree_ + ": " + sqlite3_errmsg(database_));
}

void RtreeBulkLoad::add(std::int64_t id, const GeoPackageExtent& extent) {
    // Packing waits for the entry after a full run, so `run_` never grows past `kCellsPerRun`.
    if (run_.size() == kCellsPerRun) packRun();
    run_.push_back(
        {id, {roundedDown(extent.minX), roundedUp(extent.maxX), roundedDown(extent.minY), roundedUp(extent.maxY)}});
}

void RtreeBulkLoad::packRun() {
    sortAlongHilbertCurve(run_);
    for (const Cell& cell : run_) {
        // The leaf is written only once another entry comes: a tree of one leaf has it as its root.
        if (leaf_.size() == cellsPerNode_) flushLeaf();
        leaf_.push_back(cell);
    }
    run_.clear();
    writeRowids();
}

// Cells ordered along a Hilbert curve over their box's centres: cells next to each other in the
// order lie next to each other on the ground, so that the nodes packed from them stay small.
void RtreeBulkLoad::sortAlongHilbertCurve(std::vector<Cell>& cells) {
    if (cells.size() < 2) return;
    double minX = cells[0].box[0], maxX = cells[0].box[1], minY = cells[0].box[2], maxY = cells[0].box[3];
    for (const Cell& cell : cells) {
        minX = std::min(minX, static_cast<double>(cell.box[0]));
        maxX = std::max(maxX, static_cast<double>(cell.box[1]));
        minY = std::min(minY, static_cast<double>(cell.box[2]));
        maxY = std::max(maxY, static_cast<double>(cell.box[3]));
    }
    constexpr std::uint32_t kSide = 1u << 16;
    const auto step = [&](double low, double high, double value) {
        // A range without width, such as points on one meridian, would divide by zero; all its
        // cells get coordinate 0 and the other axis alone decides the order.
        if (!(high > low)) return std::uint32_t{0};
        const double at = (value - low) / (high - low) * (kSide - 1);
        return static_cast<std::uint32_t>(std::clamp(at, 0.0, static_cast<double>(kSide - 1)));
    };
    std::vector<std::pair<std::uint64_t, std::size_t>> order(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        std::uint32_t x = step(minX, maxX, (static_cast<double>(cell.box[0]) + cell.box[1]) / 2);
        std::uint32_t y = step(minY, maxY, (static_cast<double>(cell.box[2]) + cell.box[3]) / 2);
        std::uint64_t distance = 0;
        // Each round picks a quadrant from one bit of x and y, numbered 0 to 3 along the curve,
        // and adds the cells of the quadrants passed before it. The flip and swap turn the
        // quadrant so that the next round can use the same numbering. (0, 0) gets distance 0;
        // (65535, 0) picks quadrant 3 every time and gets 4294967295, the curve's end.
        for (std::uint32_t side = kSide / 2; side > 0; side /= 2) {
            const std::uint32_t rx = (x & side) != 0 ? 1 : 0;
            const std::uint32_t ry = (y & side) != 0 ? 1 : 0;
            distance += static_cast<std::uint64_t>(side) * side * ((3 * rx) ^ ry);
            if (ry == 0) {
                if (rx == 1) {
                    x = kSide - 1 - x;
                    y = kSide - 1 - y;
                }
                std::swap(x, y);
            }
        }
        order[i] = {distance, i};
    }
    // Equal distances fall back to the index, so cells at one place keep their order and the
    // result is repeatable.
    std::sort(order.begin(), order.end());
    std::vector<Cell> sorted;
    sorted.reserve(cells.size());
    for (const auto& entry : order) sorted.push_back(cells[entry.second]);
    cells = std::move(sorted);
}

// Needs at least one cell. The floats were already rounded outwards in `add`, so plain minima and
// maxima still cover every entry below.
RtreeBulkLoad::Cell RtreeBulkLoad::parentCell(std::int64_t node, const std::vector<Cell>& cells) {
    Cell parent{node, {cells[0].box[0], cells[0].box[1], cells[0].box[2], cells[0].box[3]}};
    for (const Cell& cell : cells) {
        parent.box[0] = std::min(parent.box[0], cell.box[0]);
        parent.box[1] = std::max(parent.box[1], cell.box[1]);
        parent.box[2] = std::min(parent.box[2], cell.box[2]);
        parent.box[3] = std::max(parent.box[3], cell.box[3]);
    }
    return parent;
}

void RtreeBulkLoad::writeNode(std::int64_t node, const std::vector<Cell>& cells, int depth) {
    // The buffer is reused for each node; without clearing, a shorter node would carry cells of
    // the one before. `cells` must not exceed `cellsPerNode_`, or the writes would run past the
    // buffer.
    std::fill(blob_.begin(), blob_.end(), '\0');
    putBigEndian(&blob_[0], static_cast<std::uint64_t>(depth), 2);
    putBigEndian(&blob_[2], cells.size(), 2);
    char* at = &blob_[kNodeHeader];
    for (const Cell& cell : cells) {
        putBigEndian(at, static_cast<std::uint64_t>(cell.id), 8);
        for (int i = 0; i < 4; ++i) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &cell.box[i], sizeof bits);
            putBigEndian(at + 8 + 4 * i, bits, 4);
        }
        at += kCellBytes;
    }
    sqlite3_bind_int64(writeNode_.get(), 1, node);
    // SQLITE_STATIC makes no copy: `blob_` must stay unchanged until the step is done, and it is
    // bound anew for each node.
    sqlite3_bind_blob(writeNode_.get(), 2, blob_.data(), static_cast<int>(blob_.size()), SQLITE_STATIC);
    const int step = sqlite3_step(writeNode_.get());
    // Reset before the check, so the statement can be used again; it reports the step's error once
    // more, so `fail` still finds the message.
    sqlite3_reset(writeNode_.get());
    if (step != SQLITE_DONE) fail();
}

void RtreeBulkLoad::writeLeaf(std::int64_t node) {
    writeNode(node, leaf_, 0);
    for (const Cell& cell : leaf_) rowids_.emplace_back(cell.id, node);
}

// Where each row lies, a full leaf's worth of rows a statement. In the rows' order, which is the
// order they came in (the leaves hold them in the order of places): each goes in at the end of
// the table, as the last row's successor, without a search and without splitting a page in two.
void RtreeBulkLoad::writeRowids() {
    std::sort(rowids_.begin(), rowids_.end());
    for (std::size_t first = 0; first < rowids_.size(); first += cellsPerNode_) {
        const std::size_t rows = std::min(cellsPerNode_, rowids_.size() - first);
        Statement partial;
        sqlite3_stmt* insert = writeRowids_.get();
        if (rows != cellsPerNode_) {
            partial = prepare(rowidsSql(rows));
            insert = partial.get();
        }
        int at = 0;
        for (std::size_t i = first; i < first + rows; ++i) {
            sqlite3_bind_int64(insert, ++at, rowids_[i].first);
            sqlite3_bind_int64(insert, ++at, rowids_[i].second);
        }
        const int step = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (step != SQLITE_DONE) fail();
    }
    rowids_.clear();
}

// Needs `rows` of at least 1, since the first pair is always there; 3 rows give 6 parameters,
// bound in the order id, node.
std::string RtreeBulkLoad::rowidsSql(std::size_t rows) const {
    std::string sql = "INSERT INTO " + quotedShadow(rtree_, "_rowid") + " VALUES (?, ?)";
    for (std::size_t i = 1; i < rows; ++i) sql += ", (?, ?)";
    return sql;
}

void RtreeBulkLoad::flushLeaf() {
    const std::int64_t node = nextNode_++;
    writeLeaf(node);
    leaves_.push_back(parentCell(node, leaf_));
    leaf_.clear();
}

void RtreeBulkLoad::finish() {
    packRun();
    if (leaf_.empty() && leaves_.empty()) return;
    const auto writeParents = [&](const std::vector<Cell>& children, std::int64_t parent) {
        for (const Cell& child : children) {
            sqlite3_bind_int64(writeParent_.get(), 1, child.id);
            sqlite3_bind_int64(writeParent_.get(), 2, parent);
            const int step = sqlite3_step(writeParent_.get());
            sqlite3_reset(writeParent_.get());
            if (step != SQLITE_DONE) fail();
        }
    };
    if (leaves_.empty()) {
        // One leaf: the root itself.
        writeLeaf(1);
        leaf_.clear();
        writeRowids();
        return;
    }
    if (!leaf_.empty()) flushLeaf();
    writeRowids();
    std::vector<Cell> level = std::move(leaves_);
    int depth = 1;
    while (level.size() > cellsPerNode_) {
        sortAlongHilbertCurve(level);
        std::vector<Cell> above;
        for (std::size_t from = 0; from < level.size(); from += cellsPerNode_) {
            const std::vector<Cell> children(
                level.begin() + static_cast<std::ptrdiff_t>(from),
                level.begin() + static_cast<std::ptrdiff_t>(std::min(level.size(), from + cellsPerNode_)));
            const std::int64_t node = nextNode_++;
            writeNode(node, children, 0);
            writeParents(children, node);
            above.push_back(parentCell(node, children));
        }
        level = std::move(above);
        ++depth;
    }
    writeNode(1, level, depth);
    writeParents(level, 1);
}

}  // namespace firepoint::tools
