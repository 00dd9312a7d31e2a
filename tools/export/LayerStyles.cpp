/*
 * Builds QGIS rule-based styles from one table of drawing rules and stores them in a GeoPackage.
 * `layerStyleQml` picks the rules that list the layer asked for and writes each as a rule element
 * and a symbol element tied together by a shared number. `writeGeoPackageStyles` creates the table
 * layer_styles through GDAL, columns first, then adds one row per styled table holding that QML
 * text. A change to the rule table therefore reaches both the standalone style text and the styles
 * inside a GeoPackage.
 */
#include "export/LayerStyles.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogrsf_frmts.h>

#include <stdexcept>

#include "common/XmlText.h"

namespace firepoint::tools {
namespace {

enum class SymbolKind { Marker, Line };

// One rule of the styles: which layers have it, what it matches and how it draws.
struct StyleRule {
    // A rule that lists several layers is repeated in the style of each of them, with a number
    // that can differ from style to style.
    std::vector<StyledLayer> layers;
    const char* label;
    const char* filter;  // a QGIS expression
    SymbolKind kind;
    const char* colour;  // "r,g,b,a"
    double size;         // millimetres: a marker's diameter, a line's width
    // Read for lines only; a marker is drawn the same either way.
    bool dashed;
};

// The preview's colours (PreviewStyle.h), so that the map and the preview read alike; the legs'
// from the warning red of too little clearance to green, in bands of the default minimum (30 m).
const std::vector<StyleRule>& styleRules() {
    using L = StyledLayer;
    // Built once, on the first call. Rules keep this order in every style. The clearance bands
    // include their lower bound and exclude their upper one, so 29.9 falls in "below 30 m" and
    // exactly 30 in "30 to 60 m"; a leg thus matches one band. Null, negative values and the bands
    // up to "60 m and more" leave no gap, which is why the legs have no ELSE rule.
    static const std::vector<StyleRule> rules = {
        {{L::Waypoints, L::Everything},
         "Actpoint (camera)",
         "\"kind\" = 'Actpoint'",
         SymbolKind::Marker,
         "15,118,110,255",
         3.2,
         false},
        {{L::Waypoints, L::Everything},
         "Waypoint",
         "\"kind\" = 'Waypoint'",
         SymbolKind::Marker,
         "255,255,255,255",
         2.4,
         false},
        {{L::Route, L::Everything}, "route", "\"kind\" = 'Route'", SymbolKind::Line, "194,65,12,255", 0.8, false},
        {{L::Flight, L::Everything},
         "whole flight",
         "\"kind\" = 'Flight'",
         SymbolKind::Line,
         "107,114,128,255",
         0.4,
         true},
        {{L::Legs}, "clearance unknown", "\"clearance\" IS NULL", SymbolKind::Line, "156,163,175,255", 0.6, true},
        {{L::Legs}, "into the terrain", "\"clearance\" < 0", SymbolKind::Line, "127,29,29,255", 1.2, false},
        {{L::Legs},
         "below 30 m",
         "\"clearance\" >= 0 AND \"clearance\" < 30",
         SymbolKind::Line,
         "225,29,72,255",
         1.0,
         false},
        {{L::Legs},
         "30 to 60 m",
         "\"clearance\" >= 30 AND \"clearance\" < 60",
         SymbolKind::Line,
         "245,158,11,255",
         0.7,
         false},
        {{L::Legs}, "60 m and more", "\"clearance\" >= 60", SymbolKind::Line, "22,163,74,255", 0.6, false},
        // Whatever no rule above matches is still drawn, plainly: a rule-based style hides it.
        {{L::Waypoints, L::Everything}, "other points", "ELSE", SymbolKind::Marker, "156,163,175,255", 2.0, false},
        {{L::Route, L::Flight, L::Everything}, "other lines", "ELSE", SymbolKind::Line, "156,163,175,255", 0.4, false},
    };
    return rules;
}

bool has(const StyleRule& rule, StyledLayer layer) {
    for (const StyledLayer l : rule.layers) {
        if (l == layer) return true;
    }
    return false;
}

// Text for an XML attribute's value.
std::string attribute(const std::string& raw) {
    // Each character is escaped once, in a single pass, so the ampersand of an entity just added
    // is not escaped again. The filters depend on this: `"clearance" < 0` becomes
    // `&quot;clearance&quot; &lt; 0`.
    std::string out;
    for (const char c : xmlText(raw)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

// Only the value is escaped; `name` goes in as it is and has to be plain text.
std::string option(const char* name, const std::string& value) {
    return "<Option name=\"" + std::string(name) + "\" value=\"" + attribute(value) + "\" type=\"QString\"/>";
}

// `%g` drops trailing zeros, so 1.0 is written as "1" and 3.2 as "3.2"; its six significant digits
// keep the text well within the buffer.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// `name` is the number by which the rule's element refers to this symbol, so both must be given
// the same one.
std::string symbolXml(const StyleRule& rule, std::size_t name) {
    std::string xml = "<symbol name=\"" + std::to_string(name) + "\" type=\"" +
                      (rule.kind == SymbolKind::Marker ? "marker" : "line") +
                      "\" alpha=\"1\" clip_to_extent=\"1\" force_rhr=\"0\">";
    if (rule.kind == SymbolKind::Marker) {
        xml += "<layer class=\"SimpleMarker\" enabled=\"1\" pass=\"0\" locked=\"0\"><Option type=\"Map\">" +
               option("name", "circle") + option("color", rule.colour) + option("outline_color", "17,24,39,255") +
               option("outline_width", "0.3") + option("outline_width_unit", "MM") + option("size", number(rule.size)) +
               option("size_unit", "MM") + "</Option></layer>";
    } else {
        xml += "<layer class=\"SimpleLine\" enabled=\"1\" pass=\"0\" locked=\"0\"><Option type=\"Map\">" +
               option("line_color", rule.colour) + option("line_width", number(rule.size)) +
               option("line_width_unit", "MM") + option("line_style", rule.dashed ? "dash" : "solid") +
               option("capstyle", "round") + option("joinstyle", "round") + "</Option></layer>";
    }
    return xml + "</symbol>";
}

}  // namespace

// `count` advances only for rules the layer has, so the numbers run from 0 without gaps. For
// `Route` the "route" rule gets 0 and "other lines" gets 1, although they stand far apart in the
// table. Keys need to be unique only within one style.
std::string layerStyleQml(StyledLayer layer) {
    std::string rules;
    std::string symbols;
    std::size_t count = 0;
    for (const StyleRule& rule : styleRules()) {
        if (!has(rule, layer)) continue;
        rules += "<rule key=\"{rule-" + std::to_string(count) + "}\" symbol=\"" + std::to_string(count) +
                 "\" label=\"" + attribute(rule.label) + "\" filter=\"" + attribute(rule.filter) + "\"/>\n";
        symbols += symbolXml(rule, count) + "\n";
        ++count;
    }
    return "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
           "<qgis version=\"3.22.16\" styleCategories=\"Symbology\">\n"
           "<renderer-v2 type=\"RuleRenderer\" symbollevels=\"0\" enableorderby=\"0\" forceraster=\"0\">\n"
           "<rules key=\"{rules}\">\n" +
           rules + "</rules>\n<symbols>\n" + symbols + "</symbols>\n</renderer-v2>\n</qgis>\n";
}

void writeGeoPackageStyles(GDALDataset& dataset, const std::vector<StyledTable>& tables) {
    const auto fail = [](const std::string& what) {
        // Copied before the message is put together, since GDAL owns the text and a later error
        // replaces it.
        const std::string reason = CPLGetLastErrorMsg();
        throw std::runtime_error(what + (reason.empty() ? std::string() : ": " + reason));
    };
    // The columns QGIS makes when it saves a style into a GeoPackage, and reads when it opens a
    // table: the default style of a table is the one with useAsDefault set.
    char** options = nullptr;
    // The call may move the list as it grows, so its result has to be assigned back.
    options = CSLSetNameValue(options, "FID", "id");
    // `wkbNone` makes a plain attribute table without a geometry column, so it needs no spatial
    // reference either.
    OGRLayer* styles = dataset.CreateLayer("layer_styles", nullptr, wkbNone, options);
    // The caller owns the option list; freeing it before the check keeps it from leaking when
    // `fail` throws.
    CSLDestroy(options);
    if (styles == nullptr) fail("cannot create the table layer_styles");
    // `field` can be a local because the layer keeps its own copy of the definition.
    const auto addField = [&](const char* name, OGRFieldType type, OGRFieldSubType subType = OFSTNone) {
        OGRFieldDefn field(name, type);
        field.SetSubType(subType);
        if (styles->CreateField(&field) != OGRERR_NONE) fail(std::string("cannot create field ") + name);
    };
    for (const char* name : {"f_table_catalog", "f_table_schema", "f_table_name", "f_geometry_column", "styleName",
                             "styleQML", "styleSLD"}) {
        addField(name, OFTString);
    }
    // The Boolean subtype has the GeoPackage driver declare the column as a boolean, while the
    // value is still set as an integer.
    addField("useAsDefault", OFTInteger, OFSTBoolean);
    for (const char* name : {"description", "owner", "ui"}) addField(name, OFTString);
    addField("update_time", OFTDateTime);
    for (const StyledTable& table : tables) {
        // The feature takes its fields from the layer's definition and sets them by name, so every
        // column must exist before the first row is made. `update_time` is left unset.
        OGRFeature style(styles->GetLayerDefn());
        style.SetField("f_table_catalog", "");
        style.SetField("f_table_schema", "");
        style.SetField("f_table_name", table.table.c_str());
        // The same name is written for every table, so each entry of `tables` has to call its
        // geometry column "geom" for QGIS to match the style to it.
        style.SetField("f_geometry_column", "geom");
        style.SetField("styleName", kStyleName);
        style.SetField("styleQML", layerStyleQml(table.layer).c_str());
        style.SetField("styleSLD", "");
        style.SetField("useAsDefault", 1);
        style.SetField("description", "firepoint-plan's style of its route file");
        style.SetField("owner", "");
        style.SetField("ui", "");
        if (styles->CreateFeature(&style) != OGRERR_NONE) fail("cannot write the style of " + table.table);
    }
}

}  // namespace firepoint::tools
