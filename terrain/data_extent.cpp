/*
 * Finds the span of grid rows that the chosen data source could fill, without reading any heights.
 * Mesh files and folders are judged by their names, the Kashmir data by its index in memory and
 * the USGS data by its row count. Each find widens one first-to-last range through Include, so
 * gaps between meshes count as covered. The range may be too wide but must not be too narrow,
 * since rows outside it are taken as sea.
 */
#include "terrain/data_extent.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "terrain/gsi_mesh.h"

namespace kestal {
namespace {

// The first range replaces the defaults instead of being merged, as otherwise row 0 would be drawn
// into the result.
void Include(DataRows& rows, int first, int last) {
    if (!rows.any) {
        rows.any = true;
        rows.first = first;
        rows.last = last;
        return;
    }
    rows.first = std::min(rows.first, first);
    rows.last = std::max(rows.last, last);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The caller must have checked that both characters exist and are digits; "54" gives 54.
int TwoDigitsAt(const std::string& name, std::size_t at) { return (name[at] - '0') * 10 + (name[at + 1] - '0'); }
bool EndsWith(const std::string& name, const char* tail) {
    const std::string end(tail);
    return name.size() >= end.size() && ::strcasecmp(name.c_str() + name.size() - end.size(), tail) == 0;
}
// The length test comes first, so a short name is refused without being read past its end.
bool DigitsAt(const std::string& name, std::size_t count) {
    if (name.size() < count) return false;
    return std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(count), IsDigit);
}

// The folder as a path of this system ("." for the current one).
std::string FolderPath(const std::string& folder) {
    if (folder.empty() || folder == "\\") return ".";
    const std::string path = ResolveDataPath(folder);
    return path.empty() ? "." : path;
}

// A folder that cannot be opened counts as empty. The entries "." and ".." are passed on too, and
// the visitors' name tests drop them.
template <typename Visit> void ForEachEntry(const std::string& folder, Visit visit) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) visit(std::string(entry->d_name));
    ::closedir(dir);
}

// 250 m rows of latitude code a: (a - 51) * 320 to (a - 50) * 320 - 1.
void IncludeGsiMesh(DataRows& rows, int a) { Include(rows, (a - 51) * 320, (a - 50) * 320 - 1); }
// Five times as many rows to a mesh as the 250 m grid: code 54 covers 4800 to 6399 here and 960 to
// 1279 there.
void IncludeMemMesh(DataRows& rows, int a) { Include(rows, (a - 51) * 1600, (a - 50) * 1600 - 1); }

// LLMM.SEM, LLMM.TEM and LLMMAV.TEM of meshes the readers read.
void GsiRows(const Engine& engine, DataRows& rows) {
    ForEachEntry(FolderPath(engine.settings.dataFolder), [&rows](const std::string& name) {
        // The lengths leave room for exactly four digits before the ending, as in 5438.SEM or
        // 5438AV.TEM.
        const bool meshName = (name.size() == 8 && (EndsWith(name, ".SEM") || EndsWith(name, ".TEM"))) ||
                              (name.size() == 10 && EndsWith(name, "AV.TEM"));
        if (!meshName || !DigitsAt(name, 4)) return;
        const int a = TwoDigitsAt(name, 0), c = TwoDigitsAt(name, 2);
        if (GsiMeshForm(a, c) != 0) IncludeGsiMesh(rows, a);
    });
    // The one corrected cell has its height whatever the files hold.
    const TerrainState& terrain = engine.terrain;
    // Row 1122 belongs to latitude code 54; it counts only when the grid's meshes, L to E, include
    // longitude code 37.
    if (terrain.L <= 37 && 37 <= terrain.E) Include(rows, 1122, 1122);
}

// LLMMRC.MEM in the data folder, and the per-mesh folders beside it that the 50 m reader falls back
// to: the folder without its last 5 characters, followed by a mesh code LLMM.
void MemRows(const Engine& engine, DataRows& rows) {
    const std::string& folder = engine.settings.dataFolder;
    ForEachEntry(FolderPath(folder), [&rows](const std::string& name) {
        if (name.size() == 10 && EndsWith(name, ".MEM") && DigitsAt(name, 6))
            IncludeMemMesh(rows, TwoDigitsAt(name, 0));
    });
    // At least two characters must remain once the last five are cut off.
    if (folder.size() <= 6) return;
    // For "/maps/mem5438/" this leaves "/maps/mem"; the parent is then "/maps/" and the start
    // "mem", so "mem5339" beside it is found as mesh 5339.
    const std::string prefix = folder.substr(0, folder.size() - 5);
    const std::size_t split = prefix.find_last_of("/\\");
    const std::string parent = split == std::string::npos ? std::string() : prefix.substr(0, split + 1);
    const std::string start = split == std::string::npos ? prefix : prefix.substr(split + 1);
    ForEachEntry(FolderPath(parent), [&](const std::string& name) {
        if (name.size() != start.size() + 4 || ::strncasecmp(name.c_str(), start.c_str(), start.size()) != 0) return;
        const std::string code = name.substr(start.size());
        // The folder's name is enough; its contents are not looked at.
        if (DigitsAt(code, 4)) IncludeMemMesh(rows, TwoDigitsAt(code, 0));
    });
}

// Second-level meshes with a record in the Kashmir index: 40 rows each.
void KashmirRows(const Engine& engine, DataRows& rows) {
    const auto& table = engine.terrain.meshIndex;
    for (std::size_t latitude = 0; latitude < table.size(); ++latitude) {
        const int a = kLatCodeFirst + static_cast<int>(latitude);
        for (std::size_t entry = 0; entry < table[latitude].size(); ++entry) {
            // A zero entry means that the mesh has no record.
            if (table[latitude][entry] == 0) continue;
            // Eight entries share one latitude step, and eight steps make a first-level mesh.
            // Entry 19 gives R = 2, which for code 54 means rows 1040 to 1079.
            const int R = static_cast<int>(entry / 8 % 8);
            const int first = (a - 51) * 320 + 40 * R;
            Include(rows, first, first + 39);
        }
    }
    const TerrainState& terrain = engine.terrain;
    if (terrain.L <= 37 && 37 <= terrain.E) Include(rows, 1122, 1122);
}

} // namespace

DataRows DataRowsOf(const Engine& engine) {
    DataRows rows;
    switch (engine.settings.sourceKind) {
    case SourceKind::Gsi:
    case SourceKind::Automatic: GsiRows(engine, rows); break;
    case SourceKind::Mesh50: MemRows(engine, rows); break;
    case SourceKind::Kashmir: KashmirRows(engine, rows); break;
    case SourceKind::Usgs:
        // Without rows the result stays empty, where a range of 0 to -1 would wrongly be marked as
        // data.
        if (engine.terrain.T > 0) Include(rows, 0, engine.terrain.T - 1);
        break;
    case SourceKind::NoTerrain: break;
    }
    return rows;
}

} // namespace kestal
