#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class GDALDataset;
class GDALRasterBand;

namespace firepoint::tools {

/// A raster whose cells cannot be read: the terrain model cannot be trusted anywhere.
class TerrainReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The lowest and highest heights (metres) a real surface of the Earth can have, with a margin:
/// the Dead Sea's shore lies at -430 m, Everest at 8 849 m. A cell beyond them (a no-data value
/// the raster does not declare, such as the largest float, or a damaged cell) is no-data.
constexpr double kLowestTerrainMetres = -500.0;
constexpr double kHighestTerrainMetres = 9000.0;

/// The cells of a raster's first band, read block by block as they are first needed and kept,
/// so that any number of threads read heights without a lock and without GDAL's own block cache
/// (which takes a process-wide lock on every read). Each block is read once; a cell that is not
/// a height a surface can have, or holds the band's no-data value, is kept as NaN.
///
/// What is kept is bounded (`kMostCachedBytes`); beyond that, and for a block GDAL cannot read
/// whole (a file cut short), cells are read from the file as they are asked for, one thread at a
/// time, so that the part of a damaged file still there is used and a lost part fails as a read.
class TerrainCells {
public:
    /// Heights kept in memory at most, over all blocks: a full 1-arc-second tile (3601 x 3601
    /// cells of 16-bit or 32-bit heights) takes 52 MB of it.
    static constexpr std::size_t kMostCachedBytes = std::size_t{512} << 20;
    /// Cells per side of a kept block.
    static constexpr int kBlockCells = 256;

    /// Takes over `dataset` (its first band holds the heights); `path` names it in errors.
    TerrainCells(GDALDataset* dataset, std::string path);
    ~TerrainCells();
    TerrainCells(const TerrainCells&) = delete;
    TerrainCells& operator=(const TerrainCells&) = delete;

    int columns() const noexcept { return columns_; }
    int rows() const noexcept { return rows_; }

    /// The `width` x `height` cells (at most 2 x 2) from `column`, `row`, row by row, into
    /// `heights`: metres, NaN where a cell is no-data. Throws `TerrainReadError` naming the file
    /// and GDAL's reason when they cannot be read.
    void read(int column, int row, int width, int height, double* heights) const;

    /// The 2 x 2 cells from `column`, `row` into `heights`, as `read` gives them, when they lie in
    /// one block already in memory as floats (nearly every window a leg's samples ask for once
    /// the blocks under it are read); false, and nothing read, otherwise. Inline, without a lock.
    bool readKept(int column, int row, double* heights) const noexcept {
        constexpr int last = kBlockCells - 1;
        if (blockCount_ == 0 || column < 0 || row < 0 || column + 1 >= columns_ || row + 1 >= rows_ ||
            (column & last) == last || (row & last) == last) {
            return false;
        }
        const std::size_t index =
            static_cast<std::size_t>(row / kBlockCells) * static_cast<std::size_t>(blocksAcross_) +
            static_cast<std::size_t>(column / kBlockCells);
        const Block* block = slots_[index].load(std::memory_order_acquire);
        if (block == nullptr || block->narrow.empty()) return false;
        const std::size_t stride = static_cast<std::size_t>(block->width);
        const float* first = block->narrow.data() + static_cast<std::size_t>(row - block->row) * stride +
                             static_cast<std::size_t>(column - block->column);
        heights[0] = static_cast<double>(first[0]);
        heights[1] = static_cast<double>(first[1]);
        heights[2] = static_cast<double>(first[stride]);
        heights[3] = static_cast<double>(first[stride + 1]);
        return true;
    }

private:
    struct Block {
        int column = 0;  // of its first cell
        int row = 0;
        int width = 0;
        bool fromFile = false;  // not kept: its cells are read from the file as asked for
        std::vector<float> narrow;
        std::vector<double> wide;

        double at(int c, int r) const noexcept {
            const std::size_t i = static_cast<std::size_t>(r - row) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(c - column);
            return narrow.empty() ? wide[i] : static_cast<double>(narrow[i]);
        }
    };
    const Block* blockAt(int blockColumn, int blockRow) const;
    const Block* load(std::size_t index, int blockColumn, int blockRow) const;
    void readFromFile(int column, int row, int width, int height, double* heights) const;
    double heightOf(double value) const noexcept;

    std::string path_;
    std::unique_ptr<GDALDataset, void (*)(GDALDataset*)> dataset_;
    GDALRasterBand* band_ = nullptr;
    int columns_ = 0;
    int rows_ = 0;
    bool hasNoData_ = false;
    double noData_ = 0.0;
    // Heights of 16-bit and 32-bit float bands fit a float exactly; others are kept as doubles.
    bool narrow_ = false;
    int blocksAcross_ = 0;
    std::size_t blockCount_ = 0;
    // One slot per block: null until read; read without a lock once set.
    std::unique_ptr<std::atomic<const Block*>[]> slots_;
    // Guards the dataset (GDAL's handles are not shared between threads), the blocks' storage
    // and the budget.
    mutable std::mutex mutex_;
    mutable std::vector<std::unique_ptr<Block>> blocks_;
    mutable std::size_t cachedBytes_ = 0;
    // Stands for every block whose cells are read from the file.
    std::unique_ptr<Block> fromFile_;
};

}  // namespace firepoint::tools
