/*
 * Serves terrain heights from memory where it can and from the raster file where it cannot. A read
 * looks up the blocks under its window; a block's first use loads it under the mutex and publishes
 * it through an atomic slot, so later reads of it take no lock. Blocks that are not kept share one
 * marker, which sends the whole window to the file. Both ways pass cells through the same height
 * check, so callers see NaN for no-data whichever way was taken.
 */
#include "terrain/TerrainCells.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "messages/GdalReason.h"

namespace firepoint::tools {
namespace {

void closeDataset(GDALDataset* dataset) {
    GDALClose(GDALDataset::ToHandle(dataset));
}

// More blocks than this (a raster of more than 2^38 cells, which a VRT can claim) are not given
// slots of their own: such a raster is read from the file, cell window by cell window.
constexpr std::size_t kMostBlocks = std::size_t{1} << 22;

// A float's 24-bit significand holds each 16-bit integer exactly, so these types lose nothing at
// half the memory of doubles.
bool fitsAFloat(GDALDataType type) {
    switch (type) {
        case GDT_Byte:
        case GDT_UInt16:
        case GDT_Int16:
        case GDT_Float32: return true;
        default: return false;
    }
}

}  // namespace

// dataset_ owns the raster before the allocations in the body, so it is closed even if one of them
// throws.
TerrainCells::TerrainCells(GDALDataset* dataset, std::string path)
        : path_(std::move(path)), dataset_(dataset, closeDataset), fromFile_(std::make_unique<Block>()) {
    fromFile_->fromFile = true;
    band_ = dataset_->GetRasterBand(1);
    columns_ = dataset_->GetRasterXSize();
    rows_ = dataset_->GetRasterYSize();
    int hasNoData = FALSE;
    noData_ = band_->GetNoDataValue(&hasNoData);
    hasNoData_ = hasNoData != FALSE;
    narrow_ = fitsAFloat(band_->GetRasterDataType());
    // Rounds up so that a partial block at the edge counts: 3601 columns give 15 blocks, the last
    // one 17 cells wide.
    blocksAcross_ = (columns_ + kBlockCells - 1) / kBlockCells;
    const std::size_t blocksDown = static_cast<std::size_t>((rows_ + kBlockCells - 1) / kBlockCells);
    const std::size_t count = static_cast<std::size_t>(blocksAcross_) * blocksDown;
    // Otherwise blockCount_ stays 0, which makes blockAt answer with the file marker and never
    // touch slots_.
    if (columns_ > 0 && rows_ > 0 && count <= kMostBlocks) {
        blockCount_ = count;
        slots_ = std::make_unique<std::atomic<const Block*>[]>(count);
        for (std::size_t i = 0; i < count; ++i) slots_[i].store(nullptr, std::memory_order_relaxed);
    }
}

TerrainCells::~TerrainCells() = default;

double TerrainCells::heightOf(double value) const noexcept {
    // This test also covers a no-data value of NaN, which the equality below could never match.
    if (!std::isfinite(value) || value < kLowestTerrainMetres || value > kHighestTerrainMetres) return std::nan("");
    if (hasNoData_ && value == noData_) return std::nan("");
    return value;
}

void TerrainCells::read(int column, int row, int width, int height, double* heights) const {
    const int lastColumn = column + width - 1;
    const int lastRow = row + height - 1;
    // Comparing the first and last cell is enough: columns 255 and 256 fall in blocks 0 and 1, so
    // that window takes the general way below.
    if (column / kBlockCells == lastColumn / kBlockCells && row / kBlockCells == lastRow / kBlockCells) {
        // Nearly every window lies in one block: one look-up for its cells.
        const Block* block = blockAt(column / kBlockCells, row / kBlockCells);
        if (block->fromFile) {
            readFromFile(column, row, width, height, heights);
            return;
        }
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) heights[r * width + c] = block->at(column + c, row + r);
        }
        return;
    }
    // One entry per cell, which is why a window may hold at most four cells.
    const Block* blocks[4] = {};
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const Block* block = blockAt((column + c) / kBlockCells, (row + r) / kBlockCells);
            // The marker holds no cells to index, so a single such block sends the whole window to
            // the file.
            if (block->fromFile) {
                readFromFile(column, row, width, height, heights);
                return;
            }
            blocks[r * width + c] = block;
        }
    }
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) heights[r * width + c] = blocks[r * width + c]->at(column + c, row + r);
    }
}

const TerrainCells::Block* TerrainCells::blockAt(int blockColumn, int blockRow) const {
    if (blockCount_ == 0) return fromFile_.get();
    const std::size_t index = static_cast<std::size_t>(blockRow) * static_cast<std::size_t>(blocksAcross_) +
                              static_cast<std::size_t>(blockColumn);
    // Pairs with the release store in load: a thread that sees the pointer also sees the block's
    // filled cells.
    const Block* block = slots_[index].load(std::memory_order_acquire);
    return block != nullptr ? block : load(index, blockColumn, blockRow);
}

const TerrainCells::Block* TerrainCells::load(std::size_t index, int blockColumn, int blockRow) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Another thread may have loaded the block while this one waited for the mutex; without this
    // second look it would be read and counted against the budget twice.
    if (const Block* block = slots_[index].load(std::memory_order_acquire)) return block;
    auto block = std::make_unique<Block>();
    block->column = blockColumn * kBlockCells;
    block->row = blockRow * kBlockCells;
    // The width is also the row stride that Block::at uses, so an edge block is packed without
    // padding.
    block->width = std::min(kBlockCells, columns_ - block->column);
    const int height = std::min(kBlockCells, rows_ - block->row);
    const std::size_t cells = static_cast<std::size_t>(block->width) * static_cast<std::size_t>(height);
    const std::size_t bytes = cells * (narrow_ ? sizeof(float) : sizeof(double));
    const Block* kept = fromFile_.get();
    if (cachedBytes_ + bytes <= kMostCachedBytes) {
        bool read = false;
        {
            // A block that cannot be read whole is read cell window by cell window, where the
            // failure, if any, is reported; here it is only a reason not to keep the block.
            const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
            const CPLErrorStateBackuper keep;
            if (narrow_) {
                block->narrow.resize(cells);
                read = band_->RasterIO(GF_Read, block->column, block->row, block->width, height, block->narrow.data(),
                                       block->width, height, GDT_Float32, 0, 0, nullptr) == CE_None;
                for (float& value : block->narrow) value = static_cast<float>(heightOf(value));
            } else {
                block->wide.resize(cells);
                read = band_->RasterIO(GF_Read, block->column, block->row, block->width, height, block->wide.data(),
                                       block->width, height, GDT_Float64, 0, 0, nullptr) == CE_None;
                for (double& value : block->wide) value = heightOf(value);
            }
        }
        if (read) {
            cachedBytes_ += bytes;
            kept = block.get();
            // The vector owns the block through a pointer, so its growth never moves the block and
            // the addresses in the slots stay valid.
            blocks_.push_back(std::move(block));
        }
    }
    // Stored last, once the cells are complete. After a failed read or a spent budget the marker
    // goes in instead, so the block is not tried again.
    slots_[index].store(kept, std::memory_order_release);
    return kept;
}

// Takes the same non-recursive mutex as load, so it must be called without it held; read does so
// after blockAt has returned.
void TerrainCells::readFromFile(int column, int row, int width, int height, double* heights) const {
    std::lock_guard<std::mutex> lock(mutex_);
    CPLErrorReset();
    if (band_->RasterIO(GF_Read, column, row, width, height, heights, width, height, GDT_Float64, 0, 0, nullptr) !=
        CE_None) {
        // A file cut short or damaged: no place has a height it can be trusted for.
        throw TerrainReadError("terrain model " + path_ +
                               ": cannot read its heights: " + gdalReason(path_, "the read failed"));
    }
    for (int i = 0; i < width * height; ++i) heights[i] = heightOf(heights[i]);
}

}  // namespace firepoint::tools
