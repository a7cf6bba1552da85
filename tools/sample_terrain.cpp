#include "tools/sample_terrain.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "terrain/gsi_mesh.h"
#include "tests/fixtures/format_writers.h"
#include "tools/parallel_jobs.h"
#include "tools/sample_landscape.h"

namespace kestal::tools {

namespace {

namespace fs = std::filesystem;

// 250 m meshes: latitude codes 51..55 (34° to 37°20′ N) and longitude codes 36..40 (136° to
// 141° E), the five meshes of the default view's grid and the rows its passes read.
constexpr int kSemSouthCode = 51, kSemNorthCode = 55, kSemWestCode = 36, kSemEastCode = 40;
// 50 m meshes: second-level rows from 35°20′ to 36°20′ N and columns from 137°30′ to 139° E,
// around the design view and as far north as its 50 km reach.
constexpr int kMemSouthRow = 53 * 8, kMemNorthRow = 54 * 8 + 3; // second-level rows counted from 0° N
constexpr int kMemWestColumn = 37 * 8 + 4, kMemEastColumn = 38 * 8 + 7; // columns from 100° E

// The smallest file the writers make: the header alone.
constexpr std::uintmax_t kHeaderBytes = 1020;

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

std::string WriteSampleTerrain(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder)) return "cannot make the folder " + folder;
    const fs::path marker = fs::path(folder) / kCompleteMarker;
    fs::remove(marker, error);

    const SampleLandscape landscape;
    const fixtures::HeightFunction height = [&landscape](double latitude, double longitude) {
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
            const auto form = GsiMeshForm(m.latitudeCode, m.longitudeCode) == 2 ? fixtures::MeshForm::Full
                                                                                 : fixtures::MeshForm::Compact;
            path = fixtures::WriteSemFile(folder, m.latitudeCode, m.longitudeCode, form, height);
        } else {
            const MeshCode& m = mem[i - sem.size()];
            path = fixtures::WriteMemFile(folder, m.latitudeCode, m.longitudeCode, m.row, m.column, height);
        }
        std::error_code sizeError;
        if (fs::file_size(path, sizeError) < kHeaderBytes || sizeError) {
            const std::lock_guard lock(failedLock);
            if (failed.empty()) failed = "cannot write " + path;
        }
    });
    if (!failed.empty()) return failed;

    std::ofstream out(marker);
    out << "Synthetic sample terrain: " << sem.size() << " files of 250 m mesh, " << mem.size()
        << " files of 50 m mesh.\n";
    out.close();
    if (!out) return "cannot write " + marker.string();
    return {};
}

} // namespace kestal::tools
