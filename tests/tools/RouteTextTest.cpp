// Routes turned into text on several renderers and joined must be the file one writer writes.
#include <cpl_vsi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RouteExport.h"

namespace firepoint::tools {
namespace {

using vek::qor::qnt::Property;

// The same number must give the same route, because the test builds each one twice, for the writer
// and for the renderers. Optional fields follow different cycles, so set and unset values mix:
// point 1 has a photoType but no motionType or orbitRadius, and point 4 has an orbitRadius but no
// clearance.
PlannedRoute makeRoute(int number) {
    PlannedRoute route;
    route.mission = "fire " + std::to_string(number);
    route.measuredAgainstTerrain = true;
    for (int i = 0; i < 11; ++i) {
        RoutePoint point;
        point.index = i;
        // Quotes and a comma in the name need escaping in GeoJSON or quoting in CSV.
        point.name = i == 0 ? "preCor" : "point \"" + std::to_string(i) + "\", with a comma";
        point.kind = i % 2 ? "Actpoint" : "Waypoint";
        point.place = {-120.6 + 0.001 * number + 0.0001 * i, 38.7 + 0.0002 * i, 700.0 + number};
        if (i % 3 == 0) point.motionType = 128;
        if (i % 2 == 0) point.orbitRadius = 30.5;
        if (i == 10) point.orbitTime = 1200;
        if (i % 2) point.photoType = "VL;IR";
        if (i != 4) point.clearance = 150.0 - i;
        route.points.push_back(point);
    }
    return route;
}

// Copies the bytes, since FALSE leaves the buffer owned by the memory file, which the test deletes
// at its end. A missing file gives an empty string.
std::string memoryText(const std::string& path) {
    vsi_l_offset length = 0;
    const GByte* data = VSIGetMemFileBuffer(path.c_str(), &length, FALSE);
    return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), length);
}

TEST(RouteText, JoinedTextsAreTheFileOneWriterWrites) {
    const std::vector<ExtraField> fields = {{"fireId", Property::Kind::Integer64},
                                            {"acq_date", Property::Kind::String},
                                            {"frp", Property::Kind::Real}};
    struct Case {
        RouteFormat format;
        const char* path;
        int routes;  // enough for the renderers to start new memory files on the way
    };
    const Case cases[] = {{RouteFormat::GeoJson, "/vsimem/route-text-test/one.geojson", 800},
                          {RouteFormat::Csv, "/vsimem/route-text-test/one.csv", 2400},
                          {RouteFormat::GeoJson, "/vsimem/route-text-test/none.geojson", 0},
                          {RouteFormat::Csv, "/vsimem/route-text-test/none.csv", 0}};
    VSIMkdir("/vsimem/route-text-test", 0700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::vector<Property>> values;
        RouteWriter writer(c.format, c.path, true, fields);
        for (int i = 0; i < c.routes; ++i) {
            // Every fifth route has a null frp: routes 0 and 5 have none, route 1 has 0.25. The
            // values are kept for the renderers' pass below.
            values.push_back({Property(static_cast<GIntBig>(i + 1)), Property("2026-08-01"),
                              i % 5 ? Property(0.25 * i) : Property()});
            writer.add(makeRoute(i), values.back());
        }
        writer.finish();

        // Two threads' worth of renderers, taking routes in turn.
        RouteTextRenderer first(c.format, true, fields);
        RouteTextRenderer second(c.format, true, fields);
        const RouteTextFrame frame = routeTextFrame(c.format, true, fields);
        std::string joined = frame.header;
        for (int i = 0; i < c.routes; ++i) {
            // Separators stand only between routes: three routes give header, r0, separator, r1,
            // separator, r2, footer, and no routes give header and footer alone.
            if (i > 0) joined += frame.separator;
            joined += (i % 2 ? second : first).render(makeRoute(i), values[static_cast<std::size_t>(i)]);
        }
        joined += frame.footer;
        const std::string written = memoryText(c.path);
        // Two empty strings would compare equal, so a file that could not be read back has to fail
        // here.
        EXPECT_GT(written.size(), 10u);
        EXPECT_TRUE(joined == written) << "joined " << joined.size() << " bytes, written " << written.size();
    }
    VSIRmdirRecursive("/vsimem/route-text-test");
    // GeoPackage is not a format whose texts can be joined, so construction itself must throw.
    EXPECT_THROW(RouteTextRenderer(RouteFormat::GeoPackage, false, {}), std::runtime_error);
}

}  // namespace
}  // namespace firepoint::tools
