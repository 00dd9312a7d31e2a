#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "batch/FolderLock.h"
#include "files/CsvTable.h"
#include "files/OutputSet.h"

namespace firepoint::tools {

/// What an output name of a fire list holds where each fire's id goes.
constexpr char kFireIdPlaceholder[] = "{fireId}";

/// What an output name with sorties holds where each sortie's number goes.
constexpr char kSortieIdPlaceholder[] = "{sortieId}";

/// What the folder of a fleet's missions holds where each aircraft's number goes.
constexpr char kAircraftPlaceholder[] = "{aircraft}";

/// The folder of a batch's missions, one per fire or per sortie, named by putting the mission's
/// key (a fire's id, a sortie's number) as `fireIdFileName` makes it fit in a file-name pattern ("missions/{fireId}.plan", "sorties/{sortieId}.plan"). Each
/// mission appears whole or not at all and none replaces another of the run. The folder is made
/// when it is missing. Beside the missions the run's index (`index.csv`) tells what became of
/// every fire, and when the run is over no mission of the pattern is left in the folder that the
/// run did not write: an operator who opens the folder finds only what this run planned. The
/// files the run reads are kept apart: none is written over, none moved aside. One run at a time
/// writes in the folder: it is held (`FolderLock`) from the start until the folder is finished.
class MissionFolder {
public:
    /// The index's file name, beside the missions.
    static constexpr const char* kIndexName = "index.csv";

    /// `pattern` holds `placeholder` in its file name (not in its folders); `indexColumns` head
    /// the index; `inputs` are the files the run reads (the template, the list, the terrain).
    /// `textKeys`: the keys are text (a list's id column, a GPX file's qualified ids), so any
    /// name of the pattern is a mission's; otherwise only one whose key is a number written the
    /// plain way ("007.plan" and "7.plan.bak" are not mission 7's).
    /// Throws `std::runtime_error` when an input is the index, or when the folder cannot be made
    /// or the index created.
    MissionFolder(const std::string& pattern, const std::string& placeholder,
                  const std::vector<std::string>& indexColumns, std::vector<std::string> inputs, bool textKeys = false);
    /// An earlier run's folder of the pattern that this run writes nothing in (an aircraft a fleet
    /// no longer has): held like the others from now on, and at `finish` its missions and its
    /// index are moved aside and no index is written. The folder exists.
    static std::unique_ptr<MissionFolder> retired(const std::string& pattern, const std::string& placeholder,
                                                  std::vector<std::string> inputs);
    MissionFolder(const MissionFolder&) = delete;
    MissionFolder& operator=(const MissionFolder&) = delete;
    ~MissionFolder();

    /// The path and the file name of mission `key`.
    std::string pathFor(const std::string& key) const;
    std::string fileNameFor(const std::string& key) const;

    /// Whether mission `key` would be written over a file the run reads.
    bool isInputFor(const std::string& key) const;
    /// Whether a mission of that file name is written already (two keys may name one file).
    bool holds(const std::string& key) const { return written_.count(fileNameFor(key)) != 0; }
    /// An input whose name in this folder is a mission's ("missions/7.plan" as the template);
    /// empty when there is none.
    std::string inputNamedAsMission() const;

    /// Writes mission `number` with `write`, given the file to write; put in place at once, or,
    /// with `together`, as one of that set when the caller commits it.
    void write(const std::string& key, const std::function<void(const std::string& workPath)>& write,
               OutputSet* together = nullptr);
    /// A row of the index, as many cells as it has columns.
    void addIndexRow(const std::vector<std::string>& cells);
    /// Whether this is a retired folder: no index, nothing written.
    bool isRetired() const noexcept { return index_ == nullptr; }

    /// Readies the index to be put in place (everything of it that can fail), before the missions
    /// it belongs with are; `finish` puts it in place.
    void prepareIndex() {
        if (index_) index_->prepare();
    }

    /// What `finish` did with the missions of earlier runs.
    struct Finished {
        /// Missions of the pattern that this run did not write, moved into `asideFolder`.
        std::vector<std::string> movedAside;
        std::string asideFolder;
    };
    /// Puts the index in place and moves aside every mission of the pattern in the folder that
    /// this run did not write (and, in a retired folder, the earlier run's index), into a new folder "superseded-<UTC time>" inside it (nothing of
    /// an earlier run is deleted). Throws `std::runtime_error` with the reason when either
    /// fails.
    Finished finish();

    const std::string& indexPath() const noexcept { return indexPath_; }
    std::size_t written() const noexcept { return written_.size(); }

private:
    struct Retired {};
    MissionFolder(Retired, const std::string& pattern, const std::string& placeholder, std::vector<std::string> inputs);
    bool isInput(const std::filesystem::path& path) const;
    // Whether a file of the folder is named by the pattern for some key.
    bool isMissionName(const std::string& fileName) const;

    std::string folder_;
    std::string namePattern_;
    std::string placeholder_;
    std::string indexPath_;
    std::unique_ptr<FolderLock> lock_;
    // None in a retired folder.
    std::unique_ptr<CsvTable> index_;
    bool indexInPlace_ = false;
    // The file names of the missions written.
    std::set<std::string> written_;
    std::vector<std::string> inputs_;
    bool textKeys_ = false;
};

/// Says what `MissionFolder::finish` moved aside, naming the first few, a line for the run's
/// messages; empty when nothing.
std::string movedAsideText(const MissionFolder::Finished& finished);

}  // namespace firepoint::tools
