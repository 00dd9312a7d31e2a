#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fires/FireList.h"
#include "fires/FireMerge.h"
#include "vek/qor/qnt/Property.h"

class GDALDataset;
class OGRFeature;
class OGRLayer;
class OGRSpatialReference;
class OGRCoordinateTransformation;

namespace firepoint::tools {

/// Header names of a CSV's position columns, in their order of priority, compared in any letter
/// case: "longitude" wins over "x" wherever each stands.
inline constexpr const char* kLongitudeColumnNames[] = {"longitude", "lon", "lng", "long", "x"};
inline constexpr const char* kLatitudeColumnNames[] = {"latitude", "lat", "y"};
inline constexpr const char* kHeightColumnNames[] = {"height", "elevation", "altitude", "alt", "z"};

/// One feature as the source gave it, not yet a `FireRecord`: reading stays on one thread,
/// making records can spread over many.
struct FireFeature {
    struct Destroyer {
        void operator()(OGRFeature* feature) const;
    };
    std::unique_ptr<OGRFeature, Destroyer> feature;
    std::size_t layer = 0;
    /// Its place among all fires read, counted from 1.
    std::size_t row = 0;
    /// GDAL's warnings while it was read.
    std::vector<std::string> warnings;
    /// A fire made already, in place of `feature`: a merged list's.
    std::optional<FireRecord> record;
};

/// A fire list that ends before the fires it holds, or has a row that cannot be read or that
/// swallowed the lines after it, or changes while it is read: fires would be lost without a word.
class FireListDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The fires of a vector source, read one at a time, so that a list of any length costs the
/// memory of the fires in hand, not of the list. Every point feature of every layer is a fire,
/// transformed to WGS 84 longitude and latitude. CSV files give their position in columns found
/// by header name, in any letter case; where several match, the first name of
/// `kLongitudeColumnNames`, `kLatitudeColumnNames` and `kHeightColumnNames` wins, wherever the
/// columns stand. A CSV's cells are kept as written: an empty cell is no value, and a column is
/// a number only when every cell reads as one without loss (see `ColumnTypeGuess`); "0942" and
/// "N" stay text. A feature without a usable point is kept with its `problem` set, so that it
/// can be reported by its row.
/// The columns and their kinds are known before the first fire: from the layers' definitions,
/// and for a CSV, whose cells are text, from one reading of the file that keeps the kinds alone,
/// spread over threads; a column its `.csvt` type file declares keeps the declared type, and a
/// CSV whose columns are all declared is not read before its fires.
class FireReader {
    struct TransformationDestroyer {
        void operator()(OGRCoordinateTransformation* transformation) const;
    };

public:
    /// Opens `path`; throws `std::runtime_error` naming the file and the reason when it cannot be
    /// opened as a vector source or a layer's reference system cannot be transformed to WGS 84.
    /// `threads` read a CSV's cells for their kinds.
    explicit FireReader(const std::string& path, unsigned threads = 1);
    FireReader(const FireReader&) = delete;
    FireReader& operator=(const FireReader&) = delete;
    ~FireReader();

    const std::string& path() const noexcept { return path_; }
    /// Column names in order, as the source declares them (all layers), with their kinds.
    const std::vector<FireColumn>& columns() const noexcept { return columns_; }
    /// Whether no fire of the source can have a height of its own: every layer is a CSV whose
    /// positions come from columns, and none of them has a height column.
    bool givesNoHeights() const noexcept;
    /// How many fires the source holds, when that is known without reading them all again.
    std::optional<std::size_t> count() const noexcept { return count_; }
    /// The kind the fires' ids are written as: `Integer64` for feature ids and for an id column
    /// of integers, `String` for any other id column and for ids qualified by their layer.
    vek::qor::qnt::Property::Kind idKind() const noexcept { return idKind_; }
    /// What to say once about how the list is read, one line each: a GPX file's route and track
    /// points planned as fires, a column that merging names otherwise.
    const std::vector<std::string>& notices() const noexcept { return notices_; }

    /// Takes every fire's id from the list's column `name` (found in any letter case where no
    /// column has it exactly), text or number, in place of its feature id. Reads the column of
    /// every layer once now and checks it with `checkFireIds`: throws `FireIdsRefused` naming
    /// the rows, `std::runtime_error` when the list has no such column, `FireListDamaged` when a
    /// row cannot be read. A fire whose id has changed by the time it is read again is the
    /// list's damage. Call before the first `next`.
    void takeIdsFrom(const std::string& name);

    /// Reads every fire now, on `threads`, and merges detections closer than `metres` into fires
    /// (`mergeDetections`); `next` then gives the merged fires, `columns` ends with the columns
    /// they gain and `count` is theirs. The list is read twice: once for every detection without
    /// its attributes, then for the attributes of the detections the fires stand at; a list that
    /// differs between the two readings is its damage. Call before the first `next`, after
    /// `takeIdsFrom`.
    /// Throws `std::invalid_argument` for a distance outside (0, kMaxMergeMetres], and what
    /// `next` throws.
    const FireMerging& mergeWithin(double metres, unsigned threads);

    /// The next feature of the source; false after the last. One thread at a time. Throws
    /// `FireListDamaged` naming the file, the row and how many fires were read when a feature
    /// cannot be read, a layer ends before the features it holds or holds more than it held when
    /// opened, or a CSV cell holds a line break.
    bool next(FireFeature& feature);

    /// A thread's own means of turning features into records (GDAL's coordinate transformations
    /// are not shared between threads); any number of them may work at once.
    class RecordMaker {
    public:
        explicit RecordMaker(const FireReader& reader);
        RecordMaker(const RecordMaker&) = delete;
        RecordMaker& operator=(const RecordMaker&) = delete;
        ~RecordMaker();

        /// The record of `feature`, whose feature it takes and frees.
        FireRecord make(FireFeature& feature);

    private:
        const FireReader& reader_;
        std::vector<std::unique_ptr<OGRCoordinateTransformation, TransformationDestroyer>> toWgs84_;
    };

private:
    struct Layer;

    // The steps of opening: the source, each layer's names and transformation, a CSV's one
    // reading for its cells' kinds (returning its rows; none when no kind is guessed), and the
    // columns of all layers.
    void openSource();
    Layer& addLayer(OGRLayer& source, const OGRSpatialReference& wgs84);
    std::optional<std::size_t> readCsvCells(Layer& layer, std::size_t rowsBefore, unsigned threads) const;
    std::size_t readCsvCellsThroughDriver(Layer& layer, std::size_t rowsBefore) const;
    void addColumnsOf(const Layer& layer, std::vector<vek::qor::qnt::Property::Kind>& kinds);

    void noteGpxVertices();
    // The merged fires' attributes from their placing detections, read again.
    void takePlacingAttributes(std::vector<FireRecord>& fires);
    std::string idOf(OGRFeature& feature, const Layer& layer, std::size_t row) const;

    [[noreturn]] void failRead(const std::string& what, std::size_t rowsRead) const;
    static std::string swallowedLines(const OGRFeature& feature, const Layer& layer);

    std::string path_;
    struct DatasetCloser {
        void operator()(GDALDataset* dataset) const;
    };
    std::unique_ptr<GDALDataset, DatasetCloser> dataset_;
    std::vector<Layer> layers_;
    std::vector<FireColumn> columns_;
    std::optional<std::size_t> count_;
    std::size_t nextLayer_ = 0;
    std::size_t rowsRead_ = 0;
    vek::qor::qnt::Property::Kind idKind_ = vek::qor::qnt::Property::Kind::Integer64;
    std::vector<std::string> notices_;
    // The id column's name and every row's id from its first reading; empty without one.
    std::string idColumn_;
    std::vector<std::string> ids_;
    // A merged list's fires, handed out in order.
    std::optional<std::vector<FireRecord>> merged_;
    std::size_t nextMerged_ = 0;
    FireMerging merging_;
};

}  // namespace firepoint::tools
