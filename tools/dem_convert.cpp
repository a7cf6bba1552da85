/*
 * Turns a source of heights into 250 m mesh files, 50 m mesh files or one DCW file. Both mesh
 * converters take the same path: they move the source's extent onto the Tokyo-datum grid, list the
 * meshes it touches, refuse unsuitable target names, and hand the list to WriteMeshes, which
 * samples, writes and checks the files. The DCW converter samples WGS84 positions directly.
 * Missing heights travel as NaN, and conversion failures come back as text in the result.
 * PrepareOutputFolder is meant to run before the converters, and the source must outlive each
 * conversion, since the height functions refer to it.
 */
#include "tools/dem_convert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "formats/data_path.h"
#include "formats/gsi_mesh_file.h"
#include "formats/usgs_dcw.h"
#include "platform/files.h"
#include "terrain/gsi_mesh.h"
#include "tools/gsi_datum.h"
#include "tools/parallel_jobs.h"

namespace kestal::tools {

namespace fs = std::filesystem;

namespace {

// The code ranges the engine's GSI readers accept.
constexpr int kFirstLatitudeCode = 30, kLastLatitudeCode = 76;
// A latitude code is the latitude times 1.5 and a longitude code the whole degrees past 100. The
// last codes include their whole mesh, so the range ends at 77 / 1.5 = 51°20′ and at 100 + 57 =
// 157°.
constexpr int kFirstLongitudeCode = 22, kLastLongitudeCode = 56;
constexpr const char* kGsiRange = "latitude codes 30 to 76 and longitude codes 22 to 56, "
                                  "that is 20° to 51°20′ N and 122° to 157° E";

// The smallest file the writers make: the header alone.
constexpr std::uintmax_t kHeaderBytes = 1020;

struct Mesh {
    int a, c;         // latitude and longitude codes
    // Each digit runs from 0 to 7; the 250 m meshes leave both at 0.
    int R = 0, C = 0; // second-level row and column digits (50 m)
    std::string name;
};

std::string TwoDigits(int code) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", code);
    return text;
}

// Gives south to north and then west to east, which is not the field order of GeoBox.
std::string BoxText(const GeoBox& box) {
    char text[160];
    std::snprintf(text, sizeof text, "%.5f..%.5f N, %.5f..%.5f E", box.south, box.north, box.west, box.east);
    return text;
}

bool InGsiRange(int a, int c) {
    return a >= kFirstLatitudeCode && a <= kLastLatitudeCode && c >= kFirstLongitudeCode && c <= kLastLongitudeCode;
}

// The source as the GSI files see it: their node (latitude, longitude) on the Tokyo-datum grid
// shows the WGS84 position shifted by the engine's fixed shift.
HeightFunction OnTokyoGrid(const HeightSource& source) {
    // Holds a reference to the source, so the returned function must not outlive it.
    return [&source](double latitude, double longitude) {
        return source.height(latitude + kGsiLatitudeShift, longitude + kGsiLongitudeShift);
    };
}

// The extent of the source in the GSI files' own coordinates.
GeoBox TokyoGridBox(const GeoBox& extent) {
    // Subtracts what OnTokyoGrid adds, so that the meshes listed are those whose shifted nodes can
    // fall inside the source. With the +12" shift an input starting at 36° N starts at 35.99667°
    // here, which also brings in latitude code 53 (53.995 rounded down) below code 54.
    return {extent.south - kGsiLatitudeShift, extent.west - kGsiLongitudeShift, extent.north - kGsiLatitudeShift,
            extent.east - kGsiLongitudeShift};
}

// A file is written to a temporary name and renamed over the earlier one when complete; a name
// taken by a link, a FIFO, a folder or a device is refused before anything is written.
std::string RefusedTarget(const std::string& path) {
    if (!IsNonRegularEntry(path)) return {};
    return "cannot write " + path + ": it is not a regular file (a link, a FIFO, a folder or a device is left " +
           "alone); nothing was written";
}

std::string RefusedMeshTarget(const std::string& folder, const std::vector<Mesh>& meshes) {
    // Goes through the whole list before the first write, so one unsuitable name stops the
    // conversion while the folder's files are still untouched. Meshes that later turn out to hold
    // no data are checked as well.
    for (const Mesh& mesh : meshes)
        if (std::string refused = RefusedTarget(WrittenFilePath(folder, mesh.name)); !refused.empty()) return refused;
    return {};
}

// What make did for one mesh: nothing (no data), or the file it wrote, or a file it could not write.
struct MeshFile {
    // Tells a mesh without data from a failed write, since path is empty in both cases.
    bool attempted = false;
    std::string path; // empty when the write failed
};

// Runs make(i) for each mesh, in parallel when the source allows it, and gathers what they wrote.
ConversionResult WriteMeshes(const HeightSource& source, const std::vector<Mesh>& meshes,
                             const std::function<MeshFile(const Mesh&)>& make, const ProgressFunction& progress) {
    // Each job fills only its own element of a vector that never grows, so this needs no lock.
    std::vector<MeshFile> paths(meshes.size());
    std::mutex lock;
    std::size_t done = 0;
    auto job = [&](std::size_t i) {
        paths[i] = make(meshes[i]);
        // Guards the count and also the progress call, so the callback runs one at a time and sees
        // done rise by one each time, though the mesh names may come in another order.
        const std::lock_guard guard(lock);
        ++done;
        if (progress) progress(done, meshes.size(), meshes[i].name);
    };
    if (source.threadSafe) {
        RunJobs(meshes.size(), job);
    } else {
        for (std::size_t i = 0; i < meshes.size(); ++i) job(i);
    }
    ConversionResult result;
    // Runs once the jobs are over and follows the order of the mesh list, so the result does not
    // depend on which thread finished first.
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (!paths[i].attempted) continue;
        std::error_code error;
        // The overload with an error code reports a vanished file through error instead of
        // throwing.
        const std::uintmax_t size = paths[i].path.empty() ? 0 : fs::file_size(paths[i].path, error);
        if (paths[i].path.empty() || error || size < kHeaderBytes) {
            result.error = "cannot write " + meshes[i].name +
                           " (the disk may be full); the files written before it are " + "complete, " + meshes[i].name +
                           " and the ones after it were not written";
            // With parallel jobs, later meshes may already be on disk when an earlier one failed.
            // Removing them makes the error text true: what remains listed in result.written is
            // the run of files before the failure.
            for (std::size_t j = i + 1; j < meshes.size(); ++j)
                if (paths[j].attempted && !paths[j].path.empty()) fs::remove(paths[j].path, error);
            return result;
        }
        result.written.push_back(paths[i].path);
    }
    return result;
}

} // namespace

std::string PrepareOutputFolder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // The test is whether the folder is there now, not what create_directories returned; error
    // only adds the reason to the message.
    if (!fs::is_directory(folder)) {
        return "cannot make the output folder " + folder + (error ? ": " + error.message() : "");
    }
    // A file of its own that an interrupt removes too.
    std::FILE* probe = nullptr;
    std::string probeName;
    int systemError = 0;
    if (CreateTemporaryBeside((fs::path(folder) / "write-test").string(), probe, probeName, systemError) != kOpenOk)
        return "cannot write into the output folder " + folder;
    // A byte is really written because creating a file can succeed where storing data does not, as
    // on a full disk.
    const bool put = std::fputc('x', probe) != EOF;
    // fclose comes first so that the file is closed even when fputc failed, and because a buffered
    // byte may only fail to reach the disk at this point.
    const bool written = std::fclose(probe) == 0 && put;
    // Comes before the check so that the probe is removed on failure too.
    DiscardTemporary(probeName);
    if (!written) return "cannot write into the output folder " + folder;
    return {};
}

ConversionResult ConvertToSem(const HeightSource& source, const std::string& folder, const ProgressFunction& progress) {
    const GeoBox box = TokyoGridBox(source.extent);
    // Rows are 40′ high, hence the factor 1.5. An edge lying exactly on a mesh border lists the
    // mesh beyond it as well; the data scan in make then drops it if no node has a height.
    const int south = static_cast<int>(std::floor(box.south * 1.5)),
              north = static_cast<int>(std::floor(box.north * 1.5));
    const int west = static_cast<int>(std::floor(box.west)) - 100, east = static_cast<int>(std::floor(box.east)) - 100;

    ConversionResult result;
    std::vector<Mesh> meshes;
    // Kept apart from meshes being empty so that an input outside the format's range and one whose
    // meshes are all left out by the map get different messages.
    bool anyInRange = false;
    for (int a = south; a <= north; ++a)
        for (int c = west; c <= east; ++c) {
            if (!InGsiRange(a, c)) continue;
            anyInRange = true;
            const std::string name = TwoDigits(a) + TwoDigits(c) + ".SEM";
            if (GsiMeshForm(a, c) == 0) {
                result.notes.push_back(name + " left out: the engine reads no 250 m data for this mesh");
                continue;
            }
            meshes.push_back({a, c, 0, 0, name});
        }
    if (!anyInRange) {
        result.error = "the input (" + BoxText(source.extent) + ") lies outside the range of the 250 m mesh files (" +
                       kGsiRange + ")";
        return result;
    }
    if (meshes.empty()) {
        result.error =
            "the engine's mesh map holds no 250 m data for any mesh of the input (" + BoxText(source.extent) + ")";
        return result;
    }
    if (std::string refused = RefusedMeshTarget(folder, meshes); !refused.empty()) {
        result.error = std::move(refused);
        return result;
    }
    const HeightFunction height = OnTokyoGrid(source);
    // May run on several threads at once, so it only reads what it captures. The scan stops at the
    // first node with a height; only a mesh with none costs all 320 × 320 samples, and it then
    // gets no file.
    auto make = [&](const Mesh& m) -> MeshFile {
        bool any = false;
        for (int t = 0; t < 320 && !any; ++t)
            for (int j = 0; j < 320 && !any; ++j)
                any = !std::isnan(height(Grid250Latitude(m.a, t), Grid250Longitude(m.c, j)));
        if (!any) return {};
        // Form 0 was left out while listing, so whatever is not 2 here is compact.
        const auto form = GsiMeshForm(m.a, m.c) == 2 ? MeshForm::Full : MeshForm::Compact;
        return {true, WriteSemFile(folder, m.a, m.c, form, height)};
    };
    ConversionResult written = WriteMeshes(source, meshes, make, progress);
    // WriteMeshes starts a fresh result, so the notes on left-out meshes have to be carried over,
    // ahead of its own.
    written.notes.insert(written.notes.begin(), result.notes.begin(), result.notes.end());
    if (written.error.empty() && written.written.empty()) {
        written.error = "the input holds no data inside any 250 m mesh the engine reads";
    }
    return written;
}

ConversionResult ConvertToMem(const HeightSource& source, const std::string& folder, const ProgressFunction& progress,
                              std::size_t meshLimit) {
    const GeoBox box = TokyoGridBox(source.extent);
    // Second-level rows and columns counted from 0° N and 100° E: 5′ of latitude, 7′30″ of longitude.
    const int south = static_cast<int>(std::floor(box.south * 12)),
              north = static_cast<int>(std::floor(box.north * 12));
    const int west = static_cast<int>(std::floor((box.west - 100) * 8));
    const int east = static_cast<int>(std::floor((box.east - 100) * 8));

    ConversionResult result;
    std::vector<Mesh> meshes;
    for (int q = south; q <= north; ++q)
        for (int p = west; p <= east; ++p) {
            // Splits the fine row and column into a first-level code and a digit. On the grid,
            // 35.36° N 138.73° E gives q = 424 and p = 309, so a = 53, R = 0, c = 38, C = 5 and
            // the file is 533805.MEM. Rounding down keeps the digits within 0 to 7 even for
            // negative p, west of 100° E.
            const int a = static_cast<int>(std::floor(q / 8.0)), c = static_cast<int>(std::floor(p / 8.0));
            if (!InGsiRange(a, c)) continue;
            const int R = q - 8 * a, C = p - 8 * c;
            meshes.push_back(
                {a, c, R, C, TwoDigits(a) + TwoDigits(c) + std::to_string(R) + std::to_string(C) + ".MEM"});
        }
    if (meshes.empty()) {
        result.error = "the input (" + BoxText(source.extent) + ") lies outside the range of the 50 m mesh files (" +
                       kGsiRange + ")";
        return result;
    }
    // Counts meshes the extent touches, before any height is read, so empty ones count towards the
    // limit too.
    if (meshLimit != 0 && meshes.size() > meshLimit) {
        result.error = "the input (" + BoxText(source.extent) + ") covers " + std::to_string(meshes.size()) +
                       " second-level meshes, up to one 50 m file of 200 KB each; give --region to convert a part, " +
                       "or --many-files to write them all";
        return result;
    }
    if (std::string refused = RefusedMeshTarget(folder, meshes); !refused.empty()) {
        result.error = std::move(refused);
        return result;
    }
    const HeightFunction height = OnTokyoGrid(source);
    // Works as in ConvertToSem, on the 200 × 200 nodes of a second-level mesh.
    auto make = [&](const Mesh& m) -> MeshFile {
        bool any = false;
        for (int u = 0; u < 200 && !any; ++u)
            for (int j = 0; j < 200 && !any; ++j)
                any = !std::isnan(height(Grid50Latitude(m.a, m.R, u), Grid50Longitude(m.c, m.C, j)));
        if (!any) return {};
        return {true, WriteMemFile(folder, m.a, m.c, m.R, m.C, height)};
    };
    result = WriteMeshes(source, meshes, make, progress);
    if (result.error.empty() && result.written.empty()) {
        result.error = "the input holds no data inside any 50 m mesh";
    }
    return result;
}

ConversionResult ConvertToDcw(const HeightSource& source, int tableRow, const std::string& folder,
                              const ProgressFunction& progress) {
    ConversionResult result;
    // Must come before the table is indexed below.
    if (tableRow < 0 || tableRow >= static_cast<int>(kDcwFiles.size())) {
        result.error = "there is no DCW table row " + std::to_string(tableRow) + " (rows 0 to 6)";
        return result;
    }
    const DcwFileRow& file = kDcwFiles[static_cast<std::size_t>(tableRow)];
    const GeoBox fileBox{file.south, file.west, file.north, file.east};
    // Only this overlap is handed on for sampling, while the file itself keeps its full extent.
    const GeoBox window = Intersection(source.extent, fileBox);
    if (window.Empty()) {
        result.error = "the input (" + BoxText(source.extent) + ") lies outside the extent of " + file.name + " (" +
                       BoxText(fileBox) + ")";
        return result;
    }
    const std::string path = (fs::path(folder) / file.name).string();
    std::error_code error;
    if (std::string refused = RefusedTarget(path); !refused.empty()) {
        result.error = std::move(refused);
        return result;
    }
    // Passes source.height as it is, without the Tokyo shift, because these nodes are WGS84.
    const std::string written =
        WriteDcwFile(path, tableRow, source.height, DcwWindow{window.south, window.north, window.west, window.east});
    // Two bytes for each node of the whole table row, however small the window. Starting from 2ULL
    // keeps the product out of int arithmetic.
    const std::uintmax_t expected =
        2ULL * static_cast<std::uintmax_t>(file.columns) * static_cast<std::uintmax_t>(file.rows);
    // Relies on evaluation from left to right: the size is asked only after a reported success,
    // and error is read after file_size has set it.
    if (written.empty() || fs::file_size(path, error) != expected || error) {
        result.error = "cannot write " + path + " (the disk may be full)";
        return result;
    }
    if (progress) progress(1, 1, file.name);
    result.written.push_back(path);
    return result;
}

int DcwTableRowOf(const std::string& text) {
    // Only a single digit counts as a row number; "06" goes on to the name search and finds
    // nothing.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '6') return text[0] - '0';
    std::string upper;
    // The cast to unsigned char is required because toupper is undefined for negative values,
    // which bytes of non-ASCII text can be.
    for (char ch : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (std::size_t row = 0; row < kDcwFiles.size(); ++row) {
        const std::string name = kDcwFiles[row].name;
        // Accepts the name with or without its extension, in either case of letters: "jn_dem" and
        // "JN_DEM.bil" find the same row.
        if (upper == name || upper + ".BIL" == name) return static_cast<int>(row);
    }
    return -1;
}

HeightSource GeographicSource(const DemRaster& raster) {
    HeightSource source;
    // Refers to the raster, which must outlive the source. The arguments change places here:
    // heights are asked for by latitude and longitude, while SampleBilinear takes longitude first.
    source.height = [&raster](double latitude, double longitude) {
        return SampleBilinear(raster, longitude, latitude);
    };
    // The box spans pixel centres, not pixel edges, because bilinear sampling needs centres on
    // both sides of a position.
    source.extent = raster.CentreBox();
    return source;
}

} // namespace kestal::tools
