#include "export/text/ExtraValue.h"

#include <cmath>
#include <stdexcept>

namespace firepoint::tools::text {

ExtraValue convertExtraValue(const ExtraField& field, const vek::qor::qnt::Property& value) {
    using PropertyKind = vek::qor::qnt::Property::Kind;
    ExtraValue converted;
    if (value.isEmpty()) return converted;
    try {
        switch (field.kind) {
            case PropertyKind::Integer:
                converted.kind = ExtraValue::Kind::Integer;
                converted.integer = value.getAsGInt32();
                break;
            case PropertyKind::Integer64:
                converted.kind = ExtraValue::Kind::Integer;
                converted.integer = value.getAsGInt64();
                break;
            case PropertyKind::Real:
                converted.real = value.getAsDouble();
                // No format has a word for NaN or infinity that its readers take (GeoJSON and
                // CSV readers stop at "nan", KML and GPX readers give text): what is unknown is
                // null in every output.
                converted.kind = std::isfinite(converted.real) ? ExtraValue::Kind::Real : ExtraValue::Kind::Null;
                break;
            case PropertyKind::Boolean:
                converted.kind = ExtraValue::Kind::Boolean;
                converted.boolean = value.getAsBoolean();
                break;
            default:
                converted.kind = ExtraValue::Kind::String;
                converted.string = value.getAsString().c_str();
                break;
        }
    } catch (const std::exception& error) {
        throw std::runtime_error("attribute " + field.name + ": " + error.what());
    }
    return converted;
}

}  // namespace firepoint::tools::text
