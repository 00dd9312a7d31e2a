/*
 * Prints GDAL's messages on one thread in the program's own form and keeps the planner's failure
 * lines, which arrive as debug messages. A GdalMessages object pushes handle() on GDAL's handler
 * stack with itself as user data, and handle() finds the object again from there.
 * GdalMessageSubject objects, linked through outer_, hold the thread's current file name, which
 * handle() puts before warnings and errors.
 */
#include "messages/GdalMessages.h"

#include <cpl_conv.h>
#include <cpl_string.h>

#include <cstring>
#include <string>
#include <utility>

#include "common/PrintableText.h"
#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {
namespace {

thread_local const GdalMessageSubject* currentSubject = nullptr;
thread_local const std::string* currentFile = nullptr;

}  // namespace

GdalMessageSubject::GdalMessageSubject(std::string file) : file_(std::move(file)), outer_(currentSubject) {
    currentSubject = this;
    currentFile = &file_;
}

GdalMessageSubject::~GdalMessageSubject() {
    // Subjects must end in the reverse order of their creation: each destructor puts back the
    // subject it found, so another order would leave these pointers on a destroyed object.
    currentSubject = outer_;
    currentFile = outer_ != nullptr ? &outer_->file_ : nullptr;
}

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

void CPL_STDCALL GdalMessages::handle(CPLErr type, CPLErrorNum number, const char* message) {
    auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
    if (self == nullptr || message == nullptr) return;
    const char* label = nullptr;
    switch (type) {
        case CE_Debug:
            // A failure line is kept whatever plannerLines_ says; under KeepOnly the label stays
            // null, so nothing is printed.
            if (isPlannerFailure(message)) {
                self->plannerFailures_.emplace_back(message);
                if (self->plannerLines_ == PlannerLines::Echo) label = "planner";
            } else if (CPLTestBool(CPLGetConfigOption("CPL_DEBUG", "NO"))) {
                label = "GDAL debug";
            }
            break;
        case CE_Warning: label = number == kOwnGdalMessage ? "warning" : "GDAL warning"; break;
        case CE_Failure:
        case CE_Fatal: label = number == kOwnGdalMessage ? "error" : "GDAL error"; break;
        case CE_None: break;
    }
    if (label == nullptr) return;
    if (currentFile != nullptr && type != CE_Debug) {
        std::fprintf(self->stream_, "firepoint-plan: %s: %s: %s\n", printableText(*currentFile).c_str(), label,
                     message);
    } else {
        std::fprintf(self->stream_, "firepoint-plan: %s: %s\n", label, message);
    }
}

}  // namespace firepoint::tools
