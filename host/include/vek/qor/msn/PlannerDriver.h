#pragma once

#include <cpl_string.h>

#include <functional>

namespace vek::qor::msn {

class Planner;
class Plan;
class Target;

/// The record of one planner plug-in in the host's registry.
class PlannerDriver {
public:
    using ReplanFunction = void (*)(Planner&, Plan&, Target&, bool,
                                    std::function<int(double, const char*, void*)>);

    /// The function the host calls to plan a plan with this driver; null until set.
    ReplanFunction pfnReplan;

    PlannerDriver(const CPLString& name, const CPLString& description)
        : pfnReplan(nullptr), name_(name), description_(description) {}

    PlannerDriver(const PlannerDriver& other)
        : pfnReplan(other.pfnReplan), name_(other.name_), description_(other.description_) {}

    PlannerDriver& operator=(const PlannerDriver& other) {
        pfnReplan = other.pfnReplan;
        if (&name_ != &other.name_) name_ = other.name_;
        if (&description_ != &other.description_) description_ = other.description_;
        return *this;
    }

    ~PlannerDriver() {}

    /// Drivers are the same when their names match without regard to ASCII letter case.
    bool operator==(const PlannerDriver& other) const {
        if (name_.size() != other.name_.size()) return false;
        for (std::size_t i = 0; i < name_.size(); ++i) {
            if (foldAscii(name_[i]) != foldAscii(other.name_[i])) return false;
        }
        return true;
    }

    CPLString& name() { return name_; }
    CPLString name() const { return name_; }
    CPLString& description() { return description_; }
    CPLString description() const { return description_; }

    /// A driver's handle is its address.
    static PlannerDriver* FromHandle(void* handle) { return static_cast<PlannerDriver*>(handle); }
    static void* ToHandle(PlannerDriver* driver) { return driver; }

private:
    static unsigned char foldAscii(char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
    }

    CPLString name_;
    CPLString description_;
};

}  // namespace vek::qor::msn
