#include "FireList.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <memory>
#include <stdexcept>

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

Property attributeValue(OGRFeature& feature, int field) {
    switch (feature.GetFieldDefnRef(field)->GetType()) {
        case OFTInteger:
            if (feature.GetFieldDefnRef(field)->GetSubType() == OFSTBoolean) {
                return Property(feature.GetFieldAsInteger(field) != 0);
            }
            return Property(feature.GetFieldAsInteger(field));
        case OFTInteger64: return Property(static_cast<GIntBig>(feature.GetFieldAsInteger64(field)));
        case OFTReal: return Property(feature.GetFieldAsDouble(field));
        default: return Property(std::string(feature.GetFieldAsString(field)));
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
        fire.problem = "has latitude " + std::to_string(y) + ", outside (-90, 90)";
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
            for (int field = 0; field < feature->GetFieldCount(); ++field) {
                if (!feature->IsFieldSetAndNotNull(field)) continue;
                fire.attributes.emplace_back(feature->GetFieldDefnRef(field)->GetNameRef(),
                                             attributeValue(*feature, field));
            }
            list.fires.push_back(std::move(fire));
        }
    }
    return list;
}

}  // namespace firepoint::tools
