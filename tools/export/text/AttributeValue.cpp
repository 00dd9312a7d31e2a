#include "export/text/AttributeValue.h"

#include <cmath>
#include <stdexcept>

namespace firepoint::tools::text {

AttributeValue convertAttributeValue(const ExtraField& field, const vek::qor::qnt::Property& value) {
    using PropertyKind = vek::qor::qnt::Property::Kind;
    AttributeValue converted;
    if (value.isEmpty()) return converted;
    try {
        switch (field.kind) {
            case PropertyKind::Integer:
                converted.kind = AttributeValue::Kind::Integer;
                converted.integer = value.getAsGInt32();
                break;
            case PropertyKind::Integer64:
                converted.kind = AttributeValue::Kind::Integer;
                converted.integer = value.getAsGInt64();
                break;
            case PropertyKind::Real:
                converted.real = value.getAsDouble();
                // No format has a word for NaN or infinity that its readers take (GeoJSON and
                // CSV readers stop at "nan", KML and GPX readers give text): what is unknown is
                // null in every output.
                converted.kind =
                    std::isfinite(converted.real) ? AttributeValue::Kind::Real : AttributeValue::Kind::Null;
                break;
            case PropertyKind::Boolean:
                converted.kind = AttributeValue::Kind::Boolean;
                converted.boolean = value.getAsBoolean();
                break;
            default:
                converted.kind = AttributeValue::Kind::String;
                converted.string = value.getAsString().c_str();
                break;
        }
    } catch (const std::exception& error) {
        throw std::runtime_error("attribute " + field.name + ": " + error.what());
    }
    return converted;
}

}  // namespace firepoint::tools::text
