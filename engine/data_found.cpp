#include "engine/data_found.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <system_error>

namespace kestal {

namespace {

// Names listed on the console; the rest are counted.
constexpr std::size_t kListedNames = 12;
constexpr std::size_t kConsoleColumns = 78; // the names' lines, within the console's 80

std::string FileNameOf(const std::string& path) {
    const std::size_t split = path.find_last_of("/\\");
    return split == std::string::npos ? path : path.substr(split + 1);
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The mesh a file belongs to: its name without the extension, and without the "AV" of the 1 km
// average file ("5338AV.TEM" belongs to 5338).
std::string MeshOf(const std::string& name) {
    std::string mesh = Upper(name.substr(0, name.find_last_of('.')));
    if (mesh.size() > 2 && mesh.ends_with("AV")) mesh.resize(mesh.size() - 2);
    return mesh;
}

std::string ExtensionOf(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : Upper(name.substr(dot));
}

// The folder as the user knows it: the current folder by its full name.
std::string FolderForUser(const std::string& folder) {
    if (!folder.empty() && folder != "\\") return folder;
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return error ? std::string("カレントフォルダ") : here.string() + "/";
}

bool KashmirIndexEmpty(const TerrainState& terrain) {
    for (const auto& latitude : terrain.meshIndex)
        if (std::any_of(latitude.begin(), latitude.end(), [](std::uint16_t record) { return record != 0; }))
            return false;
    return true;
}

// Whether any part of a GSI mesh ("5338", a primary mesh of 40' by 1 degree, or "533845", a
// secondary one of 5' by 7.5') lies in the view: within the farthest distance and the picture's
// width. The row reader looks for the files of whole grid rows, far beside the picture too; only
// the meshes the picture could show are worth a word. The margins are generous, so that a mesh at
// the picture's edge is never left out; a name that is no mesh code is always kept.
bool MeshInView(const std::string& mesh, const ViewSpec& view) {
    if ((mesh.size() != 4 && mesh.size() != 6) ||
        !std::all_of(mesh.begin(), mesh.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
        return true;
    const auto digits = [&mesh](std::size_t at, std::size_t count) { return std::stoi(mesh.substr(at, count)); };
    double south = digits(0, 2) / 1.5, west = digits(2, 2) + 100.0, height = 2.0 / 3, width = 1.0; // degrees
    if (mesh.size() == 6) {
        south += digits(4, 1) * 5.0 / 60;
        west += digits(5, 1) * 7.5 / 60;
        height = 5.0 / 60;
        width = 7.5 / 60;
    }
    constexpr double kEarthRadius = 6371000, kDegree = std::numbers::pi / 180;
    constexpr double kSampleStep = 300; // metres between the places tried across the mesh
    constexpr double kAngleMargin = 5;  // degrees beside the picture's edges
    constexpr double kNearby = 3000;    // metres: a mesh this near the eye is always in view
    const double reach = view.farthestDistance * 1.02 + 1000;
    const double halfWidth = view.horizontalAngle / 2 + kAngleMargin;
    const double bearing = view.viewDirection - 90;
    const double eyeLatitude = view.latitude, eyeLongitude = view.longitude;
    const int rows = 1 + static_cast<int>(std::ceil(height * kDegree * kEarthRadius / kSampleStep));
    const int columns =
        1 + static_cast<int>(std::ceil(width * kDegree * kEarthRadius * std::cos(south * kDegree) / kSampleStep));
    for (int row = 0; row <= rows; ++row) {
        const double latitude = (south + height * row / rows) * kDegree;
        for (int column = 0; column <= columns; ++column) {
            const double longitude = (west + width * column / columns) * kDegree;
            const double dLatitude = latitude - eyeLatitude, dLongitude = longitude - eyeLongitude;
            const double a =
                std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
                std::cos(eyeLatitude) * std::cos(latitude) * std::sin(dLongitude / 2) * std::sin(dLongitude / 2);
            const double distance = 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
            if (distance <= kNearby) return true;
            if (distance > reach) continue;
            if (halfWidth >= 180) return true;
            const double azimuth = std::atan2(std::sin(dLongitude) * std::cos(latitude),
                                              std::cos(eyeLatitude) * std::sin(latitude) -
                                                  std::sin(eyeLatitude) * std::cos(latitude) * std::cos(dLongitude)) /
                                   kDegree;
            const double off = std::remainder(azimuth - bearing, 360.0);
            if (std::abs(off) <= halfWidth) return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::string> MissingDataFiles(const std::unordered_set<std::string>& absent,
                                          const std::unordered_set<std::string>& used) {
    std::unordered_set<std::string> usedMeshes;
    for (const std::string& path : used) usedMeshes.insert(MeshOf(FileNameOf(path)));
    // The name shown for each mesh: the 250 m file before the 1 km ones, as they are looked for.
    std::map<std::string, std::string> byMesh;
    for (const std::string& path : absent) {
        const std::string name = FileNameOf(path);
        const std::string extension = ExtensionOf(name);
        if (extension == ".BMP") continue;
        const std::string mesh = MeshOf(name);
        if (usedMeshes.count(mesh) != 0) continue;
        const auto [entry, added] = byMesh.emplace(mesh, name);
        if (!added && extension == ".SEM") entry->second = name;
    }
    std::vector<std::string> names;
    names.reserve(byMesh.size());
    for (const auto& [mesh, name] : byMesh) names.push_back(name);
    return names;
}

void ReportDataFound(EngineConsole* console, const EngineSettings& settings, const ViewSpec& view,
                     const TerrainState& terrain, DataFound& found) {
    const SourceKind source = settings.sourceKind;
    found.folder = FolderForUser(settings.dataFolder);
    found.missing = MissingDataFiles(terrain.absentFiles, terrain.usedFiles);
    std::erase_if(found.missing, [&view](const std::string& name) { return !MeshInView(MeshOf(name), view); });
    found.noTerrain = source == SourceKind::Kashmir ? KashmirIndexEmpty(terrain) : terrain.usedFiles.empty();
    if (!found.noTerrain && found.missing.empty() && terrain.refusedFiles.empty()) return;

    std::vector<std::string> lines;
    if (found.noTerrain) {
        lines.push_back("注意：地形データを一つも読めませんでした。絵には地形が描かれません。");
        if (source == SourceKind::Kashmir)
            lines.push_back("  カシミールの索引ファイルに、この範囲のメッシュがありません。");
    } else if (!found.missing.empty()) {
        lines.push_back(
            "注意：眺望範囲の中に、データファイルの見つからないメッシュがあります（絵に入る部分は描かれません）。");
    } else {
        lines.push_back("注意：眺望範囲の中に、使えないか壊れたデータファイルがあります。");
    }
    lines.push_back("  データのフォルダ：" + found.folder);
    if (!found.missing.empty()) {
        lines.push_back("  見つからないファイル：");
        // The names in lines that fit the console's 80 columns.
        std::string names = "   ";
        const std::size_t listed = std::min(found.missing.size(), kListedNames);
        for (std::size_t i = 0; i < listed; ++i) {
            if (names.size() + 1 + found.missing[i].size() > kConsoleColumns) {
                lines.push_back(names);
                names = "   ";
            }
            names += " " + found.missing[i];
        }
        if (found.missing.size() > listed) names += " ほか" + std::to_string(found.missing.size() - listed) + "個";
        lines.push_back(names);
    }
    // Files that are there but could not be used, each with why (not cut to the console's width).
    for (const auto& [path, line] : terrain.refusedFiles) lines.push_back("  " + line);
    for (const std::string& line : lines) {
        if (console != nullptr) console->WriteLine(line);
        found.warning += line + "\n";
    }
}

} // namespace kestal
