#include "FireList.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

#include "PrintableText.h"

namespace firepoint::tools {
namespace {

using vek::qor::qnt::Property;

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};

struct TransformationDestroyer {
    void operator()(OGRCoordinateTransformation* transformation) const {
        OGRCoordinateTransformation::DestroyCT(transformation);
    }
};

// OGR spells dates "2026/08/02"; a fire's attribute keeps the ISO 8601 form sources use.
std::string isoDateTime(OGRFeature& feature, int field) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone = 0;
    float second = 0.0f;
    if (!feature.GetFieldAsDateTime(field, &year, &month, &day, &hour, &minute, &second, &zone)) {
        return feature.GetFieldAsString(field);
    }
    char text[64];
    const OGRFieldType type = feature.GetFieldDefnRef(field)->GetType();
    const int wholeSecond = static_cast<int>(second);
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

// Header names of a CSV's position columns, in the order they are tried.
constexpr const char* kLongitudeNames[] = {"longitude", "lon", "lng", "long", "x"};
constexpr const char* kLatitudeNames[] = {"latitude", "lat", "y"};

std::string formatNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Why a CSV row has no point: the first position column whose cell is empty or no number.
template <std::size_t N>
std::string csvCellProblem(OGRFeature& feature, const char* const (&names)[N], const char* what) {
    for (const char* name : names) {
        const int field = feature.GetFieldIndex(name);
        if (field < 0) continue;
        if (!feature.IsFieldSetAndNotNull(field) || *feature.GetFieldAsString(field) == '\0') {
            return std::string("has no ") + what;
        }
        const std::string cell = feature.GetFieldAsString(field);
        char* end = nullptr;
        const double value = std::strtod(cell.c_str(), &end);
        if (end == cell.c_str() || *end != '\0' || !std::isfinite(value)) {
            return std::string("has ") + what + " \"" + printableText(cell) + "\", which is not a number";
        }
        return std::string();
    }
    return std::string();
}

// A CSV row gets no point when a position cell is empty or no number, and a column typed as
// numbers no longer holds the cell's text. A second reading, of texts only, finds what the
// cell said; it is done only for lists that have such rows.
void explainCsvRowsWithoutPoint(const std::string& path, FireList& list) {
    std::map<GIntBig, FireRecord*> rows;
    for (FireRecord& fire : list.fires) {
        if (fire.problem == "has no position") rows[fire.id] = &fire;
    }
    if (rows.empty()) return;
    const char* const textOnly[] = {"AUTODETECT_TYPE=NO", nullptr};
    std::unique_ptr<GDALDataset, DatasetCloser> raw(GDALDataset::FromHandle(
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, textOnly, nullptr)));
    if (!raw || raw->GetLayerCount() < 1) return;
    OGRLayer* layer = raw->GetLayer(0);
    layer->ResetReading();
    for (auto& feature : *layer) {
        const auto found = rows.find(feature->GetFID());
        if (found == rows.end()) continue;
        std::string problem = csvCellProblem(*feature, kLatitudeNames, "latitude");
        if (problem.empty()) problem = csvCellProblem(*feature, kLongitudeNames, "longitude");
        if (!problem.empty()) found->second->problem = problem;
    }
}

void readPosition(OGRFeature& feature, OGRCoordinateTransformation* toWgs84, FireRecord& fire) {
    const OGRGeometry* geometry = feature.GetGeometryRef();
    if (geometry == nullptr) {
        fire.problem = "has no position";
        return;
    }
    if (wkbFlatten(geometry->getGeometryType()) != wkbPoint) {
        fire.problem = std::string("is a ") + geometry->getGeometryName() + ", not a point";
        return;
    }
    const OGRPoint* point = geometry->toPoint();
    if (point->IsEmpty()) {
        fire.problem = "has an empty position";
        return;
    }
    double x = point->getX();
    double y = point->getY();
    double z = point->getZ();
    if (toWgs84 != nullptr && !toWgs84->Transform(1, &x, &y, &z)) {
        fire.problem = "has a position that cannot be transformed to WGS 84";
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        fire.problem = "has a position that is not a finite number";
        return;
    }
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
    if (point->Is3D() && std::isfinite(z)) fire.height = z;
}

}  // namespace

FireList readFires(const std::string& path) {
    GDALAllRegister();
    // For CSV: positions come from columns found by name; other drivers ignore these options.
    // The same names as kLongitudeNames and kLatitudeNames.
    const char* const openOptions[] = {
        "X_POSSIBLE_NAMES=longitude,lon,lng,long,x",
        "Y_POSSIBLE_NAMES=latitude,lat,y",
        "Z_POSSIBLE_NAMES=height,elevation,altitude,alt,z",
        "KEEP_GEOM_COLUMNS=YES",
        "AUTODETECT_TYPE=YES",
        nullptr,
    };
    GDALDriverH driver = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr);
    const bool isCsv = driver != nullptr && EQUAL(GDALGetDriverShortName(driver), "CSV");
    std::unique_ptr<GDALDataset, DatasetCloser> dataset(GDALDataset::FromHandle(
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                   isCsv ? openOptions : nullptr, nullptr)));
    if (!dataset) {
        throw std::runtime_error("cannot read fires from " + path + ": " +
                                 std::string(CPLGetLastErrorMsg()));
    }

    FireList list;
    list.path = path;
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

    for (OGRLayer* layer : dataset->GetLayers()) {
        OGRFeatureDefn* definition = layer->GetLayerDefn();
        for (int field = 0; field < definition->GetFieldCount(); ++field) {
            const std::string name = definition->GetFieldDefn(field)->GetNameRef();
            bool known = false;
            for (const std::string& column : list.columns) known = known || column == name;
            if (!known) list.columns.push_back(name);
        }

        std::unique_ptr<OGRCoordinateTransformation, TransformationDestroyer> toWgs84;
        if (const OGRSpatialReference* layerSrs = layer->GetSpatialRef()) {
            if (!layerSrs->IsSame(&wgs84)) {
                OGRSpatialReference source(*layerSrs);
                source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
                toWgs84.reset(OGRCreateCoordinateTransformation(&source, &wgs84));
                if (!toWgs84) {
                    throw std::runtime_error("cannot read fires from " + path + ": layer " +
                                             layer->GetName() +
                                             " has a reference system that cannot be "
                                             "transformed to WGS 84");
                }
            }
        }

        layer->ResetReading();
        for (auto& feature : *layer) {
            FireRecord fire;
            fire.id = feature->GetFID();
            fire.row = list.fires.size() + 1;
            readPosition(*feature, toWgs84.get(), fire);
            fire.attributes.reserve(static_cast<std::size_t>(feature->GetFieldCount()));
            for (int field = 0; field < feature->GetFieldCount(); ++field) {
                if (!feature->IsFieldSetAndNotNull(field)) continue;
                fire.attributes.emplace_back(feature->GetFieldDefnRef(field)->GetNameRef(),
                                             attributeValue(*feature, field));
            }
            list.fires.push_back(std::move(fire));
        }
    }
    if (isCsv) explainCsvRowsWithoutPoint(path, list);
    return list;
}

}  // namespace firepoint::tools
