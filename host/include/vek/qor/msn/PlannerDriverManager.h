#pragma once

#include <cpl_string.h>

#include <cstddef>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "vek/qor/Export.h"
#include "vek/qor/msn/PlannerDriver.h"
#include "vek/qor/qnt/NonCopyable.h"

namespace vek::qor::msn {

/// The process's registry of planner drivers. It owns the records registered with it and may
/// be queried from several threads at once. Names are matched without regard to ASCII letter
/// case, as drivers compare.
class VEK_MSN_API PlannerDriverManager : public qnt::NonCopyable {
public:
    static PlannerDriverManager& getInstance();

    /// The driver registered under `name`, or null.
    PlannerDriver* getDriverByName(const CPLString& name);

    /// Takes over `driver`. Throws `std::invalid_argument` for a null record or a name that is
    /// already registered; a record it refuses is destroyed, never leaked.
    void registerDriver(PlannerDriver* driver);

    /// Hands the record registered under `name` back to the caller; null when there is none.
    std::unique_ptr<PlannerDriver> deregisterDriver(const CPLString& name);

    std::size_t driverCount() const;
    /// The registered names, sorted.
    std::vector<CPLString> driverNames() const;

private:
    PlannerDriverManager();
    ~PlannerDriverManager();

    static std::string lookupKey(const CPLString& name);

    std::size_t registrations_;  // records taken over since start
    std::unordered_map<std::string, std::unique_ptr<PlannerDriver>> drivers_;
    mutable std::shared_mutex mutex_;
};

}  // namespace vek::qor::msn
