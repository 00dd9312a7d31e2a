#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export/RouteExport.h"
#include "route/PlannedRoute.h"
#include "vek/qor/qnt/Property.h"

namespace firepoint::tools {

/// The tables of a GeoPackage of routes that a `RouteWriter` with `wholeFlight` makes: "waypoints",
/// "route", "flight" and, measured against terrain, "legs", created in that order (the order
/// readers list them in); numbered here in the order a route's rows are made.
enum class GeoPackageTable : std::uint8_t { Waypoints, Route, Legs, Flight };
constexpr std::size_t kGeoPackageTables = 4;

/// A longitude/latitude box (degrees).
struct GeoPackageExtent {
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    bool empty = true;

    void include(const GeoPackageExtent& other);
};

/// One route's rows, every value ready to be bound to an insert: the geometry as its GeoPackage
/// blob (the binary header and ISO WKB), the attributes converted to their columns' kinds. Made
/// on a planning thread, so that the thread that inserts only binds.
struct GeoPackageRows {
    struct Value {
        enum class Kind : std::uint8_t { Null, Integer, Real, Text, Blob };
        /// Where a text or a blob lies in `bytes`.
        struct Span {
            std::uint32_t offset;
            std::uint32_t size;
        };
        Kind kind = Kind::Null;
        // The one `kind` names: 16 bytes a value, as the writing thread reads every one of them
        // from the memory of the thread that made it.
        union {
            std::int64_t integer = 0;
            double real;
            Span span;
        };
    };
    struct Row {
        GeoPackageTable table;
        /// Its first value in `values`: the geometry, then one per column after it.
        std::uint32_t firstValue;
        GeoPackageExtent extent;
    };
    std::vector<Row> rows;
    std::vector<Value> values;
    std::string bytes;

    void clear();
};

/// The columns of a GeoPackage's tables after their geometry, as GDAL created them: what a
/// `GeoPackageRowMaker` fills. The legs' table holds only the extra fields whose names differ from
/// a leg's own attributes (its indices into the routes' extra fields).
struct GeoPackageLayout {
    bool withClearance = false;
    std::vector<ExtraField> extraFields;
    bool withLegs = false;
    std::vector<std::size_t> legExtras;

    /// Values a row of `table` has: its geometry and its columns.
    std::size_t valuesPerRow(GeoPackageTable table) const;
};

/// Turns routes into the rows of a `RouteWriter`'s GeoPackage with `wholeFlight`: the points
/// with the route attributes, the legs as flown where the layout has a legs table, the route line
/// and the whole flight's line (`flightLinePlaces`), every line a MultiLineString cut at the
/// antimeridian. The values are those OGR's writer binds for the same route and the geometry
/// blobs those it makes, byte for byte. Immutable after construction; one instance serves every thread.
class GeoPackageRowMaker {
public:
    explicit GeoPackageRowMaker(GeoPackageLayout layout);

    const GeoPackageLayout& layout() const noexcept { return layout_; }

    /// Replaces `rows` with `route`'s. Throws `std::runtime_error` for a point without a finite
    /// position or an extra value that does not convert to its field's kind, as `RouteWriter::add`.
    void make(const PlannedRoute& route, const std::vector<vek::qor::qnt::Property>& extraValues,
              GeoPackageRows& rows) const;

private:
    GeoPackageLayout layout_;
};

}  // namespace firepoint::tools
