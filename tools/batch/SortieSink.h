#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/BatchSink.h"
#include "batch/MissionFolder.h"
#include "batch/OneFileOutputs.h"
#include "export/RouteExport.h"
#include "files/CsvTable.h"
#include "mission/MissionFile.h"
#include "planning/FirePlanning.h"
#include "sorties/FleetFlights.h"
#include "sorties/SortiePlanFlight.h"
#include "vek/qor/msn/PlannerDriver.h"

namespace firepoint::tools {

/// How a batch's fires are flown as sorties and where the sorties go.
struct SortieOutput {
    /// One file of every sortie (or "-"), or, with `missionPerSortie`, a file-name pattern with
    /// `{sortieId}` for one MAVLink mission per sortie beside their `index.csv`.
    std::string output;
    RouteFormat format = RouteFormat::GeoJson;
    bool missionPerSortie = false;
    /// Elevation raster the fires are planned against; empty for none.
    std::string terrainPath;
    /// Seconds held at each fire's closing point.
    double closingHoldSeconds = 0.0;
    /// How each fire is planned, the battery (`enduranceMinutes`, set) the sorties'.
    PlanningSetup planning;
    /// The files the run reads, never written over; the list's name for messages.
    std::vector<std::string> inputs;
    std::string fireList;
    /// The list's detections are merged into fires: the index gains "memberRows".
    bool merged = false;
    /// How the grouping searches: its threads.
    SortieSearchSettings search;
    /// A fleet: how it flies, and the list's column of priorities when the schedule weighs them.
    std::optional<FleetFlying> fleet;
    std::string priorityColumn;
};

/// A batch's planned fires gathered, grouped and ordered into sorties from the template's origin
/// (the base) back to its destination within the battery, every fire planned again between the
/// fires around it, and written at the commit as one mission per sortie with an index of every
/// fire of the list, or as every sortie's flight line and its fires' routes in one file with its
/// log and companion files: the whole set in place together, or none of it.
class SortieSink : public BatchSink {
public:
    /// `out` is the stream a sortie file on standard output shares; GDAL's messages while the
    /// sorties are planned go to `err`. Throws `std::runtime_error` when an output cannot be made, or when an input is named as
    /// the index or as one of the sortie missions.
    SortieSink(SortieOutput output, const MissionFile& mission, const FireFields& fields,
               vek::qor::msn::PlannerDriver::ReplanFunction replan, std::FILE* out, std::FILE* err, const SayLine& say);
    ~SortieSink() override;

    void keep(const std::string& line) override;
    void add(const FireOutcome& outcome) override;
    void refuse(const FireRecord& fire, const std::string& reason) override;
    void commit(const SayLine& say) override;
    void abandon(const BatchCounts& counts, const SayLine& say) noexcept override;
    std::string wholeListPlace() const override;
    void summarize(const BatchCounts& counts, std::FILE* out) const override;
    std::size_t leftOut() const override { return plan_.leftOut.size(); }
    void describe(BatchOverview& overview) const override;

private:
    // The usable flight time of one battery, in seconds.
    double limitSeconds() const;
    FlownPlan flyPlan(const TerrainModel* terrain) const;
    // Each flown sortie's fires' priorities, in flying order; says once of the fires that have none.
    std::vector<std::vector<double>> priorities(const SayLine& say) const;
    void writeMissions();
    void sayWhereWingsLeaveTheirBands(const SayLine& say) const;
    void writeFleetMissions(OutputSet& missions);
    // A sortie's cells of the index: which it is, its fires, its file, its times; a fleet's after.
    std::vector<std::string> sortieRow(std::size_t sortie, const std::string& number, const std::string& file) const;
    std::vector<std::vector<std::string>> unflownRows() const;
    std::function<void(const std::string&)> missionWriter(std::size_t sortie) const;
    // What the summary and the outputs call sortie s: its number, and its aircraft's in a fleet.
    std::string sortieNumber(std::size_t sortie) const;
    void writeOneFile();
    std::string fireIdsOf(const FlownSortie& sortie, const char* separator) const;
    // Moves aside what the earlier run's aircraft beyond this fleet left; the line that says so,
    // empty when nothing.
    std::string retireEarlierAircraft();

    SortieOutput settings_;
    const MissionFile& mission_;
    const FireFields& fields_;
    vek::qor::msn::PlannerDriver::ReplanFunction replan_;
    std::FILE* out_;
    std::FILE* err_;
    std::unique_ptr<MissionFolder> missions_;
    // A fleet's: a folder of missions per aircraft, and the index of the whole fleet above them.
    std::vector<std::unique_ptr<MissionFolder>> fleetMissions_;
    std::unique_ptr<CsvTable> fleetIndex_;
    // An earlier run's aircraft folders this fleet does not fly, held from the start, and their numbers.
    std::vector<std::unique_ptr<MissionFolder>> retiredFleetMissions_;
    std::vector<std::string> retiredAircraft_;
    std::string fleetRoot_;
    std::optional<std::size_t> priorityField_;
    FleetFlights fleet_;
    std::unique_ptr<OneFileOutputs> file_;
    std::vector<SortieFire> fires_;
    struct RefusedFire {
        std::string id;
        std::vector<std::size_t> memberRows;
        std::size_t row;
        std::string reason;
    };
    std::vector<RefusedFire> refused_;
    FlownPlan plan_;
    bool missionsInPlace_ = false;
};

}  // namespace firepoint::tools
