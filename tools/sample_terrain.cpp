#include "tools/sample_terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "formats/gsi_mesh_file.h"
#include "platform/cp932.h"
#include "terrain/gsi_mesh.h"
#include "tools/gsi_datum.h"
#include "tools/parallel_jobs.h"
#include "tools/sample_landscape.h"

namespace kestal::tools {

namespace {

namespace fs = std::filesystem;

// 250 m meshes: latitude codes 51..55 (34° to 37°20′ N) and longitude codes 36..40 (136° to
// 141° E), the five meshes of the default view's grid and the rows its passes read.
constexpr int kSemSouthCode = 51, kSemNorthCode = 55, kSemWestCode = 36, kSemEastCode = 40;
// 50 m meshes: second-level rows from 35°20′ to 36°20′ N and columns from 137°30′ to 139° E,
// around the main form's starting view and as far north as its 50 km reach.
constexpr int kMemSouthRow = 53 * 8, kMemNorthRow = 54 * 8 + 3;         // second-level rows counted from 0° N
constexpr int kMemWestColumn = 37 * 8 + 4, kMemEastColumn = 38 * 8 + 7; // columns from 100° E

// The smallest file the writers make: the header alone.
constexpr std::uintmax_t kHeaderBytes = 1020;

// The summits: local tops on a 0.01° grid over the land, refined to the top of the 250 m grid
// nearby, kept when at least kSummitSpacing km from every higher one kept.
constexpr double kScanSouth = 34.70, kScanNorth = 36.40, kScanWest = 136.05, kScanEast = 140.95, kScanStep = 0.01;
constexpr double kSummitSpacing = 6.0; // kilometres
constexpr std::size_t kSummitCount = 16;
// Invented names, given to the other summits from the highest down; the volcano and the starting
// view's summit have their own.
constexpr const char* kVolcanoName = "見本富士";
constexpr const char* kStartingViewSummitName = "見本岳";
constexpr const char* kSummitNames[] = {
    "見本槍",   "見本剣",   "見本白峰", "見本黒岳", "見本赤岳",   "見本青岳", "見本鷲岳",
    "見本鷹岳", "見本熊岳", "見本鹿岳", "見本丸山", "見本三ツ岳", "見本雪岳", "見本霧岳",
};
constexpr double kStartingViewLatitude = 35.0 + 40.0 / 60 + 17.0 / 3600,
                 kStartingViewLongitude = 138.0 + 14.0 / 60 + 31.0 / 3600;
constexpr double kVolcanoLatitude = 35.38, kVolcanoLongitude = 137.95;

double KmBetween(double latitude1, double longitude1, double latitude2, double longitude2) {
    return std::hypot((latitude1 - latitude2) * 110.95, (longitude1 - longitude2) * 91.19);
}

// The summit as the 250 m grid the engine draws by default shows it (its nodes at the centres of
// the cells). The landscape's finest crests are narrower than the grid, so a top of the model
// itself may stand hundreds of metres above the ground drawn. The climb looks for the node whose
// 3 x 3 block of nodes stands highest at its lowest, a top that is no single sharp node, and the
// summit's height is the highest node of that block, so an eye placed there is never below the
// ground drawn around it. The grid is the Tokyo-datum grid of the mesh files (7.5″ by 11.25″),
// drawn shifted by +12″ of latitude, −12″ of longitude and 39 m of height; the summit is returned
// where it is drawn (to the whole second), as a viewpoint typed on WGS84 means it.
void ClimbToGridTop(const SampleLandscape& landscape, double& latitude, double& longitude, double& height) {
    constexpr double rowStep = 1.0 / 480, columnStep = 1.0 / 320; // degrees
    const auto node = [&](long row, long column) {
        const double h = SampleHeightOnTokyoGrid(landscape, (static_cast<double>(row) + 0.5) * rowStep,
                                                 (static_cast<double>(column) + 0.5) * columnStep);
        return std::isnan(h) ? 0.0 : h;
    };
    const auto block = [&](long row, long column, bool highest) {
        double value = node(row, column);
        for (long dr = -1; dr <= 1; ++dr)
            for (long dc = -1; dc <= 1; ++dc)
                value = highest ? std::max(value, node(row + dr, column + dc))
                                : std::min(value, node(row + dr, column + dc));
        return value;
    };
    long row = std::lround((latitude - kGsiLatitudeShift) / rowStep - 0.5);
    long column = std::lround((longitude - kGsiLongitudeShift) / columnStep - 0.5);
    double score = block(row, column, false);
    for (bool climbed = true; climbed;) {
        climbed = false;
        long bestRow = row, bestColumn = column;
        for (long dr = -1; dr <= 1; ++dr)
            for (long dc = -1; dc <= 1; ++dc) {
                const double s = block(row + dr, column + dc, false);
                if (s > score) score = s, bestRow = row + dr, bestColumn = column + dc, climbed = true;
            }
        row = bestRow, column = bestColumn;
    }
    height = block(row, column, true) + kGsiHeightShift;
    latitude = std::round(((static_cast<double>(row) + 0.5) * rowStep + kGsiLatitudeShift) * 3600) / 3600;
    longitude = std::round(((static_cast<double>(column) + 0.5) * columnStep + kGsiLongitudeShift) * 3600) / 3600;
}

// DD.MMSS of a position to the whole second.
std::string DegreesMinutesSeconds(double degrees) {
    const long seconds = std::lround(std::abs(degrees) * 3600);
    char text[32];
    std::snprintf(text, sizeof text, "%s%ld.%02ld%02ld", degrees < 0 ? "-" : "", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

} // namespace

std::vector<MeshCode> SampleSemMeshes() {
    std::vector<MeshCode> meshes;
    for (int a = kSemSouthCode; a <= kSemNorthCode; ++a)
        for (int c = kSemWestCode; c <= kSemEastCode; ++c)
            if (GsiMeshForm(a, c) != 0) meshes.push_back({a, c});
    return meshes;
}

std::vector<MeshCode> SampleMemMeshes() {
    std::vector<MeshCode> meshes;
    for (int q = kMemSouthRow; q <= kMemNorthRow; ++q)
        for (int p = kMemWestColumn; p <= kMemEastColumn; ++p) meshes.push_back({q / 8, p / 8, q % 8, p % 8});
    return meshes;
}

std::vector<SampleSummit> SampleSummits() {
    const SampleLandscape landscape;
    struct Top {
        double latitude, longitude, height;
    };
    std::vector<Top> tops;
    const int rows = static_cast<int>(std::lround((kScanNorth - kScanSouth) / kScanStep));
    const int columns = static_cast<int>(std::lround((kScanEast - kScanWest) / kScanStep));
    std::vector<double> grid(static_cast<std::size_t>((rows + 1) * (columns + 1)));
    const auto at = [&](int i, int j) -> double& { return grid[static_cast<std::size_t>(i * (columns + 1) + j)]; };
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            const double h = landscape.Height(kScanSouth + i * kScanStep, kScanWest + j * kScanStep);
            at(i, j) = std::isnan(h) ? -1.0 : h;
        }
    for (int i = 1; i < rows; ++i)
        for (int j = 1; j < columns; ++j) {
            const double h = at(i, j);
            bool top = h > 0;
            for (int di = -1; di <= 1 && top; ++di)
                for (int dj = -1; dj <= 1 && top; ++dj)
                    if ((di != 0 || dj != 0) && at(i + di, j + dj) >= h) top = false;
            if (top) tops.push_back({kScanSouth + i * kScanStep, kScanWest + j * kScanStep, h});
        }
    // The two landmarks are tops wherever the scan's grid falls.
    tops.push_back({kStartingViewLatitude, kStartingViewLongitude,
                    landscape.Height(kStartingViewLatitude, kStartingViewLongitude)});
    tops.push_back({kVolcanoLatitude, kVolcanoLongitude, landscape.Height(kVolcanoLatitude, kVolcanoLongitude)});
    // The starting view's summit keeps its own position and the model's height there, drawn 39 m
    // higher on WGS84 like every height of the files.
    for (std::size_t t = 0; t + 2 < tops.size(); ++t)
        ClimbToGridTop(landscape, tops[t].latitude, tops[t].longitude, tops[t].height);
    ClimbToGridTop(landscape, tops.back().latitude, tops.back().longitude, tops.back().height);

    // The two landmarks are kept first; the other tops are kept from the highest down.
    std::vector<SampleSummit> summits = {
        {kStartingViewSummitName, tops[tops.size() - 2].latitude, tops[tops.size() - 2].longitude,
         static_cast<int>(std::lround(tops[tops.size() - 2].height + kGsiHeightShift))},
        {kVolcanoName, tops.back().latitude, tops.back().longitude, static_cast<int>(std::lround(tops.back().height))},
    };
    tops.resize(tops.size() - 2);
    std::stable_sort(tops.begin(), tops.end(), [](const Top& a, const Top& b) { return a.height > b.height; });
    std::size_t nextName = 0;
    for (const Top& top : tops) {
        if (summits.size() >= kSummitCount) break;
        const bool crowded = std::any_of(summits.begin(), summits.end(), [&](const SampleSummit& s) {
            return KmBetween(s.latitude, s.longitude, top.latitude, top.longitude) < kSummitSpacing;
        });
        if (crowded) continue;
        summits.push_back(
            {kSummitNames[nextName++], top.latitude, top.longitude, static_cast<int>(std::lround(top.height))});
    }
    std::stable_sort(summits.begin(), summits.end(),
                     [](const SampleSummit& a, const SampleSummit& b) { return a.height > b.height; });
    return summits;
}

std::string WriteSamplePeakList(const std::string& folder) {
    std::string text = "; Kestal の見本地形の山頂（みねかごデータ）\r\n"
                       "; 見本地形は合成された架空の地形です。山名はすべて架空のもので、実在の山ではありません。\r\n"
                       "; 緯度・経度は 度.分秒、標高は m で、どちらも WGS84 です（地形を描く位置と高さ）。\r\n"
                       ";山名 緯度 経度 標高 備考\r\n";
    for (const SampleSummit& summit : SampleSummits()) {
        // The remark after the height ends the height's token, as the format wants a blank there.
        text += std::string(summit.name) + ' ' + DegreesMinutesSeconds(summit.latitude) + ' ' +
                DegreesMinutesSeconds(summit.longitude) + ' ' + std::to_string(summit.height) + " 架空\r\n";
    }
    const fs::path path = fs::path(folder) / kSamplePeakList;
    std::ofstream out(path, std::ios::binary);
    out << Utf8ToCp932(text);
    out.close();
    if (!out) return "cannot write " + path.string();
    return {};
}

std::string WriteSampleTerrain(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder)) return "cannot make the folder " + folder;
    const fs::path marker = fs::path(folder) / kCompleteMarker;
    fs::remove(marker, error);

    const SampleLandscape landscape;
    const HeightFunction height = [&landscape](double latitude, double longitude) {
        return SampleHeightOnTokyoGrid(landscape, latitude, longitude);
    };
    const std::vector<MeshCode> sem = SampleSemMeshes();
    const std::vector<MeshCode> mem = SampleMemMeshes();

    std::mutex failedLock;
    std::string failed;
    RunJobs(sem.size() + mem.size(), [&](std::size_t i) {
        std::string path;
        if (i < sem.size()) {
            const MeshCode& m = sem[i];
            const auto form = GsiMeshForm(m.latitudeCode, m.longitudeCode) == 2 ? MeshForm::Full : MeshForm::Compact;
            path = WriteSemFile(folder, m.latitudeCode, m.longitudeCode, form, height);
        } else {
            const MeshCode& m = mem[i - sem.size()];
            path = WriteMemFile(folder, m.latitudeCode, m.longitudeCode, m.row, m.column, height);
        }
        std::error_code sizeError;
        if (fs::file_size(path, sizeError) < kHeaderBytes || sizeError) {
            const std::lock_guard lock(failedLock);
            if (failed.empty()) failed = "cannot write " + path;
        }
    });
    if (!failed.empty()) return failed;
    if (const std::string peaks = WriteSamplePeakList(folder); !peaks.empty()) return peaks;

    std::ofstream out(marker);
    out << "Synthetic sample terrain: " << sem.size() << " files of 250 m mesh, " << mem.size()
        << " files of 50 m mesh.\n";
    out.close();
    if (!out) return "cannot write " + marker.string();
    return {};
}

} // namespace kestal::tools
