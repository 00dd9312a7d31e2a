#include "batch/MissionFolder.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "files/OutputFile.h"

namespace firepoint::tools {
namespace {

namespace fs = std::filesystem;

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

}  // namespace

MissionFolder::MissionFolder(const std::string& pattern, const std::string& placeholder,
                             const std::vector<std::string>& indexColumns, std::vector<std::string> inputs)
        : placeholder_(placeholder), inputs_(std::move(inputs)) {
    const fs::path path(pattern);
    folder_ = path.parent_path().string();
    namePattern_ = path.filename().string();
    const fs::path folder = folder_.empty() ? fs::path(".") : fs::path(folder_);
    const std::string index = (fs::path(folder_) / kIndexName).string();
    for (const std::string& input : inputs_) {
        std::error_code ignored;
        if (fs::equivalent(index, input, ignored)) {
            throw std::runtime_error(input +
                                     " is the index this run writes beside its missions; give the fires "
                                     "another name");
        }
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error("cannot make the folder " + folder.string() + ": " + error.message());
    indexPath_ = (folder / kIndexName).string();
    if (folder_.empty()) indexPath_ = kIndexName;
    index_ = std::make_unique<CsvTable>(indexPath_, indexColumns);
}

MissionFolder::~MissionFolder() = default;

std::string MissionFolder::fileNameFor(long long number) const {
    std::string name = namePattern_;
    const std::string id = std::to_string(number);
    for (std::size_t at = name.find(placeholder_); at != std::string::npos;
         at = name.find(placeholder_, at + id.size())) {
        name.replace(at, placeholder_.size(), id);
    }
    return name;
}

std::string MissionFolder::pathFor(long long number) const {
    return folder_.empty() ? fileNameFor(number) : (fs::path(folder_) / fileNameFor(number)).string();
}

bool MissionFolder::numberOfMission(const std::string& fileName, long long& number) const {
    const std::size_t prefix = namePattern_.find(placeholder_);
    if (fileName.compare(0, prefix, namePattern_, 0, prefix) != 0) return false;
    const char* const first = fileName.data() + prefix;
    const char* const last = fileName.data() + fileName.size();
    const auto [end, status] = std::from_chars(first, last, number);
    if (status != std::errc() || end == first) return false;
    // The name the number gives, so that "007.plan" or "7.plan.bak" is not taken for mission 7's.
    return fileNameFor(number) == fileName;
}

bool MissionFolder::isInput(const fs::path& path) const {
    std::error_code error;
    return std::any_of(inputs_.begin(), inputs_.end(),
                       [&](const std::string& input) { return fs::equivalent(path, input, error); });
}

bool MissionFolder::isInputFor(long long number) const {
    return isInput(pathFor(number));
}

std::string MissionFolder::inputNamedAsMission() const {
    const fs::path folder = folder_.empty() ? fs::path(".") : fs::path(folder_);
    for (const std::string& input : inputs_) {
        std::error_code error;
        const fs::path inputFolder = fs::path(input).parent_path();
        if (!fs::equivalent(folder, inputFolder.empty() ? fs::path(".") : inputFolder, error)) continue;
        long long number = 0;
        if (numberOfMission(fs::path(input).filename().string(), number) && isInputFor(number)) return input;
    }
    return std::string();
}

void MissionFolder::write(long long number, const std::function<void(const std::string& workPath)>& write,
                          OutputSet* together) {
    if (together != nullptr) {
        write(together->add(pathFor(number)).workPath());
    } else {
        OutputFile file(pathFor(number));
        write(file.workPath());
        file.commit();
    }
    written_.insert(number);
}

void MissionFolder::addIndexRow(const std::vector<std::string>& cells) {
    index_->addRow(cells);
}

MissionFolder::Finished MissionFolder::finish() {
    index_->commit();
    Finished finished;
    const fs::path folder = folder_.empty() ? fs::path(".") : fs::path(folder_);
    std::vector<fs::path> stale;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::file_type type = entry->symlink_status(error).type();
        if (error) break;
        if (type != fs::file_type::regular && type != fs::file_type::symlink) continue;
        long long number = 0;
        if (numberOfMission(entry->path().filename().string(), number) && written_.count(number) == 0 &&
            !isInput(entry->path())) {
            stale.push_back(entry->path());
        }
    }
    if (error) throw std::runtime_error("cannot read the folder " + folder.string() + ": " + error.message());
    if (stale.empty()) return finished;
    std::sort(stale.begin(), stale.end());

    fs::path aside = folder / ("superseded-" + utcStamp());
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

std::string movedAsideText(const MissionFolder::Finished& finished) {
    // As many as the run's summary shows of a kind of message.
    constexpr std::size_t namesShown = 3;
    if (finished.movedAside.empty()) return std::string();
    std::string names;
    for (std::size_t i = 0; i < finished.movedAside.size() && i < namesShown; ++i)
        names += (i == 0 ? "" : ", ") + finished.movedAside[i];
    if (finished.movedAside.size() > namesShown) names += ", ...";
    return "moved " + std::to_string(finished.movedAside.size()) + " missions this run did not plan (" + names +
           ") aside into " + finished.asideFolder;
}

}  // namespace firepoint::tools
