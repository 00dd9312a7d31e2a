/*
 * Sorts GDAL messages by severity into the instance passed as handler user data: warnings pile up
 * in order, while a later failure never replaces the first.
 */
#include "messages/GdalCapture.h"

#include <utility>

namespace firepoint::tools {

GdalCapture::GdalCapture() {
    CPLPushErrorHandlerEx(&GdalCapture::handle, this);
}

GdalCapture::~GdalCapture() {
    CPLPopErrorHandler();
}

std::vector<std::string> GdalCapture::takeWarnings() noexcept {
    // The exchange leaves an empty list, so the next call returns just what came since.
    return std::exchange(warnings_, {});
}

void CPL_STDCALL GdalCapture::handle(CPLErr type, CPLErrorNum /*number*/, const char* message) {
    auto* self = static_cast<GdalCapture*>(CPLGetErrorHandlerUserData());
    if (self == nullptr || message == nullptr) return;
    if (type == CE_Warning) {
        self->warnings_.emplace_back(message);
    } else if ((type == CE_Failure || type == CE_Fatal) && self->failure_.empty()) {
        self->failure_ = message;
    }
}

}  // namespace firepoint::tools
