/*
 * Reads a fire list through GDAL and turns its features into `FireRecord`s. The constructor opens
 * the source and settles the columns and their kinds, for a CSV by a first reading of the guessed
 * cells. After that `next` hands out features one by one, on one thread, and a `RecordMaker` per
 * thread makes them into records. `takeIdsFrom` and `mergeWithin` are optional steps before that,
 * each with readings of its own; after merging, `next` gives the finished fires instead. What one
 * reading found is checked against the next, and a list that differs is refused as damaged.
 */
#include "fires/FireReader.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/CaseFolding.h"
#include "common/PrintableText.h"
#include "fires/ColumnTypeGuess.h"
#include "fires/CsvCellScan.h"
#include "fires/CsvTypeFile.h"
#include "fires/DetectionGroups.h"
#include "fires/FireIds.h"
#include "fires/SharedWork.h"
#include "inputs/UntrustedInput.h"
#include "messages/GdalCapture.h"
#include "messages/GdalReason.h"

namespace firepoint::tools {
namespace {

using vek::qor::qnt::Property;
using Kind = vek::qor::qnt::Property::Kind;

// OGR spells dates "2026/08/02"; a fire's attribute keeps the ISO 8601 form sources use.
std::string isoDateTime(OGRFeature& feature, int field) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone = 0;
    float second = 0.0f;
    // A field OGR cannot take apart as a date keeps OGR's own text.
    if (!feature.GetFieldAsDateTime(field, &year, &month, &day, &hour, &minute, &second, &zone)) {
        return feature.GetFieldAsString(field);
    }
    char text[64];
    const OGRFieldType type = feature.GetFieldDefnRef(field)->GetType();
    const int wholeSecond = static_cast<int>(second);
    // Milliseconds are written only where there is a fraction: 7 s gives "07", 7.5 s gives
    // "07.500".
    const bool fraction = second != static_cast<float>(wholeSecond);
    char clock[32];
    if (fraction) {
        std::snprintf(clock, sizeof clock, "%02d:%02d:%06.3f", hour, minute, static_cast<double>(second));
    } else {
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", hour, minute, wholeSecond);
    }
    if (type == OFTDate) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    } else if (type == OFTTime) {
        std::snprintf(text, sizeof text, "%s", clock);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%s", year, month, day, clock);
    }
    std::string result = text;
    // OGR's zone flag: 1 local time, 100 UTC, every step of 1 from it a quarter hour.
    if (type != OFTDate && zone == 100) {
        result += 'Z';
    } else if (type != OFTDate && zone > 1) {
        // Flag 104 is 4 quarters, "+01:00"; flag 78 is -22 quarters, "-05:30". Flags 0 (unknown)
        // and 1 (local) reach neither branch and leave the time without a zone.
        const int quarters = zone - 100;
        char offset[16];
        std::snprintf(offset, sizeof offset, "%c%02d:%02d", quarters < 0 ? '-' : '+', std::abs(quarters) / 4,
                      std::abs(quarters) % 4 * 15);
        result += offset;
    }
    return result;
}

Property attributeValue(OGRFeature& feature, int field) {
    switch (feature.GetFieldDefnRef(field)->GetType()) {
        case OFTInteger:
            // OGR has no boolean type, only a subtype of integer, so it is looked at before the
            // value is taken for a number. `declaredKind` must make the same choices, or a
            // column's kind would not match its values.
            if (feature.GetFieldDefnRef(field)->GetSubType() == OFSTBoolean) {
                return Property(feature.GetFieldAsInteger(field) != 0);
            }
            return Property(feature.GetFieldAsInteger(field));
        case OFTInteger64: return Property(static_cast<GIntBig>(feature.GetFieldAsInteger64(field)));
        case OFTReal: return Property(feature.GetFieldAsDouble(field));
        case OFTDate:
        case OFTTime:
        case OFTDateTime: return Property(isoDateTime(feature, field));
        default: return Property(std::string(feature.GetFieldAsString(field)));
    }
}

// CSV cells are read as the text they are; their types are guessed here, not by the driver.
// An empty cell is no value, so that it overrides nothing.
constexpr const char* kCsvOpenOptions[] = {"AUTODETECT_TYPE=NO", "EMPTY_STRING_AS_NULL=YES", "KEEP_GEOM_COLUMNS=YES",
                                           nullptr};
// A GPX file numbers the features of each layer from 0: its route and track points, and its
// lines, are told apart from its waypoints, and from each other, by the element's name.
struct GpxLayerIds {
    const char* layer;
    const char* idPrefix;
};
// Matched by layer name in `addLayer`. The waypoints are not listed and keep their bare feature
// ids.
constexpr GpxLayerIds kGpxLayerIds[] = {
    {"routes", "rte-"}, {"tracks", "trk-"}, {"route_points", "rtept-"}, {"track_points", "trkpt-"}};

// Fires made on each reading thread at a time while a whole list is read for merging.
constexpr std::size_t kMergeReadPerThread = 2048;

// GeoJSON strings stay strings, also those that look like dates.
constexpr const char* kGeoJsonOpenOptions[] = {"DATE_AS_STRING=YES", nullptr};

// Given to `openUntrusted`, which asks it by driver name; null means a driver is opened without
// options.
const char* const* openOptionsFor(const char* driver) {
    if (EQUAL(driver, "CSV")) return kCsvOpenOptions;
    if (EQUAL(driver, "GeoJSON")) return kGeoJsonOpenOptions;
    return nullptr;
}

std::string formatNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The names are the outer loop, so their order decides and not that of the columns: with names {a,
// b} and columns b, a the result is 1. Letter case is ignored, and -1 says that no name was found.
template <std::size_t N>
int columnByPriority(const OGRFeatureDefn& definition, const char* const (&names)[N]) {
    for (const char* name : names) {
        for (int field = 0; field < definition.GetFieldCount(); ++field) {
            if (EQUAL(definition.GetFieldDefn(field)->GetNameRef(), name)) return field;
        }
    }
    return -1;
}

// Field indices in a CSV layer; -1 where it has no such column. Other formats leave all three
// unset.
struct PositionColumns {
    int longitude = -1;
    int latitude = -1;
    int height = -1;

    // One of the two is enough: a file with a latitude column alone is still read by columns, and
    // its rows then say that they have no longitude, not that they lack a geometry.
    bool any() const noexcept { return longitude >= 0 || latitude >= 0; }
};

// A cell that must hold a number; empty when it does, else the row's problem.
std::string readNumber(OGRFeature& feature, int field, const char* what, std::optional<double>& number) {
    if (field < 0 || !feature.IsFieldSetAndNotNull(field)) return std::string("has no ") + what;
    const std::string cell = feature.GetFieldAsString(field);
    char* end = nullptr;
    const double value = std::strtod(cell.c_str(), &end);
    // `strtod` has to use up the whole cell: "12.5m" stops at the "m" and is refused. "nan", "inf"
    // and an overflowing "1e999" do parse and are caught as not finite.
    if (cell.empty() || end != cell.c_str() + cell.size() || !std::isfinite(value)) {
        return std::string("has ") + what + " \"" + printableText(cell) + "\", which is not a number";
    }
    number = value;
    return std::string();
}

// Takes longitude as `x` and latitude as `y`, the order `addLayer` sets up for both sides of the
// transformation. Either the fire gets its position or `problem` says why not, and its coordinates
// then stay 0.
void placeFire(double x, double y, std::optional<double> z, OGRCoordinateTransformation* toWgs84, FireRecord& fire) {
    // A missing height goes through the transformation as 0; `z` is asked again at the end, so
    // that this 0 never becomes the fire's height.
    double height = z.value_or(0.0);
    if (toWgs84 != nullptr && !toWgs84->Transform(1, &x, &y, &height)) {
        fire.problem = "has a position that cannot be transformed to WGS 84";
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        fire.problem = "has a position that is not a finite number";
        return;
    }
    // The poles themselves are refused, while both -180 and 180 are accepted as longitudes.
    if (!(y > -90.0 && y < 90.0)) {
        fire.problem = "has latitude " + formatNumber(y) + ", outside (-90, 90)";
        return;
    }
    if (!(x >= -180.0 && x <= 180.0)) {
        fire.problem = "has longitude " + formatNumber(x) + ", outside [-180, 180]";
        return;
    }
    fire.longitude = x;
    fire.latitude = y;
    // A height that the transformation made infinite or NaN is dropped; the position stands
    // without it.
    if (z && std::isfinite(height)) fire.height = height;
}

void readCsvPosition(OGRFeature& feature, const PositionColumns& columns, OGRCoordinateTransformation* toWgs84,
                     FireRecord& fire) {
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> height;
    // The first fault found is the one reported, latitude before longitude before height.
    fire.problem = readNumber(feature, columns.latitude, "latitude", latitude);
    if (fire.problem.empty()) fire.problem = readNumber(feature, columns.longitude, "longitude", longitude);
    // An empty height cell is no fault, the height is just absent; one that holds something other
    // than a number makes the whole fire unusable.
    if (fire.problem.empty() && columns.height >= 0 && feature.IsFieldSetAndNotNull(columns.height)) {
        fire.problem = readNumber(feature, columns.height, "height", height);
    }
    // No problem so far means that both numbers were set, which the two dereferences need.
    if (fire.problem.empty()) placeFire(*longitude, *latitude, height, toWgs84, fire);
}

// Heights as the file gives them: a GPX waypoint's <ele> (not in its geometry), and of a KML
// placemark only one written absolute; KML's default, clampToGround, and the modes relative to
// the ground or the sea floor put the point on the ground, whatever its third coordinate says.
template <typename Layer>
void applyHeightRules(OGRFeature& feature, const Layer& layer, FireRecord& fire) {
    if (!fire.problem.empty()) return;
    if (layer.heightField >= 0) {
        // Whatever height the geometry gave is cleared first: where the format has a height field,
        // that field alone counts.
        fire.height.reset();
        if (feature.IsFieldSetAndNotNull(layer.heightField)) {
            const double height = feature.GetFieldAsDouble(layer.heightField);
            if (std::isfinite(height)) fire.height = height;
        }
    }
    if (!layer.kml) return;
    std::string mode;
    if (layer.altitudeModeField >= 0 && feature.IsFieldSetAndNotNull(layer.altitudeModeField)) {
        mode = feature.GetFieldAsString(layer.altitudeModeField);
    }
    // Only this exact spelling keeps the height; any other mode, or none, clears it and leaves a
    // note that says why.
    if (mode == "absolute") return;
    fire.height.reset();
    fire.heightNote = "a placemark " +
                      (mode.empty() ? std::string("without an altitudeMode (KML's default: clampToGround)")
                                    : "with altitudeMode " + printableText(mode)) +
                      " stands on the ground and has no height of its own";
}

void readPosition(OGRFeature& feature, OGRCoordinateTransformation* toWgs84, FireRecord& fire) {
    const OGRGeometry* geometry = feature.GetGeometryRef();
    if (geometry == nullptr) {
        fire.problem = "has no position";
        return;
    }
    // Flattening drops the Z and M variants, so a point with a height is still a point. A
    // multipoint is refused, even one of a single point.
    if (wkbFlatten(geometry->getGeometryType()) != wkbPoint) {
        fire.problem = std::string("is a ") + geometry->getGeometryName() + ", not a point";
        return;
    }
    const OGRPoint* point = geometry->toPoint();
    if (point->IsEmpty()) {
        fire.problem = "has an empty position";
        return;
    }
    // A 2D point's `getZ` would give 0, which would read as a height at sea level, so it is asked
    // only of a 3D one.
    placeFire(point->getX(), point->getY(), point->Is3D() ? std::optional<double>(point->getZ()) : std::nullopt,
              toWgs84, fire);
}

// The kind of the values `attributeValue` makes for a declared field.
Kind declaredKind(const OGRFieldDefn& field) {
    switch (field.GetType()) {
        case OFTInteger: return field.GetSubType() == OFSTBoolean ? Kind::Boolean : Kind::Integer;
        case OFTInteger64: return Kind::Integer64;
        case OFTReal: return Kind::Real;
        default: return Kind::String;
    }
}

// The kind that holds values of both kinds without loss of meaning; `None` is a column without
// values so far.
Kind widen(Kind a, Kind b) {
    if (a == Kind::None) return b;
    if (b == Kind::None || a == b) return a;
    const auto integral = [](Kind k) { return k == Kind::Integer || k == Kind::Integer64; };
    if (integral(a) && integral(b)) return Kind::Integer64;
    if ((integral(a) || a == Kind::Real) && (integral(b) || b == Kind::Real)) return Kind::Real;
    return Kind::String;
}

}  // namespace

// What reading and making the records of one layer needs.
struct FireReader::Layer {
    // This and `definition` belong to the dataset and live no longer than it does.
    OGRLayer* layer = nullptr;
    const OGRFeatureDefn* definition = nullptr;
    std::vector<std::string> fieldNames;
    PositionColumns columns;
    // A CSV's text columns, guessed or declared so: a line break in a cell is a quote that
    // swallowed the lines after it.
    std::vector<bool> text;
    // Text columns whose type is guessed from all their cells (a CSV's that its type file does
    // not declare).
    std::vector<bool> guessed;
    // One for each field, as `text`, `guessed` and `anyCell` are, but meaningful only where
    // `guessed` is set.
    std::vector<ColumnTypeGuess> guesses;
    std::vector<bool> anyCell;
    // The one the record makers copy; null when the layer is in WGS 84 already.
    std::unique_ptr<OGRCoordinateTransformation, TransformationDestroyer> toWgs84;
    // How many features the layer holds, where the format says so without a reading of its own
    // (a CSV's from its first reading), and how many were read.
    std::optional<std::size_t> holds;
    // Counted by `next`, and only for a layer whose `holds` is known; a second reading has to set
    // it back to 0.
    std::size_t read = 0;
    // Where the format keeps a point's height apart from its geometry: a GPX waypoint's <ele>.
    int heightField = -1;
    // KML: a placemark's height is its own only where its altitudeMode is absolute (the field,
    // -1 where the driver gives none: the mode is then KML's default, on the ground).
    bool kml = false;
    int altitudeModeField = -1;
    // What qualifies its features' ids ("trkpt-"), and its field of the fires' ids (-1: none).
    std::string idPrefix;
    int idField = -1;
};

// GDAL's objects are given back through GDAL's own functions, not `delete`, as they were allocated
// inside the library.
void FireFeature::Destroyer::operator()(OGRFeature* source) const {
    OGRFeature::DestroyFeature(source);
}

void FireReader::DatasetCloser::operator()(GDALDataset* dataset) const {
    GDALClose(GDALDataset::ToHandle(dataset));
}

void FireReader::TransformationDestroyer::operator()(OGRCoordinateTransformation* transformation) const {
    OGRCoordinateTransformation::DestroyCT(transformation);
}

FireReader::FireReader(const std::string& path, unsigned threads) : path_(path) {
    openSource();
    const bool isCsv = EQUAL(dataset_->GetDriverName(), "CSV");
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    // Makes x the longitude and y the latitude. By the authority's definition WGS 84 comes
    // latitude first, and GDAL would otherwise follow that.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::vector<Kind> kinds;
    std::size_t counted = 0;
    bool countKnown = true;
    for (OGRLayer* ogrLayer : dataset_->GetLayers()) {
        Layer& layer = addLayer(*ogrLayer, wgs84);
        if (isCsv) {
            layer.holds = readCsvCells(layer, counted, threads);
        } else if (const GIntBig features = ogrLayer->GetFeatureCount(FALSE); features >= 0) {
            // `FALSE` asks for the count only if the format has it at hand; -1 then means unknown,
            // and `next` cannot check such a layer's length.
            layer.holds = static_cast<std::size_t>(features);
        }
        // One layer of unknown size leaves the whole list without a count: a sum of the others
        // would mislead in messages.
        if (!layer.holds) countKnown = false;
        counted += layer.holds.value_or(0);
        // The first reading of a CSV may have left the layer at its end; `next` has to start at
        // its first feature.
        ogrLayer->ResetReading();
        addColumnsOf(layer, kinds);
    }
    for (std::size_t column = 0; column < columns_.size(); ++column) {
        // A column without a value in any layer is declared text, since `None` is no kind a column
        // may have.
        columns_[column].kind = kinds[column] == Kind::None ? Kind::String : kinds[column];
    }
    if (countKnown) count_ = counted;
    noteGpxVertices();
}

void FireReader::noteGpxVertices() {
    std::size_t routePoints = 0, trackPoints = 0;
    bool qualified = false;
    for (const Layer& layer : layers_) {
        if (layer.idPrefix.empty()) continue;
        // GDAL counts a GPX layer's features by reading the file, which is small beside planning.
        const GIntBig counted = layer.layer->GetFeatureCount(TRUE);
        layer.layer->ResetReading();
        // A failed count (-1) is taken as one feature, so that the ids are treated as qualified
        // rather than wrongly promised to be numbers.
        const std::size_t holds = counted < 0 ? 1 : static_cast<std::size_t>(counted);
        if (holds > 0) qualified = true;
        if (EQUAL(layer.layer->GetName(), "route_points")) routePoints = holds;
        if (EQUAL(layer.layer->GetName(), "track_points")) trackPoints = holds;
    }
    // A single qualified id such as "rtept-0" is enough to make the ids text. Routes and tracks
    // count here too, though the notice below is only about points.
    if (qualified) idKind_ = Kind::String;
    if (routePoints + trackPoints == 0) return;
    notices_.push_back("its " + std::to_string(routePoints) + " route points and " + std::to_string(trackPoints) +
                       " track points are planned as fires, every vertex a fire of its own (fireId rtept-N and "
                       "trkpt-N, apart from the waypoints' N); its routes and tracks, lines, are not");
}

void FireReader::openSource() {
    GDALAllRegister();
    // The reason goes into the one message below, not also to the error handler.
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    // Forgets the last error of earlier GDAL calls, which could otherwise pass for the reason this
    // opening failed.
    CPLErrorReset();
    UntrustedOpening opening = openUntrusted(path_, InputKind::Vector, openOptionsFor);
    if (!opening.refusal.empty())
        throw std::runtime_error("cannot read fires from " + path_ + ": refused: it " + opening.refusal);
    dataset_.reset(GDALDataset::FromHandle(opening.dataset));
    if (!dataset_)
        throw std::runtime_error("cannot read fires from " + path_ + ": " +
                                 gdalReason(path_, "not a vector format GDAL reads"));
}

FireReader::Layer& FireReader::addLayer(OGRLayer& source, const OGRSpatialReference& wgs84) {
    // Sets up what all formats share; the CSV parts stay switched off until `readCsvCells` fills
    // them, so for other formats `make` takes the declared types and the geometry.
    Layer& layer = layers_.emplace_back();
    layer.layer = &source;
    layer.definition = source.GetLayerDefn();
    const int fieldCount = layer.definition->GetFieldCount();
    for (int field = 0; field < fieldCount; ++field) {
        layer.fieldNames.emplace_back(layer.definition->GetFieldDefn(field)->GetNameRef());
    }
    // A layer that names no reference system is taken to be in WGS 84 already, as is one that
    // equals it; `toWgs84` then stays null.
    if (const OGRSpatialReference* layerSrs = source.GetSpatialRef();
        layerSrs != nullptr && !layerSrs->IsSame(&wgs84)) {
        // A copy, because the axis order is set on it and the layer's own is const. Both ends now
        // put longitude first, as `placeFire` expects.
        OGRSpatialReference from(*layerSrs);
        from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        layer.toWgs84.reset(OGRCreateCoordinateTransformation(&from, &wgs84));
        if (!layer.toWgs84) {
            throw std::runtime_error("cannot read fires from " + path_ + ": layer " + source.GetName() +
                                     " has a reference system that cannot be transformed to WGS 84");
        }
    }
    const std::string driver = dataset_->GetDriverName();
    if (driver == "GPX") {
        // -1 where the layer has no such field, which switches the height rule off.
        layer.heightField = layer.definition->GetFieldIndex("ele");
        for (const GpxLayerIds& ids : kGpxLayerIds) {
            if (EQUAL(source.GetName(), ids.layer)) layer.idPrefix = ids.idPrefix;
        }
    }
    if (driver == "KML" || driver == "LIBKML") {
        layer.kml = true;
        layer.altitudeModeField = layer.definition->GetFieldIndex("altitudeMode");
    }
    // All false to begin with: `swallowedLines` and the type guesses pass over the fields of other
    // formats.
    layer.text.assign(static_cast<std::size_t>(fieldCount), false);
    layer.guessed.assign(static_cast<std::size_t>(fieldCount), false);
    layer.guesses.resize(static_cast<std::size_t>(fieldCount));
    layer.anyCell.assign(static_cast<std::size_t>(fieldCount), false);
    return layer;
}

// Finds the position columns and guesses the types of the undeclared ones. Gives the number of
// rows, or nothing where no column is to be guessed and the cells were therefore never read.
std::optional<std::size_t> FireReader::readCsvCells(Layer& layer, std::size_t rowsBefore, unsigned threads) const {
    layer.columns.longitude = columnByPriority(*layer.definition, kLongitudeColumnNames);
    layer.columns.latitude = columnByPriority(*layer.definition, kLatitudeColumnNames);
    layer.columns.height = columnByPriority(*layer.definition, kHeightColumnNames);
    const int fieldCount = layer.definition->GetFieldCount();
    const std::vector<bool> declaredText = typeFileDeclaresText(path_);
    bool anyGuessed = false;
    for (int field = 0; field < fieldCount; ++field) {
        // The type file may declare fewer columns than the CSV has, or not exist; a column past
        // its end counts as undeclared.
        const bool declared = static_cast<std::size_t>(field) < declaredText.size() && declaredText[field];
        // Type detection is off when the file is opened, so a column the type file says nothing of
        // is a string here.
        layer.text[field] = layer.definition->GetFieldDefn(field)->GetType() == OFTString;
        layer.guessed[field] = layer.text[field] && !declared;
        anyGuessed = anyGuessed || layer.guessed[field];
    }
    // Without this count the layer's `holds` and the reader's `count_` stay unset, and `next`
    // cannot tell a shortened file from a whole one.
    if (!anyGuessed) return std::nullopt;
    // A single file of plain columns is read in pieces; anything else, or a file whose reading
    // in pieces could differ from the driver's, through the driver.
    if (dataset_->GetLayerCount() == 1 && layer.definition->GetGeomFieldCount() == 0) {
        CsvCellScan scan;
        scan.path = path_;
        scan.fieldNames = layer.fieldNames;
        scan.guessed = layer.guessed;
        scan.threads = threads;
        // No result means that the pieces could not be relied on to match the driver, and the
        // slower reading below takes over.
        if (std::optional<CsvCells> cells = scanCsvCells(scan)) {
            layer.guesses = std::move(cells->guesses);
            layer.anyCell = std::move(cells->anyCell);
            return cells->rows;
        }
    }
    return readCsvCellsThroughDriver(layer, rowsBefore);
}

// Does in one pass over the driver's features what `scanCsvCells` does in pieces, filling the same
// `guesses` and `anyCell`.
std::size_t FireReader::readCsvCellsThroughDriver(Layer& layer, std::size_t rowsBefore) const {
    const int fieldCount = layer.definition->GetFieldCount();
    // A type from every cell: one reading that keeps the guesses and the count, no rows.
    layer.layer->ResetReading();
    std::size_t rows = 0;
    const GdalCapture capture;
    for (auto& feature : *layer.layer) {
        ++rows;
        if (const std::string swallowed = swallowedLines(*feature, layer); !swallowed.empty()) {
            // Rows are numbered across layers: with 10 rows before this layer and the fault in its
            // third, the message names row 13 and says that 12 were read.
            failRead("row " + std::to_string(rowsBefore + rows) + ": " + swallowed, rowsBefore + rows - 1);
        }
        for (int field = 0; field < fieldCount; ++field) {
            // An empty cell says nothing about the type, so it neither narrows the guess nor sets
            // `anyCell`.
            if (!layer.guessed[field] || !feature->IsFieldSetAndNotNull(field)) continue;
            layer.guesses[field].add(feature->GetFieldAsString(field));
            layer.anyCell[field] = true;
        }
    }
    // A reading error ends the loop just as the end of the file does, so it shows only here. The
    // rows counted were good, and the fault lies in the one after them.
    if (!capture.failure().empty()) {
        failRead("row " + std::to_string(rowsBefore + rows + 1) + ": " + capture.failure(), rowsBefore + rows);
    }
    return rows;
}

// Adds the layer's fields to the list's columns. Fields of one exact name in several layers share
// a column, new names go to the end, and `kinds` grows in step with `columns_`.
void FireReader::addColumnsOf(const Layer& layer, std::vector<Kind>& kinds) {
    for (std::size_t field = 0; field < layer.fieldNames.size(); ++field) {
        // A guessed column without a cell holds no value, as a column of nulls.
        const Kind kind = !layer.guessed[field] ? declaredKind(*layer.definition->GetFieldDefn(static_cast<int>(field)))
                          : layer.anyCell[field] ? layer.guesses[field].kind()
                                                 : Kind::None;
        const std::string& name = layer.fieldNames[field];
        std::size_t column = 0;
        while (column < columns_.size() && columns_[column].name != name) ++column;
        if (column == columns_.size()) {
            columns_.push_back({name, Kind::None});
            kinds.push_back(Kind::None);
        }
        // A column that is Integer in one layer and Real in another becomes Real; a layer where it
        // has no cells leaves the kind as it was.
        kinds[column] = widen(kinds[column], kind);
    }
}

// Defined here because destroying the layers needs the complete `Layer`, which only this file has.
FireReader::~FireReader() = default;

// True only when every layer is read by position columns and has none for height. Where positions
// come from geometries the answer is false, since each point may or may not have one. The
// emptiness test is needed because `all_of` is true of no layers.
bool FireReader::givesNoHeights() const noexcept {
    return !layers_.empty() && std::all_of(layers_.begin(), layers_.end(), [](const Layer& layer) {
        return layer.columns.any() && layer.columns.height < 0;
    });
}

// Gives the next feature, or false at the end. Before merging it walks the layers in order and
// numbers the rows across them; afterwards it hands out the merged records. Damage is thrown by
// `failRead` and never looks like the end of the list.
bool FireReader::next(FireFeature& feature) {
    if (merged_) {
        if (nextMerged_ == merged_->size()) return false;
        FireRecord& fire = (*merged_)[nextMerged_++];
        feature.feature.reset();
        feature.layer = 0;
        feature.row = fire.row;
        feature.warnings.clear();
        // Moved out, so the merged fires can be handed out only once. `make` passes such a record
        // on as it is.
        feature.record = std::move(fire);
        return true;
    }
    while (nextLayer_ < layers_.size()) {
        Layer& layer = layers_[nextLayer_];
        // One for each feature, so that the warnings taken from it are those of this row alone.
        GdalCapture capture;
        OGRFeature* read = layer.layer->GetNextFeature();
        // Owned before anything is checked, so a throw below still frees the feature.
        feature.feature.reset(read);
        // A page, record or line that cannot be read ends the layer early in GDAL's eyes; here it
        // is the list's damage, named by the row it stopped at.
        if (!capture.failure().empty())
            failRead("row " + std::to_string(rowsRead_ + 1) + ": " + capture.failure(), rowsRead_);
        feature.warnings = capture.takeWarnings();
        if (read != nullptr) {
            feature.layer = nextLayer_;
            feature.row = ++rowsRead_;
            // Counting happens in the condition itself, and only where the total is known. One
            // feature too many means that the file grew since it was opened.
            if (layer.holds && ++layer.read > *layer.holds) {
                failRead("changed while it was read: layer " + printableText(layer.layer->GetName()) +
                             " holds more than the " + std::to_string(*layer.holds) +
                             " fires it held when it was opened",
                         rowsRead_ - 1);
            }
            if (const std::string swallowed = swallowedLines(*read, layer); !swallowed.empty()) {
                failRead("row " + std::to_string(rowsRead_) + ": " + swallowed, rowsRead_ - 1);
            }
            return true;
        }
        // A layer of 100 fires that ends after 60 is reported rather than planned as a shorter
        // list. A layer without a known total just ends.
        if (layer.holds && layer.read < *layer.holds) {
            failRead("layer " + printableText(layer.layer->GetName()) + " ends after " + std::to_string(layer.read) +
                         " of the " + std::to_string(*layer.holds) + " fires it holds",
                     rowsRead_);
        }
        ++nextLayer_;
    }
    return false;
}

// Does not return. `rowsRead` is the number of good rows before the fault, which is why callers
// pass one less than the row they name.
void FireReader::failRead(const std::string& what, std::size_t rowsRead) const {
    std::string message = "cannot read fires from " + printableText(path_) + ": " + what;
    while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();
    // Unset during the constructor's own reading, as the total is not known before that ends; the
    // message then gives the rows read alone.
    if (count_) {
        message += "; " + std::to_string(rowsRead) + " of its " + std::to_string(*count_) + " fires were read";
    } else {
        message += "; " + std::to_string(rowsRead) + (rowsRead == 1 ? " fire was read" : " fires were read");
    }
    throw FireListDamaged(message);
}

// The feature id with its layer's prefix, or the id column's value where one was chosen. It reads
// only what is settled before, so record makers on several threads can share it.
std::string FireReader::idOf(OGRFeature& feature, const Layer& layer, std::size_t row) const {
    if (idColumn_.empty()) return layer.idPrefix + std::to_string(feature.GetFID());
    std::string id;
    if (layer.idField >= 0 && feature.IsFieldSetAndNotNull(layer.idField)) id = feature.GetFieldAsString(layer.idField);
    // Rows count from 1 and `ids_` from 0. The ids were checked for clashes once, so a row that
    // now holds another id, or lies beyond them, would escape that check and is refused.
    if (row > ids_.size() || ids_[row - 1] != id) {
        throw FireListDamaged("cannot read fires from " + printableText(path_) + ": changed while it was read: row " +
                              std::to_string(row) + ", column " + printableText(idColumn_) + " holds \"" +
                              printableText(id) + "\", which its first reading did not find there");
    }
    return id;
}

// Call it before the first `next`: it rewinds every layer but leaves the row count and the current
// layer as they are.
void FireReader::takeIdsFrom(const std::string& name) {
    const FireColumn* column = nullptr;
    for (const FireColumn& candidate : columns_) {
        if (candidate.name == name) column = &candidate;
    }
    // Runs only if no column has the exact name; then the first that differs in letter case alone
    // is taken. A list with both "ID" and "id" can so still name either.
    for (const FireColumn& candidate : columns_) {
        if (column == nullptr && equalsIgnoringAsciiCase(candidate.name, name)) column = &candidate;
    }
    if (column == nullptr) {
        throw std::runtime_error("cannot take fire ids from " + printableText(path_) + ": it has no column \"" +
                                 printableText(name) + "\"");
    }
    idColumn_ = column->name;
    // All whole-number ids are told as Integer64; a Real column's ids are text, taken as the
    // source writes them.
    idKind_ = column->kind == Kind::Integer || column->kind == Kind::Integer64 ? Kind::Integer64 : Kind::String;
    // One reading of the column alone, before any fire is planned: a fault found half way would
    // leave half a folder of missions.
    ids_.clear();
    for (Layer& layer : layers_) {
        // -1 in a layer without the column: its rows then have empty ids, which `checkFireIds`
        // refuses.
        layer.idField = layer.definition->GetFieldIndex(idColumn_.c_str());
        std::vector<const char*> ignored;
        for (int field = 0; field < layer.definition->GetFieldCount(); ++field) {
            if (field != layer.idField) ignored.push_back(layer.definition->GetFieldDefn(field)->GetNameRef());
        }
        // OGR's name for the geometry in a list of ignored fields. With everything but the ids
        // skipped, this reading costs less than a full one.
        ignored.push_back("OGR_GEOMETRY");
        ignored.push_back(nullptr);
        layer.layer->SetIgnoredFields(ignored.data());
        layer.layer->ResetReading();
        const GdalCapture capture;
        for (;;) {
            OGRFeature* read = layer.layer->GetNextFeature();
            if (read == nullptr) break;
            // A null cell is kept as an empty text and not left out, so that `ids_[row - 1]` stays
            // the id of that row.
            ids_.emplace_back(layer.idField >= 0 && read->IsFieldSetAndNotNull(layer.idField)
                                  ? read->GetFieldAsString(layer.idField)
                                  : "");
            OGRFeature::DestroyFeature(read);
        }
        // Lifts the restriction again; otherwise the records made later would lack their positions
        // and attributes.
        layer.layer->SetIgnoredFields(nullptr);
        layer.layer->ResetReading();
        if (!capture.failure().empty())
            failRead("row " + std::to_string(ids_.size() + 1) + ": " + capture.failure(), ids_.size());
    }
    // Only after the last layer, so that ids that clash between two layers are found too.
    checkFireIds(ids_,
                 "cannot take fire ids from column \"" + printableText(idColumn_) + "\" of " + printableText(path_));
}

const FireMerging& FireReader::mergeWithin(double metres, unsigned threads) {
    // Written as a negation so that NaN, for which each comparison is false, is refused as well.
    if (!(metres > 0.0 && metres <= kMaxMergeMetres)) {
        char text[64];
        std::snprintf(text, sizeof text, "%g m is outside (0, %g]", metres, kMaxMergeMetres);
        throw std::invalid_argument(std::string("a merging distance of ") + text);
    }
    threads = std::max(threads, 1u);
    // Points into `columns_`, which must therefore not grow until the merging is done with it.
    const FireMergeColumns merge(columns_);
    std::vector<Detection> detections;
    if (count_) detections.reserve(*count_);
    {
        std::vector<std::unique_ptr<RecordMaker>> makers;
        // One maker for each thread, because each holds its own clones of the transformations,
        // which must not be used by two threads at once.
        for (unsigned i = 0; i < threads; ++i) makers.push_back(std::make_unique<RecordMaker>(*this));
        // Read on this thread, made on all, a batch of features at a time.
        std::vector<FireFeature> batch(kMergeReadPerThread * threads);
        for (bool more = true; more;) {
            std::size_t got = 0;
            while (got < batch.size() && (more = next(batch[got]))) ++got;
            const std::size_t from = detections.size();
            // The slots exist before the threads start: each writes its own elements, and the
            // vector is not resized under them.
            detections.resize(from + got);
            // Rounded up: 10 features on 4 threads make shares of 3, beginning at 0, 3, 6 and 9.
            const std::size_t share = (got + threads - 1) / threads;
            shareWork(got, std::max<std::size_t>(share, 1), threads, [&](std::size_t begin, std::size_t end) {
                // Dividing the piece's start by the share gives makers 0 to 3 in that example, one
                // for each piece. This holds only while `shareWork` cuts its pieces at multiples
                // of the share. The minimum of 1 keeps an empty batch from dividing by zero.
                RecordMaker& maker = *makers[begin / std::max<std::size_t>(share, 1)];
                for (std::size_t i = begin; i < end; ++i)
                    detections[from + i] = merge.detectionOf(maker.make(batch[i]));
            });
        }
    }
    std::vector<FireRecord> fires = mergeDetections(std::move(detections), merge, metres, threads, merging_);
    // Has to come before `merged_` is set: the second reading goes through `next`, which gives
    // merged fires from then on.
    takePlacingAttributes(fires);
    merged_ = std::move(fires);
    // Only now, when `merge` is no longer used, may the columns grow. The gained ones follow the
    // list's own, as their values do in each fire.
    columns_.insert(columns_.end(), merging_.addedColumns.begin(), merging_.addedColumns.end());
    notices_.insert(notices_.end(), merging_.notes.begin(), merging_.notes.end());
    // From here on the count is that of the fires, no longer of the rows read.
    count_ = merged_->size();
    return merging_;
}

void FireReader::takePlacingAttributes(std::vector<FireRecord>& fires) {
    // A second reading of the list, in which only the placing detections become records: a
    // list's attributes take many times the memory of the rest of a detection.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // One slot more than the rows, as they count from 1; slot 0 stays unused.
    std::vector<std::size_t> fireOfRow(rowsRead_ + 1, kNone);
    // A fire's `row` is its placing detection's, so no two fires claim one slot.
    for (std::size_t f = 0; f < fires.size(); ++f) fireOfRow[fires[f].row] = f;
    const std::size_t rowsFirst = rowsRead_;
    for (Layer& layer : layers_) {
        layer.layer->ResetReading();
        // Otherwise `next` would go on counting from the first reading: the first row of a layer
        // of 100 would be number 101, and the file would seem to have grown.
        layer.read = 0;
    }
    nextLayer_ = 0;
    rowsRead_ = 0;
    RecordMaker maker(*this);
    for (FireFeature feature; next(feature);) {
        // A row beyond the first reading belongs to no fire; that the list has grown is noticed
        // after the loop, by the totals.
        const std::size_t f = feature.row < fireOfRow.size() ? fireOfRow[feature.row] : kNone;
        if (f == kNone) continue;
        FireRecord again = maker.make(feature);
        FireRecord& fire = fires[f];
        // The position is not compared, because a centroid has replaced it in some fires. Id and
        // problem are still those of the placing detection.
        if (again.id != fire.id || again.problem != fire.problem) {
            failRead("changed while it was read: row " + std::to_string(feature.row) +
                         " is not the fire its first reading found there",
                     feature.row - 1);
        }
        // The list's attributes come first and the gained ones after them. The rest of `again` is
        // dropped, so its warnings are not reported twice.
        again.attributes.insert(again.attributes.end(), std::make_move_iterator(fire.attributes.begin()),
                                std::make_move_iterator(fire.attributes.end()));
        fire.attributes = std::move(again.attributes);
    }
    // The comparison matters most for a layer whose size was unknown, where `next` could not
    // notice a change of length by itself.
    if (rowsRead_ != rowsFirst) {
        failRead("changed while it was read: its second reading found " + std::to_string(rowsRead_) +
                     " fires, its first " + std::to_string(rowsFirst),
                 rowsRead_);
    }
}

// Describes the first text cell that holds a line break; empty when there is none. Callers put the
// row in front and refuse the list, since the swallowed lines would be fires lost without a word.
std::string FireReader::swallowedLines(const OGRFeature& feature, const Layer& layer) {
    for (int field = 0; field < static_cast<int>(layer.text.size()); ++field) {
        if (!layer.text[field] || !feature.IsFieldSetAndNotNull(field)) continue;
        if (std::strpbrk(feature.GetFieldAsString(field), "\r\n") == nullptr) continue;
        return "column \"" + printableText(layer.fieldNames[static_cast<std::size_t>(field)]) +
               "\" holds a line break: a quote opened in it swallowed the lines after it (a fire list has no "
               "cell of several lines)";
    }
    return std::string();
}

FireReader::RecordMaker::RecordMaker(const FireReader& reader) : reader_(reader) {
    for (const Layer& layer : reader.layers_) {
        // One entry for each layer, null ones included, so that a feature's layer number is its
        // index here as well.
        toWgs84_.emplace_back(layer.toWgs84 ? layer.toWgs84->Clone() : nullptr);
    }
}

FireReader::RecordMaker::~RecordMaker() = default;

// Makes the record and uses up what `read` holds: a merged fire's record is moved out, a source
// feature is freed at the end. Throws where the file no longer holds what its first reading found.
FireRecord FireReader::RecordMaker::make(FireFeature& read) {
    if (read.record) {
        FireRecord made = std::move(*read.record);
        read.record.reset();
        return made;
    }
    const Layer& layer = reader_.layers_[read.layer];
    OGRFeature& feature = *read.feature;
    OGRCoordinateTransformation* toWgs84 = toWgs84_[read.layer].get();
    FireRecord fire;
    fire.row = read.row;
    fire.id = reader_.idOf(feature, layer, read.row);
    fire.warnings = std::move(read.warnings);
    // A CSV with position columns is placed by their cells, everything else by its geometry.
    if (layer.columns.any()) {
        readCsvPosition(feature, layer.columns, toWgs84, fire);
    } else {
        readPosition(feature, toWgs84, fire);
    }
    // After the position, since it may replace or clear the height that was just set; a fire with
    // a problem is left alone.
    applyHeightRules(feature, layer, fire);
    const int fieldCount = static_cast<int>(layer.fieldNames.size());
    fire.attributes.reserve(static_cast<std::size_t>(fieldCount));
    for (int field = 0; field < fieldCount; ++field) {
        if (!feature.IsFieldSetAndNotNull(field)) continue;
        const std::string& name = layer.fieldNames[static_cast<std::size_t>(field)];
        if (layer.guessed[field]) {
            const ColumnTypeGuess& guess = layer.guesses[field];
            const char* cell = feature.GetFieldAsString(field);
            // The first reading saw every cell: one that does not fit its kind was written since.
            if (!guess.holds(cell)) {
                throw FireListDamaged("cannot read fires from " + printableText(reader_.path_) +
                                      ": changed while it was read: row " + std::to_string(read.row) + ", column " +
                                      printableText(name) + " holds \"" + printableText(cell) +
                                      "\", which its first reading did not find there");
            }
            // Text is taken from the cell as it is; only the other kinds are converted by the
            // guess that all the column's cells agreed on.
            fire.attributes.emplace_back(
                name, guess.kind() == Kind::String ? Property(std::string(cell)) : guess.valueOf(cell));
        } else {
            fire.attributes.emplace_back(name, attributeValue(feature, field));
        }
    }
    // Frees the feature as soon as its record exists, so a batch being merged does not hold both
    // for longer than needed.
    read.feature.reset();
    return fire;
}

}  // namespace firepoint::tools
