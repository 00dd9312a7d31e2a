#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "export/RouteExport.h"
#include "files/CsvTable.h"
#include "fires/FireReader.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools {

/// The folder of a fire list's missions, one per fire, named by putting the fire's id in a
/// file-name pattern ("missions/{fireId}.plan"). Each mission appears whole or not at all and
/// no fire's mission replaces another's. The folder is made when it is missing. Beside the
/// missions the run's index (`index.csv`) tells for every fire what became of it, and when the
/// run is over no mission of the pattern is left in the folder that the run did not write: an
/// operator who opens the folder finds only what this run planned.
class MissionFolder {
public:
    /// The columns of the index, one row per fire in the list's order.
    static const std::vector<std::string>& indexColumns();

    /// The index's file name, beside the missions.
    static constexpr const char* kIndexName = "index.csv";

    /// `pattern` holds `placeholder` in its file name (not in its folders). Throws
    /// `std::runtime_error` when the folder cannot be made or the index cannot be created.
    MissionFolder(const std::string& pattern, const std::string& placeholder, RouteFormat format);
    MissionFolder(const MissionFolder&) = delete;
    MissionFolder& operator=(const MissionFolder&) = delete;
    ~MissionFolder();

    /// Files the run reads (the template, the list, the terrain): no mission is written over one,
    /// and none is moved aside, though its name be a mission's ("missions/7.plan" as the template).
    void keepApart(std::vector<std::string> inputs);

    /// Why a planned fire gets no mission: its mission's name is one of the inputs, or another
    /// fire of the list (a layer of its own) had its id. Empty when it gets one.
    std::string refusalOf(const FireRecord& fire) const;

    /// Writes the fire's mission and its row of the index; `warnings` are what needs a look
    /// (one line each).
    void write(const FireRecord& fire, const PlannedRoute& route, const std::vector<std::string>& warnings);
    /// The index row of a fire that gets no mission.
    void refuse(const FireRecord& fire, const std::string& reason);

    /// What `finish` did with the missions of earlier runs.
    struct Finished {
        /// Missions of the pattern that this run did not write, moved into `asideFolder`.
        std::vector<std::string> movedAside;
        std::string asideFolder;
    };
    /// Puts the index in place and moves aside every mission of the pattern in the folder that
    /// this run did not write, into a new folder "superseded-<UTC time>" inside it (nothing of
    /// an earlier run is deleted). Throws `std::runtime_error` with the reason when either
    /// fails.
    Finished finish();

    const std::string& indexPath() const noexcept { return indexPath_; }
    std::size_t written() const noexcept { return written_.size(); }

private:
    std::string fileNameFor(long long fireId) const;
    std::string pathFor(long long fireId) const;
    bool isInput(const std::filesystem::path& path) const;
    // The fire id of a file of the folder named by the pattern, or false.
    bool idOfMission(const std::string& fileName, long long& fireId) const;

    std::string folder_;
    std::string namePattern_;
    std::string placeholder_;
    RouteFormat format_;
    std::string indexPath_;
    std::unique_ptr<CsvTable> index_;
    std::set<long long> written_;
    std::vector<std::string> inputs_;
};

}  // namespace firepoint::tools
