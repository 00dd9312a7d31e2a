/*
 * Plans a list of fires on several threads and hands the outcomes on in list order. First the
 * source columns are turned into output field names that clash with nothing; those fields then fix
 * the layout of each fire's attribute values. A ring of threads reads features, turns them into
 * records and passes them to one shared planner, which is read-only, while what a thread changes
 * lives in its own worker. A fire that fails becomes an outcome with a reason, whereas an
 * unreadable terrain file ends the whole batch.
 */
#include "batch/FireBatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

#include "batch/FireRing.h"
#include "common/CaseFolding.h"
#include "common/PrintableText.h"
#include "export/ReaderFieldNames.h"
#include "files/SignalCleanup.h"
#include "messages/GdalMessages.h"
#include "mission/MissionFile.h"
#include "planning/FirePlanning.h"
#include "terrain/TerrainModel.h"
#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {
namespace {

using vek::qor::qnt::Property;
using Kind = vek::qor::qnt::Property::Kind;

constexpr char kFireIdField[] = "fireId";
constexpr char kRenamedPrefix[] = "fire_";

// Fires in hand per planning thread, read or planned: enough to ride out a slow route or a slow
// write, few enough that memory stays flat however long the list is.
constexpr std::size_t kFiresInHandPerThread = 64;

// Keeps the five scalar kinds as they are and falls back to text for the others, so that each
// source column gets a field kind from this short list.
Kind storedKind(Kind kind) {
    switch (kind) {
        case Kind::Integer:
        case Kind::Integer64:
        case Kind::Real:
        case Kind::Boolean:
        case Kind::String: return kind;
        default: return Kind::String;
    }
}

// One planning thread's own things: its error handler, its terrain handle; and the renderer
// all threads share.
struct Worker {
    explicit Worker(std::FILE* stream) : messages(stream, GdalMessages::PlannerLines::KeepOnly) {}
    GdalMessages messages;
    const TerrainModel* terrain = nullptr;
    const RouteTextRenderer* renderer = nullptr;
    const GeoPackageRowMaker* rowMaker = nullptr;
};

// One instance serves every planning thread at once: its methods are const and whatever changes
// comes in through the Worker. It keeps references to the template, fields and settings, so those
// must outlive it.
class FirePlanner {
public:
    FirePlanner(const MissionFile& missionTemplate, const FireFields& fields,
                vek::qor::msn::PlannerDriver::ReplanFunction replan, const BatchSettings& settings)
            : template_(missionTemplate), fields_(fields), replan_(replan), settings_(settings) {}

    FireOutcome plan(const FireRecord& fire, Worker& worker) const {
        FireOutcome outcome;
        // The outcome only points at the record, so the caller has to keep the record in place
        // until the outcome has been delivered.
        outcome.fire = &fire;
        // Filled before any early return, so refused and stopped fires carry their attributes too.
        outcome.attributes = attributesOf(fire);
        // Once the run is asked to stop, the rest of the list is only read, for its index.
        if (requestedStop() != 0) {
            outcome.stopped = true;
            outcome.problem = kStoppedReason;
            return outcome;
        }
        try {
            planInto(fire, worker, outcome);
        } catch (const TerrainReadError&) {
            // A terrain file that cannot be read fails the batch, not one fire.
            throw;
        } catch (const std::exception& error) {
            // planInto can throw after the text or rows were set, for instance while the rows are
            // being made. Clearing all three keeps the rule that an outcome with a problem from
            // here holds no half-made route output.
            outcome.route.reset();
            outcome.text.reset();
            outcome.rows.reset();
            outcome.problem = error.what();
        } catch (...) {
            outcome.route.reset();
            outcome.text.reset();
            outcome.rows.reset();
            outcome.problem = "unknown failure";
        }
        return outcome;
    }

private:
    std::vector<Property> attributesOf(const FireRecord& fire) const {
        // One value per output field, in field order: slot 0 is the id and column i goes to slot i
        // + 1. Slots no attribute fills stay default-constructed, which stands for null.
        std::vector<Property> values(fields_.fields.size());
        // With an integer id field the id's text is parsed as decimal, so "42" becomes 42;
        // otherwise the text is kept unchanged.
        values[0] = fields_.fields[0].kind == Kind::Integer64
                        ? Property(static_cast<GIntBig>(std::strtoll(fire.id.c_str(), nullptr, 10)))
                        : Property(fire.id);
        // Attributes come in column order with nulls left out: one merge-like pass.
        std::size_t next = 0;
        for (std::size_t column = 0; column < fields_.columns.size(); ++column) {
            // The search starts behind the last match and moves on only when a match is found.
            // With columns a, b, c and attributes a, c, the search for b runs to the end and
            // leaves next at 1, where c is then found. Attributes in another order would be passed
            // over and left null.
            for (std::size_t i = next; i < fire.attributes.size(); ++i) {
                if (fire.attributes[i].first == fields_.columns[column]) {
                    values[column + 1] = fire.attributes[i].second;
                    next = i + 1;
                    break;
                }
            }
        }
        return values;
    }

    void planInto(const FireRecord& fire, Worker& worker, FireOutcome& outcome) const {
        if (!fire.problem.empty()) {
            outcome.problem = fire.problem;
            return;
        }
        FireMission mission = fireMissionFromRow(template_, fire);
        // A copy for each fire, because the terrain handle differs by thread and the shared
        // settings must not be written to while others read them.
        PlanningSetup setup = settings_.planning;
        setup.replan = replan_;
        setup.terrain = worker.terrain;
        // No batch output carries a route's lengths.
        setup.measureLengths = false;
        PlannedFire planned = planFire(mission, setup, worker.messages);
        if (!planned.planned()) {
            outcome.problem = std::move(planned.problem);
            // The note on the fire's own height is put in front only when the missing ground
            // height is the reason for the refusal; for other refusals it would mislead.
            if (!fire.heightNote.empty() && planned.refusal == PlanningRefusal::NoGroundHeight) {
                outcome.problem = fire.heightNote + "; " + outcome.problem;
            }
            for (const std::string& detail : planned.problemDetails) outcome.problem += "; " + detail;
            outcome.problemField = std::move(planned.field);
            // Tells a bad value in the fire's own column from one in the template, by looking for
            // the failed field among the attributes this fire really has. A null attribute is left
            // out of that list and so counts as the template's.
            outcome.problemFieldFromFire =
                std::any_of(fire.attributes.begin(), fire.attributes.end(),
                            [&](const auto& attribute) { return attribute.first == outcome.problemField; });
            return;
        }
        outcome.notes = std::move(planned.notes);
        if (!fire.heightNote.empty()) {
            outcome.notes.insert(outcome.notes.begin(),
                                 fire.heightNote + ": it stands at " +
                                     (setup.terrain ? "the terrain's height (--dem)" : "the stated --fire-height"));
        }
        // Text and rows are made from the route while it is still in planned; the move into the
        // outcome has to come last.
        if (worker.renderer) outcome.text = worker.renderer->render(*planned.route, outcome.attributes);
        if (worker.rowMaker) worker.rowMaker->make(*planned.route, outcome.attributes, outcome.rows.emplace());
        outcome.route = std::move(planned.route);
    }

    const MissionFile& template_;
    const FireFields& fields_;
    vek::qor::msn::PlannerDriver::ReplanFunction replan_;
    const BatchSettings& settings_;
};

}  // namespace

FireFields describeFireFields(const std::vector<FireColumn>& columns, Kind idKind,
                              const std::vector<std::string>& outputFields) {
    FireFields result;
    // The id is always field 0, and attributesOf relies on that. Anything but Integer64 is stored
    // as text.
    result.fields.push_back({kFireIdField, idKind == Kind::Integer64 ? Kind::Integer64 : Kind::String});
    // Each name a fire's column cannot have, and why.
    std::vector<std::pair<std::string, std::string>> taken;
    for (const std::string& name : routeFieldNames()) taken.emplace_back(name, "the route's own field");
    for (const std::string& name : outputFields) taken.emplace_back(name, "this output's own field");
    taken.emplace_back(kFireIdField, "the route's own field");
    for (const ReaderFieldName& reserved : kReaderFieldNames) taken.emplace_back(reserved.name, reserved.meaning);
    // Returns the reason of the first entry that matches, ignoring ASCII letter case, or null when
    // the name is free. The pointer leads into taken and is good only until the next name is added
    // there.
    const auto takenAs = [&](const std::string& name) -> const std::string* {
        for (const auto& [t, why] : taken) {
            if (equalsIgnoringAsciiCase(t, name)) return &why;
        }
        return nullptr;
    };
    for (const FireColumn& column : columns) {
        std::string name = column.name;
        if (const std::string* why = takenAs(name)) {
            name = kRenamedPrefix + column.name;
            // A column "fireId" becomes "fire_fireId"; if that is taken as well, "fire_fireId_2"
            // is tried, then "_3" and on until a name is free.
            for (int suffix = 2; takenAs(name); ++suffix)
                name = kRenamedPrefix + column.name + "_" + std::to_string(suffix);
            result.renames.push_back("column \"" + printableText(column.name) + "\" is written as \"" +
                                     printableText(name) + "\" (" + *why + ")");
        }
        // The written name joins the list, so later columns are checked against it: after "Name",
        // a column "name" becomes "fire_name". This has to follow the last use of why, since
        // growing the vector may move the text it points to.
        taken.emplace_back(name, "the name another column is written as");
        result.fields.push_back({name, storedKind(column.kind)});
        // The source's name is kept beside the written one, because attributes are looked up by
        // the former even when the column was renamed.
        result.columns.push_back(column.name);
    }
    return result;
}

std::vector<std::string> overrideLetterCaseWarnings(const std::vector<FireColumn>& columns) {
    std::vector<std::string> warnings;
    std::vector<const char*> keys(std::begin(vek::qor::msn::kLoopPropertyKeys),
                                  std::end(vek::qor::msn::kLoopPropertyKeys));
    keys.push_back(vek::qor::msn::kRelativeHeightKey);
    keys.push_back(vek::qor::msn::kPreTurnAngleKey);
    for (const FireColumn& column : columns) {
        for (const char* key : keys) {
            // An exact match is a real override and needs no warning; only names that differ in
            // case are reported.
            if (column.name != key && equalsIgnoringAsciiCase(column.name, key)) {
                warnings.push_back("column \"" + column.name + "\" differs from the target property \"" + key +
                                   "\" in letter case only; it is kept as an attribute and overrides nothing");
            }
        }
    }
    return warnings;
}

std::size_t planFireBatch(FireReader& fires, const MissionFile& missionTemplate, const FireFields& fields,
                          vek::qor::msn::PlannerDriver::ReplanFunction replan, const BatchSettings& settings,
                          const std::function<void(FireOutcome&)>& deliver) {
    unsigned threads = std::max(settings.threads, 1u);
    // No more planners than fires, where their number is known.
    if (fires.count()) {
        // Three fires with eight threads asked for give three planners; an empty list still gets
        // one, since the ring is never run with none.
        threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(*fires.count(), 1)));
    }
    // One raster, read once for all threads; each thread transforms its places on its own.
    std::vector<std::unique_ptr<TerrainModel>> terrains;
    if (!settings.terrainPath.empty()) {
        // Opened before any planning thread starts, so a raster that cannot be opened fails the
        // call at once. Thread 0 uses this handle and the others get one each, which makes the
        // thread index the index into terrains.
        terrains.push_back(std::make_unique<TerrainModel>(settings.terrainPath));
        for (unsigned i = 1; i < threads; ++i) terrains.push_back(terrains.front()->forAnotherThread());
    }
    // Made here, so that its frame registers GDAL's drivers on this thread, not on a planning one.
    std::optional<RouteTextRenderer> renderer;
    if (settings.renderAs) renderer.emplace(*settings.renderAs, !settings.terrainPath.empty(), fields.fields);
    const FirePlanner planner(missionTemplate, fields, replan, settings);

    FireRing ring(threads, kFiresInHandPerThread);
    // The lambdas hold references to the locals above, which works because run returns or throws
    // only once its threads have ended.
    return ring.run([&](FireFeature& feature) { return fires.next(feature); },
                    [&](unsigned index) -> FireRing::Plan {
                        // Each planning thread's own error handler, terrain handle and
                        // coordinate transformations, kept for as long as it plans.
                        auto worker = std::make_shared<Worker>(settings.messageStream);
                        worker->terrain = terrains.empty() ? nullptr : terrains[index].get();
                        worker->renderer = renderer ? &*renderer : nullptr;
                        worker->rowMaker = settings.geoPackageRows;
                        auto records = std::make_shared<FireReader::RecordMaker>(fires);
                        return [&planner, worker, records](FireFeature& feature, FireRing::Work& work) {
                            // The old outcome points at work.record, so it is dropped before the
                            // record is replaced. Should reading the record throw, no earlier
                            // fire's result is left in the slot.
                            work.outcome = FireOutcome();
                            work.record = records->make(feature);
                            work.outcome = planner.plan(work.record, *worker);
                        };
                    },
                    deliver);
}

}  // namespace firepoint::tools
