/*
 * Walks the XML of a VRT before GDAL opens it and returns the first reason to refuse it, or an
 * empty string. Elements are judged one by one; a source that is itself a VRT, inline or in a
 * file, sends the walk back to its start one level deeper. Reasons are predicates without a
 * subject, so each outer level can put its own words in front: "names the VRT "b.vrt", which has a
 * raw band (band 1), ...".
 */
#include "inputs/VrtSources.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_port.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <memory>
#include <set>

#include "common/PrintableText.h"
#include "inputs/UntrustedInput.h"

namespace firepoint::tools {
namespace {

// A VRT is a few kilobytes of XML; one of more is no mosaic a planner was given.
constexpr GIntBig kMaxVrtBytes = 16 * 1024 * 1024;
// VRTs naming VRTs: a real mosaic nests two or three deep.
constexpr int kMaxDepth = 8;

struct XmlTreeDestroyer {
    void operator()(CPLXMLNode* node) const { CPLDestroyXMLNode(node); }
};

std::string quoted(const std::string& text) {
    return "\"" + printableText(text) + "\"";
}

// One walk answers for one outermost VRT, since the set of VRTs already read is kept across all
// its levels.
class VrtWalk {
public:
    std::string check(const std::string& path, int depth) {
        // The outermost VRT has depth 0, so eight levels below it are read and a ninth is refused.
        if (depth > kMaxDepth) return "names VRTs nested more than " + std::to_string(kMaxDepth) + " deep";
        std::unique_ptr<CPLXMLNode, XmlTreeDestroyer> tree;
        std::string base;
        const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
        if (STARTS_WITH_CI(path.c_str(), "<VRTDataset")) {
            tree.reset(CPLParseXMLString(path.c_str()));
        } else {
            GByte* bytes = nullptr;
            if (!VSIIngestFile(nullptr, path.c_str(), &bytes, nullptr, kMaxVrtBytes)) {
                return "is a VRT that cannot be read whole (unreadable, or more than " +
                       std::to_string(kMaxVrtBytes / (1024 * 1024)) + " MiB)";
            }
            // The ingested buffer ends in a zero byte, so it can be parsed as a string; the tree
            // keeps its own copy, and the buffer can go at once.
            tree.reset(CPLParseXMLString(reinterpret_cast<const char*>(bytes)));
            VSIFree(bytes);
            // Relative sources are resolved against this folder. Inline XML has none: its base
            // stays empty and its source names are taken as written.
            base = CPLGetPath(path.c_str());
        }
        // Not XML: GDAL's own reason is the better message.
        if (!tree) return std::string();
        // The "=" makes the search start at the top-level nodes themselves, past an XML
        // declaration, rather than among their children.
        const CPLXMLNode* dataset = CPLGetXMLNode(tree.get(), "=VRTDataset");
        if (dataset == nullptr) return std::string();
        return checkNode(dataset, base, depth);
    }

private:
    // Goes depth first through `node`, its later siblings and everything below them. An element is
    // judged before its children, and the first refusal ends the walk.
    std::string checkNode(const CPLXMLNode* node, const std::string& base, int depth) {
        for (const CPLXMLNode* child = node; child != nullptr; child = child->psNext) {
            if (child->eType != CXT_Element) continue;
            std::string refusal = checkElement(child, base, depth);
            if (refusal.empty()) refusal = checkNode(child->psChild, base, depth);
            if (!refusal.empty()) return refusal;
        }
        return std::string();
    }

    std::string checkElement(const CPLXMLNode* element, const std::string& base, int depth) {
        const char* name = element->pszValue;
        const std::string subClass = CPLGetXMLValue(element, "subClass", "");
        if (EQUAL(name, "VRTDataset")) {
            if (subClass.empty() || subClass == "VRTWarpedDataset") return std::string();
            return "is a " + quoted(subClass) + ", which a planner does not read";
        }
        if (EQUAL(name, "VRTRasterBand")) {
            const std::string band = " (band " + std::string(CPLGetXMLValue(element, "band", "?")) + ")";
            // These comparisons respect case, unlike the element names: a subclass in another
            // spelling falls through to the last refusal instead of passing.
            if (subClass.empty() || subClass == "VRTSourcedRasterBand" || subClass == "VRTWarpedRasterBand") {
                return std::string();
            }
            if (subClass == "VRTRawRasterBand") {
                return "has a raw band" + band +
                       ", which reads any file at any offset it names, and zeros past its end";
            }
            if (subClass == "VRTDerivedRasterBand") return "has a band computed by a pixel function" + band;
            return "has a band of the kind " + quoted(subClass) + band + ", which a planner does not read";
        }
        // Refused wherever they stand, whatever subclass their band declares.
        if (EQUAL(name, "PixelFunctionType") || EQUAL(name, "PixelFunctionCode") ||
            EQUAL(name, "PixelFunctionLanguage")) {
            return "computes cells with a pixel function";
        }
        if (EQUAL(name, "SourceFilename") || EQUAL(name, "SourceDataset")) {
            const bool relative = CPLTestBool(CPLGetXMLValue(element, "relativeToVRT", "0"));
            return checkSource(CPLGetXMLValue(element, nullptr, ""), relative, base, depth);
        }
        return std::string();
    }

    std::string checkSource(const std::string& source, bool relative, const std::string& base, int depth) {
        if (STARTS_WITH_CI(source.c_str(), "<VRTDataset")) {
            const std::string inner = check(source, depth + 1);
            return inner.empty() ? inner : "has an inline source VRT that " + inner;
        }
        if (isNetworkPath(source)) {
            return "names the network source " + quoted(source) +
                   ": a planner connects to no server on a file's say-so";
        }
        if (STARTS_WITH_CI(source.c_str(), "MEM:::")) {
            return "names the raster in memory " + quoted(source) + ", not a file";
        }
        // The joined name is copied at once, because GDAL returns it in a buffer that later calls
        // reuse.
        const std::string path =
            relative && !base.empty() ? std::string(CPLProjectRelativeFilename(base.c_str(), source.c_str())) : source;
        // Checked again after joining, because a harmless-looking name inherits its folder:
        // "b.tif" in "/vsis3/bucket/a.vrt" becomes "/vsis3/bucket/b.tif".
        if (isNetworkPath(path)) {
            return "names the source " + quoted(source) + ", which lies on the network (" + quoted(path) +
                   "): a planner connects to no server on a file's say-so";
        }
        // The stat comes before any driver sees the name, so a connection string ends here. It
        // goes through GDAL's file systems, so members of archives are found too.
        VSIStatBufL status;
        if (VSIStatL(path.c_str(), &status) != 0) {
            return "names the source " + quoted(source) + ", which is no file (missing, or a connection string)";
        }
        if (!VSI_ISREG(status.st_mode)) return "names the source " + quoted(source) + ", which is not a regular file";
        GDALDriverH driver = nullptr;
        {
            const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
            driver = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_RASTER, plannerDrivers(InputKind::Raster), nullptr);
        }
        if (driver == nullptr) {
            return "names the source " + quoted(source) + ", which is not a raster in a format a planner reads";
        }
        // A VRT is entered into the set before it is read, so VRTs naming each other end the
        // recursion, and one named by many bands is read once. Skipping it hides no refusal, since
        // a refusal would already have ended the walk.
        if (!EQUAL(GDALGetDriverShortName(driver), "VRT") || !visited_.insert(path).second) return std::string();
        const std::string inner = check(path, depth + 1);
        return inner.empty() ? inner : "names the VRT " + quoted(source) + ", which " + inner;
    }

    std::set<std::string> visited_;
};

}  // namespace

std::string refusedVrtContent(const std::string& path) {
    VrtWalk walk;
    return walk.check(path, 0);
}

}  // namespace firepoint::tools
