/*
 * Keeps the process-wide registry of planner drivers, found by name without regard to ASCII letter
 * case. Registration and removal lock the mutex exclusively, while lookups and listings share it.
 * The registry owns its drivers until deregisterDriver hands one back to the caller.
 */
#include "vek/qor/msn/PlannerDriverManager.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace vek::qor::msn {

PlannerDriverManager::PlannerDriverManager() : registrations_(0) {}

PlannerDriverManager::~PlannerDriverManager() = default;

PlannerDriverManager& PlannerDriverManager::getInstance() {
    // Built on the first call; the language makes this initialisation happen once even when
    // threads race.
    static PlannerDriverManager registry;
    return registry;
}

std::string PlannerDriverManager::lookupKey(const CPLString& name) {
    std::string key(name);
    for (char& c : key) {
        // Only A to Z are folded, whatever the locale: "Grid" and "GRID" share the key "grid".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

PlannerDriver* PlannerDriverManager::getDriverByName(const CPLString& name) {
    const std::string key = lookupKey(name);
    std::shared_lock<std::shared_mutex> lock(mutex_);
    const auto found = drivers_.find(key);
    // The lock ends on return, so the pointer stays valid only as long as the driver is not
    // removed and destroyed.
    return found == drivers_.end() ? nullptr : found->second.get();
}

void PlannerDriverManager::registerDriver(PlannerDriver* driver) {
    // Ownership is taken before any check, so a rejected driver is destroyed when the exception
    // leaves; the caller must not delete it again.
    std::unique_ptr<PlannerDriver> record(driver);
    if (!record) throw std::invalid_argument("cannot register a null planner driver");
    std::string key = lookupKey(record->name());
    std::unique_lock<std::shared_mutex> lock(mutex_);
    if (drivers_.count(key) != 0) {
        throw std::invalid_argument("a planner driver named \"" + record->name() +
                                    "\" is already registered");
    }
    drivers_.emplace(std::move(key), std::move(record));
    // Counts successful registrations; deregisterDriver does not lower it.
    ++registrations_;
}

std::unique_ptr<PlannerDriver> PlannerDriverManager::deregisterDriver(const CPLString& name) {
    const std::string key = lookupKey(name);
    std::unique_lock<std::shared_mutex> lock(mutex_);
    const auto found = drivers_.find(key);
    if (found == drivers_.end()) return nullptr;
    // Moved out before the erase, which would otherwise destroy the driver along with its entry.
    std::unique_ptr<PlannerDriver> record = std::move(found->second);
    drivers_.erase(found);
    return record;
}

std::size_t PlannerDriverManager::driverCount() const {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return drivers_.size();
}

std::vector<CPLString> PlannerDriverManager::driverNames() const {
    std::vector<CPLString> names;
    {
        std::shared_lock<std::shared_mutex> lock(mutex_);
        names.reserve(drivers_.size());
        // Lists each driver's own spelling, not the lowercased key.
        for (const auto& entry : drivers_) names.push_back(entry.second->name());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vek::qor::msn
