/*
 * Keeps a run's outputs in the order added and commits them in three passes over that list.
 */
#include "files/OutputSet.h"

namespace firepoint::tools {

OutputFile& OutputSet::add(const std::string& path) {
    // Each lives on the heap, so references returned earlier survive the vector's growth.
    outputs_.push_back(std::make_unique<OutputFile>(path));
    return *outputs_.back();
}

void OutputSet::commit() {
    for (const auto& output : outputs_) output->prepare();
    for (const auto& output : outputs_)
        if (output->writesThrough()) output->commit();
    for (const auto& output : outputs_)
        if (!output->writesThrough()) output->commit();
}

}  // namespace firepoint::tools
