#pragma once

#include "vek/qor/Export.h"

namespace vek::qor::qnt {

/// Base of types that exist once and are never copied.
class VEK_QNT_API NonCopyable {
public:
    VEK_IN_PLACE NonCopyable() {}
    VEK_IN_PLACE ~NonCopyable() {}

    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

}  // namespace vek::qor::qnt
