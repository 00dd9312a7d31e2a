#pragma once

#include <string>
#include <vector>

#include "export/RouteExport.h"

namespace firepoint::tools {

/// The extra fields as `format` can carry their names, and the renames made.
struct FittedFields {
    std::vector<ExtraField> fields;
    /// One line for each field renamed: `column "R&D" is written to GPX as "R_D" (...)`.
    std::vector<std::string> renames;
};

/// Field names made fit for the XML formats, whose drivers write a name as it is: in GPX each
/// attribute is an extension element, so its name becomes an XML name (ASCII letters, digits,
/// '_', '-', '.'; a run of anything else between them one '-', dropped at either end; "f-" before
/// a name that would start with a digit, '-', '.' or "xml"); in KML it is an attribute value, so
/// only '&', '<', '>', quotes and control characters become '_'. A name that would meet a field
/// already there gets "-2", "-3", ... (KML "_2", ...). Other formats keep every name as it is.
FittedFields fitFieldNames(RouteFormat format, const std::vector<ExtraField>& fields);

}  // namespace firepoint::tools
