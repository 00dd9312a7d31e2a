/*
 * Turns a path pattern into one mission file per fire and keeps a CSV index of what became of each
 * fire. The constructor splits the pattern, makes the folder and opens the index; after that each
 * fire goes to `write` or to `refuse`, which add its row. `write` checks nothing itself, so
 * `refusalOf` has to be asked first. The set of written ids links the steps: it refuses a repeated
 * id and lets `finish`, called last, tell this run's missions from older ones.
 */
#include "batch/MissionFolder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "files/OutputFile.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools {
namespace {

namespace fs = std::filesystem;

// Rounds to whole seconds, 754.6 giving "755". An unset value gives an empty cell, which keeps
// "unknown" apart from "0".
std::string secondsText(const std::optional<double>& seconds) {
    if (!seconds) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", *seconds);
    return text;
}

std::string metresText(const std::optional<double>& metres) {
    if (!metres) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", *metres);
    return text;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += " | ";
        text += line;
    }
    return text;
}

// `gmtime_r` fills a local struct, not the buffer `gmtime` shares between threads. The stamp is
// only as fine as a second, so `finish` must cope with a name already taken.
std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

}  // namespace

// `write` and `refuse` fill their rows by position, so a change of order or number here has to be
// made in both.
const std::vector<std::string>& MissionFolder::indexColumns() {
    static const std::vector<std::string> columns{"fireId", "row",        "file",      "status",
                                                  "reason", "flightTime", "clearance", "warnings"};
    return columns;
}

MissionFolder::MissionFolder(const std::string& pattern, const std::string& placeholder, RouteFormat format)
        : placeholder_(placeholder), format_(format) {
    const fs::path path(pattern);
    // "missions/{fireId}.plan" splits into "missions" and "{fireId}.plan". A bare "{fireId}.plan"
    // leaves `folder_` empty; "." then stands in for file-system calls only, so that reported
    // paths carry no "./".
    folder_ = path.parent_path().string();
    namePattern_ = path.filename().string();
    const fs::path folder = folder_.empty() ? fs::path(".") : fs::path(folder_);
    std::error_code error;
    fs::create_directories(folder, error);
    // A folder that already exists makes `create_directories` return false without an error, hence
    // the test of `error` and not of the result.
    if (error) throw std::runtime_error("cannot make the folder " + folder.string() + ": " + error.message());
    indexPath_ = (folder / kIndexName).string();
    if (folder_.empty()) indexPath_ = kIndexName;
    index_ = std::make_unique<CsvTable>(indexPath_, indexColumns());
}

MissionFolder::~MissionFolder() = default;

// Replaces every occurrence: "{fireId}/{fireId}" cannot occur in a file name, but
// "{fireId}-{fireId}.plan" gives "7-7.plan" for fire 7. Each search resumes behind the id just put
// in.
std::string MissionFolder::fileNameFor(long long fireId) const {
    std::string name = namePattern_;
    const std::string id = std::to_string(fireId);
    for (std::size_t at = name.find(placeholder_); at != std::string::npos;
         at = name.find(placeholder_, at + id.size())) {
        name.replace(at, placeholder_.size(), id);
    }
    return name;
}

std::string MissionFolder::pathFor(long long fireId) const {
    return folder_.empty() ? fileNameFor(fireId) : (fs::path(folder_) / fileNameFor(fireId)).string();
}

// Reads the number where the first placeholder stands, then rebuilds the name from it and
// compares. The pattern must hold the placeholder, as its position is used unchecked.
bool MissionFolder::idOfMission(const std::string& fileName, long long& fireId) const {
    const std::size_t prefix = namePattern_.find(placeholder_);
    // A name shorter than the prefix compares unequal, so the pointers below stay inside the name.
    if (fileName.compare(0, prefix, namePattern_, 0, prefix) != 0) return false;
    const char* const first = fileName.data() + prefix;
    const char* const last = fileName.data() + fileName.size();
    const auto [end, status] = std::from_chars(first, last, fireId);
    if (status != std::errc() || end == first) return false;
    // The name the id gives, so that "007.plan" or "7.plan.bak" is not taken for fire 7's.
    return fileNameFor(fireId) == fileName;
}

void MissionFolder::keepApart(std::vector<std::string> inputs) {
    inputs_ = std::move(inputs);
}

// Compares the files themselves, not their spelling, so a link to an input counts as that input. A
// path that does not exist yet yields false through `error` instead of throwing.
bool MissionFolder::isInput(const fs::path& path) const {
    std::error_code error;
    return std::any_of(inputs_.begin(), inputs_.end(),
                       [&](const std::string& input) { return fs::equivalent(path, input, error); });
}

std::string MissionFolder::refusalOf(const FireRecord& fire) const {
    if (isInput(pathFor(fire.id))) {
        return "its mission " + pathFor(fire.id) + " would be written over a file this run reads, which is kept";
    }
    if (written_.count(fire.id) == 0) return std::string();
    return "fireId " + std::to_string(fire.id) + " is taken by an earlier fire, whose mission " + pathFor(fire.id) +
           " is kept";
}

void MissionFolder::write(const FireRecord& fire, const PlannedRoute& route, const std::vector<std::string>& warnings) {
    OutputFile file(pathFor(fire.id));
    writeRoute(route, format_, file.workPath());
    file.commit();
    // Noted only once the mission is in place: if writing fails, the id stays free and no
    // "planned" row is added.
    written_.insert(fire.id);
    index_->addRow({std::to_string(fire.id), std::to_string(fire.row), fileNameFor(fire.id), "planned", "",
                    secondsText(route.flightSeconds), metresText(routeLineClearance(route)), joined(warnings)});
}

void MissionFolder::refuse(const FireRecord& fire, const std::string& reason) {
    index_->addRow({std::to_string(fire.id), std::to_string(fire.row), "", "not planned", reason, "", "", ""});
}

MissionFolder::Finished MissionFolder::finish() {
    index_->commit();
    Finished finished;
    const fs::path folder = folder_.empty() ? fs::path(".") : fs::path(folder_);
    // Names are collected first and moved afterwards, since a directory iterator need not cope
    // with entries that vanish while it runs.
    std::vector<fs::path> stale;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // Looks at the entry itself, so a link is moved as a link, even when its target is gone.
        const fs::file_type type = entry->symlink_status(error).type();
        if (error) break;
        if (type != fs::file_type::regular && type != fs::file_type::symlink) continue;
        long long fireId = 0;
        if (idOfMission(entry->path().filename().string(), fireId) && written_.count(fireId) == 0 &&
            !isInput(entry->path())) {
            stale.push_back(entry->path());
        }
    }
    // A failed `increment` also ends the loop; this tells a broken listing from a complete one.
    if (error) throw std::runtime_error("cannot read the folder " + folder.string() + ": " + error.message());
    if (stale.empty()) return finished;
    std::sort(stale.begin(), stale.end());

    fs::path aside = folder / ("superseded-" + utcStamp());
    // An existing folder gives false without an error, and the next name is tried: "-2", then
    // "-3".
    for (int attempt = 2; !fs::create_directory(aside, error); ++attempt) {
        if (error) throw std::runtime_error("cannot make the folder " + aside.string() + ": " + error.message());
        aside = folder / ("superseded-" + utcStamp() + "-" + std::to_string(attempt));
    }
    finished.asideFolder = folder_.empty() ? aside.filename().string() : aside.string();
    for (const fs::path& mission : stale) {
        fs::rename(mission, aside / mission.filename(), error);
        if (error) {
            throw std::runtime_error("cannot move " + mission.string() + " aside into " + aside.string() + ": " +
                                     error.message());
        }
        finished.movedAside.push_back(mission.filename().string());
    }
    return finished;
}

}  // namespace firepoint::tools
