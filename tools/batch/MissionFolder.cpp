/*
 * Keeps a folder of mission files in step with one run. A pattern's file name is turned into
 * concrete names, and directory entries are matched back against the same pattern to tell missions
 * from other files. The folder lock is taken first, then missions are written and index rows
 * gathered, and `finish` commits the index before it moves leftovers away. The set of written
 * names links the two halves: whatever matches the pattern and is missing from it counts as left
 * by an earlier run, unless it is an input.
 */
#include "batch/MissionFolder.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "common/PrintableText.h"
#include "files/OutputFile.h"
#include "fires/FireIds.h"

namespace firepoint::tools {
namespace {

namespace fs = std::filesystem;

// Gives a stamp such as "20250131T235959Z", without colons so that it fits in a folder name. It is
// only as fine as a second, so `finish` has to cope with a name already taken.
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
                             const std::vector<std::string>& indexColumns, std::vector<std::string> inputs,
                             bool textKeys)
        : placeholder_(placeholder), inputs_(std::move(inputs)), textKeys_(textKeys) {
    const fs::path path(pattern);
    folder_ = path.parent_path().string();
    namePattern_ = path.filename().string();
    const fs::path folder = folder_.empty() ? fs::path(".") : fs::path(folder_);
    const std::string index = (fs::path(folder_) / kIndexName).string();
    // Checked before anything is made or opened, so a refused run leaves the folder and the input
    // as they were. `equivalent` compares the files themselves, not their spelling, and with an
    // error code it gives false when the index does not exist yet.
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
    // The error is tested rather than the returned bool, which is also false when the folder was
    // there already.
    if (error) throw std::runtime_error("cannot make the folder " + folder.string() + ": " + error.message());
    // Held before anything of the folder is looked at, until the index is in place and the missions
    // of earlier runs are moved aside.
    lock_ = std::make_unique<FolderLock>(folder.string());
    indexPath_ = (folder / kIndexName).string();
    if (folder_.empty()) indexPath_ = kIndexName;
    // Opened only under the lock, so a second run is turned away before it touches the index.
    index_ = std::make_unique<CsvTable>(indexPath_, indexColumns);
}

// Makes no folder and leaves `index_` null, which is what `isRetired` tests. `textKeys_` stays
// false, so only names with plainly written numbers are taken for missions here.
MissionFolder::MissionFolder(Retired, const std::string& pattern, const std::string& placeholder,
                             std::vector<std::string> inputs)
        : placeholder_(placeholder), inputs_(std::move(inputs)) {
    const fs::path path(pattern);
    folder_ = path.parent_path().string();
    namePattern_ = path.filename().string();
    const fs::path folder = folder_.empty() ? fs::path(".") : fs::path(folder_);
    lock_ = std::make_unique<FolderLock>(folder.string());
    indexPath_ = folder_.empty() ? std::string(kIndexName) : (folder / kIndexName).string();
}

std::unique_ptr<MissionFolder> MissionFolder::retired(const std::string& pattern, const std::string& placeholder,
                                                      std::vector<std::string> inputs) {
    return std::unique_ptr<MissionFolder>(new MissionFolder(Retired{}, pattern, placeholder, std::move(inputs)));
}

// Members go in reverse order of declaration, so the index table is gone before the lock is
// released. `finish` itself does not let go of the lock.
MissionFolder::~MissionFolder() = default;

std::string MissionFolder::fileNameFor(const std::string& key) const {
    std::string name = namePattern_;
    const std::string id = fireIdFileName(key);
    // Every placeholder is replaced, so "{fireId}-{fireId}.plan" with the id 7 gives "7-7.plan".
    // The search resumes after the inserted id, so an id that itself holds the placeholder's text
    // is not expanded again.
    for (std::size_t at = name.find(placeholder_); at != std::string::npos;
         at = name.find(placeholder_, at + id.size())) {
        name.replace(at, placeholder_.size(), id);
    }
    return name;
}

std::string MissionFolder::pathFor(const std::string& key) const {
    return folder_.empty() ? fileNameFor(key) : (fs::path(folder_) / fileNameFor(key)).string();
}

// Cuts the key out of the name, checks its form, then builds the name again from it. With
// "fire-{fireId}.plan" and "fire-12.plan", the prefix is 5 long, ".plan" is found at 7 and the key
// is "12". The pattern must hold the placeholder, as all offsets are counted from it.
bool MissionFolder::isMissionName(const std::string& fileName) const {
    const std::size_t prefix = namePattern_.find(placeholder_);
    if (fileName.compare(0, prefix, namePattern_, 0, prefix) != 0) return false;
    // The key ends where the pattern's text after it starts: at its last place for a pattern
    // with one placeholder, else at its first.
    const std::size_t after = prefix + placeholder_.size();
    const std::size_t again = namePattern_.find(placeholder_, after);
    const std::string follows = namePattern_.substr(after, again == std::string::npos ? again : again - after);
    const std::size_t end = follows.empty()              ? fileName.size()
                            : again == std::string::npos ? fileName.rfind(follows)
                                                         : fileName.find(follows, prefix);
    // An empty key is no mission: in "fire-.plan" the text after the key starts at 5, right where
    // the prefix ends.
    if (end == std::string::npos || end <= prefix) return false;
    const std::string key = fileName.substr(prefix, end - prefix);
    if (textKeys_) {
        // Written names hold the key as `fireIdFileName` returns it, so only a key it leaves
        // unchanged is accepted.
        if (fireIdFileName(key) != key) return false;
    } else {
        long long number = 0;
        const auto [last, status] = std::from_chars(key.data(), key.data() + key.size(), number);
        // The name the number gives, so that "007.plan" or "7.plan.bak" is not taken for mission 7's.
        if (status != std::errc() || last != key.data() + key.size() || std::to_string(number) != key) return false;
    }
    // Catches what the cut did not look at: "fire-12.plan.bak" also yields the key "12" but
    // rebuilds to "fire-12.plan", and "7-8.plan" under a pattern with two placeholders rebuilds to
    // "7-7.plan".
    return fileNameFor(key) == fileName;
}

bool MissionFolder::isInput(const fs::path& path) const {
    std::error_code error;
    // Links and other spellings of an input's path count as that input. A path that does not exist
    // matches none, since errors read as false.
    return std::any_of(inputs_.begin(), inputs_.end(),
                       [&](const std::string& input) { return fs::equivalent(path, input, error); });
}

bool MissionFolder::isInputFor(const std::string& key) const {
    return isInput(pathFor(key));
}

std::string MissionFolder::inputNamedAsMission() const {
    const fs::path folder = folder_.empty() ? fs::path(".") : fs::path(folder_);
    for (const std::string& input : inputs_) {
        std::error_code error;
        const fs::path inputFolder = fs::path(input).parent_path();
        // Folders are compared as files too, so "./missions" and "missions" are one; a bare file
        // name has no parent and stands for the current folder.
        if (!fs::equivalent(folder, inputFolder.empty() ? fs::path(".") : inputFolder, error)) continue;
        const std::string name = fs::path(input).filename().string();
        if (isMissionName(name) && isInput(folder / name)) return input;
    }
    return std::string();
}

// The name is recorded last, so a `write` that throws leaves the key unrecorded. With `together`
// it is recorded before the caller commits the set, and `holds` and `finish` count it from then
// on. Neither `isInputFor` nor `holds` is asked here; that is up to the caller.
void MissionFolder::write(const std::string& key, const std::function<void(const std::string& workPath)>& write,
                          OutputSet* together) {
    // A mission of its own is a set of one, in place at once.
    OutputSet alone;
    OutputSet& outputs = together != nullptr ? *together : alone;
    write(outputs.add(pathFor(key)).workPath());
    if (together == nullptr) alone.commit();
    written_.insert(fileNameFor(key));
}

void MissionFolder::addIndexRow(const std::vector<std::string>& cells) {
    if (!index_) throw std::logic_error("an index row for a retired folder");
    index_->addRow(cells);
}

MissionFolder::Finished MissionFolder::finish() {
    // Once in place the index stays: a second finish, after moving aside failed, only tries that again.
    if (index_ && !indexInPlace_) {
        index_->commit();
        indexInPlace_ = true;
    }
    Finished finished;
    const fs::path folder = folder_.empty() ? fs::path(".") : fs::path(folder_);
    // Gathered in full before anything is moved, because renaming entries or adding a folder
    // during the walk could change what the iterator shows.
    std::vector<fs::path> stale;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // The link's own type, not its target's: a symbolic link is moved as a link, and
        // directories, earlier "superseded-" folders among them, are passed over.
        const fs::file_type type = entry->symlink_status(error).type();
        if (error) break;
        if (type != fs::file_type::regular && type != fs::file_type::symlink) continue;
        const std::string name = entry->path().filename().string();
        // A retired folder's index tells of missions no longer beside it.
        const bool earlierIndex = isRetired() && name == kIndexName;
        // The lock file is left out by name whatever the pattern matches, since other runs find
        // the held lock under that name.
        if ((isMissionName(name) || earlierIndex) && written_.count(name) == 0 && !isInput(entry->path()) &&
            name != FolderLock::kFileName) {
            stale.push_back(entry->path());
        }
    }
    if (error) throw std::runtime_error("cannot read the folder " + folder.string() + ": " + error.message());
    if (stale.empty()) return finished;
    // Directory order is unspecified; sorting makes the moves and the names shown in the message
    // repeatable. It goes by text, so "10.plan" comes before "2.plan".
    std::sort(stale.begin(), stale.end());

    // The first free name of this second's: whatever already has a name (a folder of an earlier
    // run in the same second, a file someone named so) keeps it.
    const std::string stamp = utcStamp();
    fs::path aside = folder / ("superseded-" + stamp);
    for (int attempt = 2;; ++attempt) {
        // An existing directory gives false without an error, any other file of that name gives
        // `file_exists`; both lead to the next name, the first of which ends in "-2".
        if (fs::create_directory(aside, error) && !error) break;
        if (error && error != std::errc::file_exists) {
            throw std::runtime_error("cannot make the folder " + aside.string() + ": " + error.message());
        }
        error.clear();
        aside = folder / ("superseded-" + stamp + "-" + std::to_string(attempt));
    }
    finished.asideFolder = folder_.empty() ? aside.filename().string() : aside.string();
    for (const fs::path& mission : stale) {
        // The target is a new folder inside the same one, so no earlier file is replaced. If a
        // move fails, those already moved stay there, and a later `finish` gathers only the rest,
        // into another folder.
        fs::rename(mission, aside / mission.filename(), error);
        if (error) {
            throw std::runtime_error("cannot move " + mission.string() + " aside into " + aside.string() + ": " +
                                     error.message());
        }
        finished.movedAside.push_back(mission.filename().string());
    }
    return finished;
}

// Five files give "moved 5 missions this run did not plan (1.plan, 2.plan, 3.plan, ...) aside
// into" and the folder. A retired folder's index is counted among them.
std::string movedAsideText(const MissionFolder::Finished& finished) {
    // As many as the run's summary shows of a kind of message.
    constexpr std::size_t namesShown = 3;
    if (finished.movedAside.empty()) return std::string();
    std::string names;
    for (std::size_t i = 0; i < finished.movedAside.size() && i < namesShown; ++i)
        names += (i == 0 ? "" : ", ") + finished.movedAside[i];
    if (finished.movedAside.size() > namesShown) names += ", ...";
    return printableText("moved " + std::to_string(finished.movedAside.size()) + " missions this run did not plan (" +
                         names + ") aside into " + finished.asideFolder);
}

}  // namespace firepoint::tools
