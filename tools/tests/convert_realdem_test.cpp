// The converter on real SRTM data of Mt Fuji, against the same terrain already converted to the
// engine's formats. The data lie beside the project and are not part of it; without them the
// tests are skipped.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/usgs_dcw.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal::tools {
namespace {

namespace fs = std::filesystem;

const fs::path kRealDem = fs::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "realdem";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The heights of a grid of nodes, row 0 in the north; NaN where there is no data.
struct NodeGrid {
    int rows = 0, columns = 0;
    std::vector<double> heights;
    double At(int row, int column) const {
        return heights[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                       static_cast<std::size_t>(column)];
    }
};

// A GSI mesh file as the format describes it: a 1020-byte header with the row map at 225 (only
// for compact files), then one record per stored row, five characters a value.
NodeGrid ReadGsiFile(const fs::path& path, int rows, int columns, int recordBytes, bool useRowMap) {
    const std::string bytes = ReadAll(path);
    NodeGrid grid{rows, columns, std::vector<double>(static_cast<std::size_t>(rows * columns), std::nan(""))};
    int record = 0;
    for (int k = 0; k < rows; ++k) {
        const bool stored = !useRowMap || bytes.at(static_cast<std::size_t>(225 + k)) != '0';
        if (!stored) continue;
        const int at = 1020 + recordBytes * (useRowMap ? record : k);
        ++record;
        for (int j = 0; j < columns; ++j) {
            const char* field = bytes.data() + at + 5 * j;
            if (field[0] == '-') continue;
            double h = 0;
            for (int d = 0; d < 4; ++d) h = h * 10 + (field[d] - '0');
            grid.heights[static_cast<std::size_t>(k * columns + j)] = h + (field[4] - '0') / 10.0;
        }
    }
    return grid;
}

// A DCW file: big-endian 16-bit feet, north row first; 0 and below are no data.
NodeGrid ReadDcwFile(const fs::path& path, int rows, int columns) {
    const std::string bytes = ReadAll(path);
    NodeGrid grid{rows, columns,
                  std::vector<double>(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns))};
    for (std::size_t i = 0; i < grid.heights.size() && 2 * i + 1 < bytes.size(); ++i) {
        const auto v = static_cast<std::int16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                                 static_cast<unsigned char>(bytes[2 * i + 1]));
        grid.heights[i] = v > 0 ? v * 0.3048 : std::nan("");
    }
    return grid;
}

// A node at the edge of the data: one of its eight neighbours has data and another has none, or
// it lies on the border of the file.
bool AtDataEdge(const NodeGrid& grid, int row, int column) {
    bool data = false, none = false;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            const int r = row + dr, c = column + dc;
            if (r < 0 || c < 0 || r >= grid.rows || c >= grid.columns) return true;
            (std::isnan(grid.At(r, c)) ? none : data) = true;
        }
    return data && none;
}

struct Comparison {
    int both = 0, differentNoData = 0;
    double largestDifference = 0;
};

Comparison Compare(const NodeGrid& converted, const NodeGrid& provided) {
    Comparison result;
    for (int r = 0; r < provided.rows; ++r)
        for (int c = 0; c < provided.columns; ++c) {
            const double a = converted.At(r, c), b = provided.At(r, c);
            if (std::isnan(a) != std::isnan(b)) {
                if (!AtDataEdge(provided, r, c)) ++result.differentNoData;
            } else if (!std::isnan(a)) {
                ++result.both;
                result.largestDifference = std::max(result.largestDifference, std::abs(a - b));
            }
        }
    return result;
}

std::set<std::string> FilesOf(const fs::path& folder, const std::string& extension) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension) names.insert(entry.path().filename().string());
    return names;
}

class RealDemConversion : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists(kRealDem / "fuji_dem.tif")) return;
        output_ = new fixtures::TempFolder;
        const std::string command = std::string("\"") + KESTAL_CONVERT_EXE + "\" --sem --mem --dcw JN_DEM -o \"" +
                                    output_->Path() + "\" \"" + (kRealDem / "fuji_dem.tif").string() +
                                    "\" > /dev/null 2>&1";
        status_ = std::system(command.c_str());
    }
    static void TearDownTestSuite() {
        delete output_;
        output_ = nullptr;
    }
    void SetUp() override {
        if (!output_) GTEST_SKIP() << "no real elevation data beside the project";
        ASSERT_EQ(status_, 0) << "the converter failed on fuji_dem.tif";
    }
    static fs::path Output() { return output_->Path(); }

private:
    static inline fixtures::TempFolder* output_ = nullptr;
    static inline int status_ = -1;
};

struct FormatCase {
    const char* folder;
    const char* extension;
    int rows, columns, recordBytes;
    bool rowMap;
    double tolerance; // metres
};

constexpr FormatCase formatCases[] = {
    {"gsi250", ".SEM", 320, 320, 1611, false, 0.1},
    {"gsi50", ".MEM", 200, 200, 1011, true, 0.1},
};

TEST_F(RealDemConversion, MeshFilesReproduceTheProvidedHeights) {
    for (const FormatCase& f : formatCases) {
        const std::set<std::string> provided = FilesOf(kRealDem / f.folder, f.extension);
        ASSERT_FALSE(provided.empty()) << f.folder;
        EXPECT_EQ(FilesOf(Output(), f.extension), provided) << f.folder;
        int both = 0;
        for (const std::string& name : provided) {
            const NodeGrid theirs = ReadGsiFile(kRealDem / f.folder / name, f.rows, f.columns, f.recordBytes, f.rowMap);
            const NodeGrid ours = ReadGsiFile(Output() / name, f.rows, f.columns, f.recordBytes, f.rowMap);
            const Comparison c = Compare(ours, theirs);
            EXPECT_LE(c.largestDifference, f.tolerance + 1e-9) << name;
            EXPECT_EQ(c.differentNoData, 0) << name << ": nodes with data in one file only, away from the edge";
            both += c.both;
        }
        EXPECT_GT(both, 1000) << f.folder;
    }
}

TEST_F(RealDemConversion, DcwFileReproducesTheProvidedHeights) {
    const DcwFileRow& file = kDcwFiles[5];
    ASSERT_EQ(fs::file_size(Output() / file.name), fs::file_size(kRealDem / "usgs" / file.name));
    const NodeGrid theirs = ReadDcwFile(kRealDem / "usgs" / file.name, file.rows, file.columns);
    const NodeGrid ours = ReadDcwFile(Output() / file.name, file.rows, file.columns);
    const Comparison c = Compare(ours, theirs);
    EXPECT_LE(c.largestDifference, 0.3048 + 1e-9) << "more than the rounding to whole feet";
    EXPECT_EQ(c.differentNoData, 0) << "nodes with data in one file only, away from the edge";
    EXPECT_GT(c.both, 1000);
}

} // namespace
} // namespace kestal::tools
