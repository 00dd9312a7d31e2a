/*
 * Routes GDAL messages through a handler that picks a label by severity and prints just those that
 * got one. The instance reaches the static handler as user data, and the destructor pops the
 * handler, so instances on one thread have to end in reverse order of their creation.
 */
#include "messages/GdalMessages.h"

#include <cpl_conv.h>
#include <cpl_string.h>

#include <cstring>

#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {

GdalMessages::GdalMessages(std::FILE* stream, PlannerLines plannerLines)
        : stream_(stream), plannerLines_(plannerLines) {
    CPLPushErrorHandlerEx(&GdalMessages::handle, this);
}

GdalMessages::~GdalMessages() {
    CPLPopErrorHandler();
}

bool GdalMessages::isPlannerFailure(const char* message) {
    return message != nullptr && (std::strstr(message, vek::qor::msn::kFailureMarker) != nullptr ||
                                  std::strstr(message, vek::qor::msn::kFatalMarker) != nullptr);
}

void CPL_STDCALL GdalMessages::handle(CPLErr type, CPLErrorNum /*number*/, const char* message) {
    auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
    if (self == nullptr || message == nullptr) return;
    const char* label = nullptr;
    switch (type) {
        case CE_Debug:
            // Tested before CPL_DEBUG, so a planner failure is kept whatever that option says, and
            // under KeepOnly it stays unlabelled and therefore unprinted.
            if (isPlannerFailure(message)) {
                self->plannerFailures_.emplace_back(message);
                if (self->plannerLines_ == PlannerLines::Echo) label = "planner";
            } else if (CPLTestBool(CPLGetConfigOption("CPL_DEBUG", "NO"))) {
                label = "GDAL debug";
            }
            break;
        case CE_Warning: label = "GDAL warning"; break;
        case CE_Failure:
        case CE_Fatal: label = "GDAL error"; break;
        case CE_None: break;
    }
    if (label != nullptr) std::fprintf(self->stream_, "firepoint-plan: %s: %s\n", label, message);
}

}  // namespace firepoint::tools
