#include "export/KmlSchemas.h"

#include <cpl_string.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace firepoint::tools {
namespace {

// A line shorter than the start does not match, nor does one with spaces before the tag.
bool startsWith(const std::string& line, const char* start) {
    return line.compare(0, std::strlen(start), start) == 0;
}

// A schema's field line with "int" for its type when the field is one of `integerFields`.
std::string declared(const std::string& line, const std::set<std::string>& integerFields) {
    for (const std::string& field : integerFields) {
        // The file holds names as XML text, so the name is escaped before the search: one with an
        // ampersand would not be found otherwise.
        char* escaped = CPLEscapeString(field.c_str(), -1, CPLES_XML);
        const std::string asString = "<SimpleField name=\"" + std::string(escaped) + "\" type=\"string\">";
        CPLFree(escaped);
        const std::size_t at = line.find(asString);
        if (at != std::string::npos) {
            std::string fixed = line;
            // The match ends with the type, its quote and the closing bracket, 8 characters in
            // all, so the type begins 8 before the end of the match. Its 6 letters give way to
            // "int"; the rest of the line stays.
            fixed.replace(at + asString.size() - std::strlen("string\">"), std::strlen("string"), "int");
            return fixed;
        }
    }
    return line;
}

// The styles every placemark shares, by what it is (KML colours are aabbggrr): the preview's
// colours, so that the map and the preview read alike. Defined once, each placemark naming its
// own with a styleUrl, instead of a style repeated in every placemark.
constexpr const char* kSharedStyles[] = {
    "<Style id=\"actpoint\"><IconStyle><color>ff6e760f</color><scale>1.1</scale></IconStyle>"
    "<LabelStyle><scale>0.8</scale></LabelStyle></Style>",
    "<Style id=\"waypoint\"><IconStyle><color>ffffffff</color><scale>0.8</scale></IconStyle>"
    "<LabelStyle><scale>0.7</scale></LabelStyle></Style>",
    "<Style id=\"route\"><LineStyle><color>ff0c41c2</color><width>3</width></LineStyle>"
    "<PolyStyle><fill>0</fill></PolyStyle></Style>",
    "<Style id=\"flight\"><LineStyle><color>ff80726b</color><width>2</width></LineStyle>"
    "<PolyStyle><fill>0</fill></PolyStyle></Style>",
};

// The shared style of a placemark of the folder `layer`, whose lines are `placemark`.
const char* styleOf(const std::string& layer, const std::vector<std::string>& placemark) {
    for (const std::string& line : placemark) {
        if (line.find("<SimpleData name=\"kind\">Actpoint</SimpleData>") != std::string::npos) return "actpoint";
        if (line.find("<SimpleData name=\"kind\">Flight</SimpleData>") != std::string::npos) return "flight";
        // A sortie's whole flight is its order 0.
        if (line.find("<SimpleData name=\"order\">0</SimpleData>") != std::string::npos) return "flight";
    }
    if (layer == "waypoints") return "waypoint";
    return layer == "flight" ? "flight" : "route";
}

// `placemark` as written with its shared style named where KML wants a styleUrl (after the name
// and description, before the data and the geometry) and the driver's own inline style left out.
void writePlacemark(std::ostream& out, const std::string& layer, const std::vector<std::string>& placemark) {
    bool styled = false;
    for (std::size_t i = 0; i < placemark.size(); ++i) {
        const std::string& line = placemark[i];
        if (startsWith(line, "\t<Style>")) continue;
        const bool heading = i == 0 || startsWith(line, "\t<name>") || startsWith(line, "\t<description>");
        if (!styled && !heading) {
            out << "\t<styleUrl>#" << styleOf(layer, placemark) << "</styleUrl>\n";
            styled = true;
        }
        out << line << '\n';
    }
}

}  // namespace

void putKmlSchemasFirst(const std::string& path, const std::set<std::string>& integerFields,
                        const std::string& shownPath) {
    const auto fail = [&](const char* what) {
        throw std::runtime_error(std::string("cannot ") + what + " " + shownPath + ": " + std::strerror(errno));
    };
    // Every schema, in the order written; GDAL writes each of their elements on a line of its own.
    std::vector<std::string> schemas;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) fail("read");
        bool inSchema = false;
        for (std::string line; std::getline(in, line);) {
            if (startsWith(line, "<Schema ")) inSchema = true;
            if (inSchema) schemas.push_back(declared(line, integerFields));
            if (inSchema && startsWith(line, "</Schema>")) inSchema = false;
        }
        if (in.bad()) fail("read");
    }

    // A short name of its own beside the file: the file's name may be as long as names go.
    const std::size_t slash = path.rfind('/');
    std::string rewritten = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".kmlXXXXXX";
    const int descriptor = mkstemp(rewritten.data());
    if (descriptor < 0) fail("write");
    // The rewritten file takes the place of the driver's, with its permissions.
    struct stat written {};
    if (stat(path.c_str(), &written) != 0 || fchmod(descriptor, written.st_mode & 07777) != 0) {
        close(descriptor);
        std::remove(rewritten.c_str());
        fail("write");
    }
    close(descriptor);
    {
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(rewritten, std::ios::binary | std::ios::trunc);
        if (!in) fail("read");
        if (!out) fail("write");
        bool inSchema = false;
        bool placed = false;
        std::string layer;
        std::vector<std::string> placemark;
        for (std::string line; std::getline(in, line);) {
            if (startsWith(line, "<Schema ")) inSchema = true;
            if (inSchema) {
                if (startsWith(line, "</Schema>")) inSchema = false;
                continue;
            }
            if (startsWith(line, "<Folder><name>")) {
                const std::size_t start = std::strlen("<Folder><name>");
                layer = line.substr(start, line.find("</name>", start) - start);
            }
            // A placemark waits for its end, where its kind is known.
            if (startsWith(line, "  <Placemark>") || !placemark.empty()) {
                placemark.push_back(line);
                if (startsWith(line, "  </Placemark>")) {
                    writePlacemark(out, layer, placemark);
                    placemark.clear();
                }
                continue;
            }
            out << line << '\n';
            if (!placed && startsWith(line, "<Document")) {
                // KML 2.2 wants a document's own styles before its schemas.
                for (const char* style : kSharedStyles) out << style << '\n';
                for (const std::string& schema : schemas) out << schema << '\n';
                placed = true;
            }
        }
        if (in.bad()) fail("read");
        out.close();
        if (!placed && !schemas.empty()) {
            std::remove(rewritten.c_str());
            throw std::runtime_error("cannot put the schemas of " + shownPath + " first: it has no <Document>");
        }
        if (!out) {
            std::remove(rewritten.c_str());
            fail("write");
        }
    }
    if (std::rename(rewritten.c_str(), path.c_str()) != 0) {
        std::remove(rewritten.c_str());
        fail("write");
    }
}

}  // namespace firepoint::tools
