#pragma once

#include <cpl_string.h>

#include <functional>

#include "vek/qor/Export.h"

namespace vek::qor::msn {

class Planner;
class Plan;
class Target;

/// The record of one planner plug-in in the host's registry.
class VEK_MSN_API PlannerDriver {
public:
    using ReplanFunction = void (*)(Planner&, Plan&, Target&, bool,
                                    std::function<int(double, const char*, void*)>);

    /// The function the host calls to plan a plan with this driver; null until set.
    ReplanFunction pfnReplan;

    VEK_IN_PLACE PlannerDriver(const CPLString& name, const CPLString& description)
            : pfnReplan(nullptr), name_(name), description_(description) {}

    VEK_IN_PLACE PlannerDriver(const PlannerDriver& other)
            : pfnReplan(other.pfnReplan), name_(other.name_), description_(other.description_) {}

    VEK_IN_PLACE PlannerDriver& operator=(const PlannerDriver& other) {
        pfnReplan = other.pfnReplan;
        if (&name_ != &other.name_) name_ = other.name_;
        if (&description_ != &other.description_) description_ = other.description_;
        return *this;
    }

    VEK_IN_PLACE ~PlannerDriver() {}

    /// Drivers are the same when their names match without regard to ASCII letter case.
    VEK_IN_PLACE bool operator==(const PlannerDriver& other) const {
        if (name_.size() != other.name_.size()) return false;
        for (std::size_t i = 0; i < name_.size(); ++i) {
            if (foldAscii(name_[i]) != foldAscii(other.name_[i])) return false;
        }
        return true;
    }

    VEK_IN_PLACE CPLString& name() { return name_; }
    VEK_IN_PLACE CPLString name() const { return name_; }
    VEK_IN_PLACE CPLString& description() { return description_; }
    VEK_IN_PLACE CPLString description() const { return description_; }

    /// A driver's handle is its address.
    VEK_IN_PLACE static PlannerDriver* FromHandle(void* handle) {
        return static_cast<PlannerDriver*>(handle);
    }
    VEK_IN_PLACE static void* ToHandle(PlannerDriver* driver) { return driver; }

private:
    VEK_IN_PLACE static unsigned char foldAscii(char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
    }

    CPLString name_;
    CPLString description_;
};

}  // namespace vek::qor::msn
