// firepoint-plan: plans fire-point routes the way the mission-planning host does (load the
// module, register, call the driver's entry, read the plan's route), then prints, exports and
// draws them.
#include <string>
#include <vector>

#include "cli/CommandLine.h"

int main(int argc, char** argv) {
    return firepoint::tools::runCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
