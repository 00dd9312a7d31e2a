#pragma once

#include <optional>
#include <string>

namespace firepoint::tools {

/// What SQLite keeps beside a database and would hand to the next file of the same name. A
/// journal or write-ahead log is found by the database's name alone: a reader of a new file put
/// in place of `target` rolls the old file's unfinished journal into it (ruining it), and a
/// process writing the old file when it is replaced commits to a file nobody sees while its
/// journal, if it dies, belongs to the new one. Outputs therefore never replace a file with
/// either beside it.

/// Why `target` must not be replaced now: a hot journal or a write-ahead log beside it, or a
/// write transaction (SQLite's reserved lock) of another process on it; empty when none.
std::optional<std::string> sqliteHazardOf(const std::string& target);

/// Holds SQLite's reserved lock on an existing `target` while it lives, so that no SQLite
/// writer can start on the old file between the last look at it and its replacement. Throws
/// `std::runtime_error` with `sqliteHazardOf`'s reason when the target has a hazard, checked
/// under the lock. A target that does not exist or cannot be opened is checked without a lock.
class SqliteWritersHeldOff {
public:
    explicit SqliteWritersHeldOff(const std::string& target);
    SqliteWritersHeldOff(const SqliteWritersHeldOff&) = delete;
    SqliteWritersHeldOff& operator=(const SqliteWritersHeldOff&) = delete;
    ~SqliteWritersHeldOff();

private:
    int descriptor_ = -1;
};

}  // namespace firepoint::tools
