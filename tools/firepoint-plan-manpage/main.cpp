// firepoint-plan-manpage: writes the manual page of firepoint-plan from its option table, so
// that the page and --help cannot tell different stories. Run by the build, not installed.
#include <cstdio>
#include <string>

#include "manual/ManualPage.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s PAGE VERSION DATE MODULE EXAMPLES DOCUMENTATION\n", argv[0]);
        return 2;
    }
    return firepoint::tools::writeManualPageFile(argv[1], {argv[2], argv[3], argv[4], argv[5], argv[6]});
}
