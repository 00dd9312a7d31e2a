#pragma once

// Checks of figures as the outputs report them (ReportedNumbers.h): a clearance rounded down to
// the centimetre, a length or a terrain height to the centimetre, a time to the second, each
// against the exact figure an independent tool gives, within `agreement` of that tool.

#include <gtest/gtest.h>

#include <cmath>

namespace firepoint::tools::testing {

inline bool wholeCentimetres(double metres) {
    const double centimetres = metres * 100.0;
    return std::fabs(centimetres - std::round(centimetres)) < 1e-6;
}

/// `reported` is `exact` rounded down to the centimetre: never more than a tenth of a millimetre
/// (a float raster's rounding) over it, less than a centimetre under it.
inline void expectReportedClearance(double reported, double exact, double agreement) {
    EXPECT_TRUE(wholeCentimetres(reported)) << reported;
    EXPECT_LE(reported, exact + 1e-4 + agreement) << "reported above the exact " << exact;
    EXPECT_GT(reported, exact - 0.01 - agreement) << "more than a centimetre under the exact " << exact;
}

/// `reported` is `exact` to the centimetre.
inline void expectReportedMetres(double reported, double exact, double agreement) {
    EXPECT_TRUE(wholeCentimetres(reported)) << reported;
    EXPECT_NEAR(reported, exact, 0.005 + 1e-9 + agreement);
}

}  // namespace firepoint::tools::testing
