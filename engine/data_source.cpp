#include "engine/data_source.h"

#include <cstdio>
#include <string>

#include "engine/engine_params.h"
#include "engine/run_engine.h"
#include "platform/files.h"
#include "platform/block_file.h"
#include "formats/data_path.h"
#include "formats/usgs_dcw.h"

namespace kestal {

namespace {

// The longitude steps of the USGS grid, the 50 m mesh and the 250 m mesh, seconds of arc: the
// shade depth is set for the 250 m grid and scaled to the grid actually drawn.
constexpr double kUsgsStep = 30, kMesh50Step = 2.25, kMesh250Step = 11.25;
constexpr std::size_t kIndexLineBytes = 63;
constexpr std::size_t kMeshIndexEntries = kLonCodes * 8 * 8;

// depth x step / 250 m step, multiplied first: the depth enters the colours, so the order stays.
void ScaleShadeDepth(Engine& engine, double step) {
    if (engine.view) engine.view->shadeDepth = engine.view->shadeDepth * step / kMesh250Step;
}

bool TryOpen(Engine& engine, const std::string& name) {
    BlockFile& file = engine.terrain.blockFile;
    int result = OpenBlockFile(file, engine.missingFiles, name);
    if (result == kAccessDenied) result = OpenBlockFile(file, engine.missingFiles, name);
    if (result != 0) return false;
    CloseBlockFile(file);
    return true;
}

void UseDcwFile(Engine& engine, int tableRow) {
    engine.terrain.dcwFileIndex = tableRow;
    engine.terrain.dcwRowBytes = DcwRowBytes(tableRow);
}

int DigitOf(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

// One index line: the six digits of a second-level mesh code (latitude code, longitude code, row
// and column digits). Lines that do not hold one inside the readers' ranges are skipped.
void EnterIndexLine(TerrainState& terrain, const std::string& line, int lineNumber) {
    if (line.size() < 6) return;
    int digits[6];
    for (std::size_t i = 0; i < 6; ++i) {
        digits[i] = DigitOf(line[i]);
        if (digits[i] < 0) return;
    }
    const int latitudeCode = digits[0] * 10 + digits[1];
    const int longitudeCode = digits[2] * 10 + digits[3];
    const int row = digits[4], column = digits[5];
    if (longitudeCode < kLonCodeFirst || longitudeCode > kLonCodeLast) return;
    if (latitudeCode < kLatCodeFirst || latitudeCode > kLatCodeLast) return;
    if (row > 7 || column > 7) return;
    auto& table = terrain.meshIndex[static_cast<std::size_t>(latitudeCode - kLatCodeFirst)];
    table[static_cast<std::size_t>(((longitudeCode - kLonCodeFirst) * 8 + row) * 8 + column)] =
        static_cast<std::uint16_t>(lineNumber);
}

void ReadKashmirIndex(TerrainState& terrain, std::FILE* file) {
    terrain.meshIndex.resize(kLatCodes);
    for (auto& table : terrain.meshIndex) table.resize(kMeshIndexEntries, 0);
    std::string line;
    int lineNumber = 0;
    auto endLine = [&] {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        EnterIndexLine(terrain, line, lineNumber);
        line.clear();
    };
    bool pending = false;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c == '\n') {
            endLine();
            pending = false;
            continue;
        }
        pending = true;
        if (line.size() < kIndexLineBytes + 1) line.push_back(static_cast<char>(c));
    }
    if (pending) endLine();
}

std::string WithExtension(const std::string& name, const char* extension) {
    return name.substr(0, name.size() >= 3 ? name.size() - 3 : 0) + extension;
}

} // namespace

void ResolveDataSource(Engine& engine) {
    EngineSettings& settings = engine.settings;
    const std::string& folder = settings.dataFolder;

    // A named USGS file.
    if (settings.sourceKind == SourceKind::Usgs) {
        if (settings.referenceName.empty()) {
            settings.sourceKind = SourceKind::Automatic;
        } else if (TryOpen(engine, DataFilePath(folder, settings.referenceName))) {
            UseDcwFile(engine, DcwFileOf(settings.referenceName, true));
            ScaleShadeDepth(engine, kUsgsStep);
        } else {
            if (engine.console != nullptr) engine.console->WriteLine("the USGS-DCW File does not exist.");
            AbortRun(engine);
        }
    }

    if (settings.sourceKind == SourceKind::Mesh50) ScaleShadeDepth(engine, kMesh50Step);

    // The automatic search: every known USGS file is tried, the last one found is used.
    if (settings.sourceKind == SourceKind::Automatic) {
        bool found = false;
        for (std::size_t i = 0; i < kDcwFiles.size(); ++i) {
            if (!TryOpen(engine, DataFilePath(folder, kDcwFiles[i].name))) continue;
            if (engine.view) UseDcwGeometry(*engine.view);
            settings.sourceKind = SourceKind::Usgs;
            UseDcwFile(engine, static_cast<int>(i));
            settings.referenceName = kDcwFiles[i].name;
            found = true;
        }
        if (found) ScaleShadeDepth(engine, kUsgsStep);
    }

    // The Kashmir index.
    if (settings.sourceKind == SourceKind::Automatic || settings.sourceKind == SourceKind::Kashmir) {
        std::string indexName;
        if (settings.sourceKind == SourceKind::Kashmir && !settings.referenceName.empty()) {
            indexName = DataFilePath(folder, WithExtension(settings.referenceName, "IDX"));
            settings.referenceName = WithExtension(settings.referenceName, "MSH");
        } else {
            settings.referenceName = "SEM.MSH";
            indexName = DataFilePath(folder, "SEM.IDX");
        }
        std::FILE* file = nullptr;
        const int result = OpenReadOnly(indexName, file);
        if (result == kOpenOk || result == kAccessDenied || result == kSharingViolation) {
            settings.sourceKind = SourceKind::Kashmir;
            if (file != nullptr) {
                ReadKashmirIndex(engine.terrain, file);
                std::fclose(file);
            }
        }
    }
}

} // namespace kestal
