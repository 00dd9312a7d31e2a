#include "export/XmlFieldNames.h"

#include <algorithm>
#include <set>

#include "common/CaseFolding.h"
#include "common/PrintableText.h"

namespace firepoint::tools {
namespace {

std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isXmlNameCharacter(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

// GDAL's GPX writer reads a '_' in a name as a namespace's end when the value is XML itself
// ("_b" with "<i>x</i>" is written <:b>), so a name made here holds none: '-' stands in.
std::string xmlElementName(const std::string& name) {
    std::string fitted;
    for (const char c : name) {
        if (isXmlNameCharacter(c)) {
            fitted += c;
        } else if (!fitted.empty() && fitted.back() != '-') {
            fitted += '-';
        }
    }
    while (!fitted.empty() && fitted.back() == '-') fitted.pop_back();
    // Names from "xml" on, in any case, are reserved to XML itself.
    if (fitted.empty() || !(isAsciiLetter(fitted[0]) || fitted[0] == '_') ||
        equalsIgnoringAsciiCase(fitted.substr(0, 3), "xml")) {
        fitted.insert(0, "f-");
    }
    return fitted;
}

std::string xmlAttributeText(const std::string& name) {
    std::string fitted = name;
    for (char& c : fitted) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || byte < 0x20 || byte == 0x7f) c = '_';
    }
    return fitted.empty() ? "_" : fitted;
}

}  // namespace

FittedFields fitFieldNames(RouteFormat format, const std::vector<ExtraField>& fields) {
    FittedFields result;
    result.fields = fields;
    const RouteFormatTraits& traits = traitsOf(format);
    if (traits.xmlNaming == XmlNaming::None) return result;
    const bool elements = traits.xmlNaming == XmlNaming::ElementNames;
    const std::string formatName = traits.driver;
    const std::string why = elements ? "a " + formatName + " attribute is an XML element, named by an XML name"
                                     : "a " + formatName + " attribute's name is XML text";
    std::vector<std::string> taken;
    for (const ExtraField& field : fields) taken.push_back(lowered(field.name));
    for (ExtraField& field : result.fields) {
        const std::string fitted = elements ? xmlElementName(field.name) : xmlAttributeText(field.name);
        if (fitted == field.name) continue;
        std::string unique = fitted;
        for (int suffix = 2; std::find(taken.begin(), taken.end(), lowered(unique)) != taken.end(); ++suffix) {
            unique = fitted + (elements ? "-" : "_") + std::to_string(suffix);
        }
        taken.push_back(lowered(unique));
        result.renames.push_back("column \"" + printableText(field.name) + "\" is written to " + formatName + " as \"" +
                                 unique + "\" (" + why + ")");
        field.name = unique;
    }
    return result;
}

}  // namespace firepoint::tools
