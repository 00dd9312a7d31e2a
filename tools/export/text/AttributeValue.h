#pragma once

#include <string>

#include "export/RouteExport.h"
#include "vek/qor/qnt/Property.h"

namespace firepoint::tools::text {

/// A route's value for one extra field, converted to the field's kind as OGR converts it when
/// a writer sets the field: so that text written without OGR holds what OGR would have written.
struct AttributeValue {
    enum class Kind { Null, Integer, Real, Boolean, String };
    Kind kind = Kind::Null;
    long long integer = 0;
    double real = 0.0;
    bool boolean = false;
    /// Up to its first NUL byte: OGR keeps strings as C strings.
    std::string string;
};

/// Throws `std::runtime_error` "attribute <name>: <why>" when `value` does not convert.
AttributeValue convertAttributeValue(const ExtraField& field, const vek::qor::qnt::Property& value);

}  // namespace firepoint::tools::text
