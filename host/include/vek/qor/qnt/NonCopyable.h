#pragma once

namespace vek::qor::qnt {

/// Base of types that exist once and are never copied.
class NonCopyable {
public:
    NonCopyable() {}
    ~NonCopyable() {}

    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

}  // namespace vek::qor::qnt
