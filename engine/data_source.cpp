#include "engine/data_source.h"

#include <string>

#include "engine/engine_params.h"
#include "engine/run_engine.h"
#include "formats/data_path.h"
#include "formats/kashmir_mesh.h"
#include "formats/usgs_dcw.h"
#include "platform/block_file.h"
#include "platform/files.h"

namespace kestal {

namespace {

// The longitude steps of the USGS grid, the 50 m mesh and the 250 m mesh, seconds of arc: the
// shade depth is set for the 250 m grid and scaled to the grid actually drawn.
constexpr double kUsgsStep = 30, kMesh50Step = 2.25, kMesh250Step = 11.25;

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
            engine.outcome.reason = NoPictureReason::MissingUsgsFile;
            engine.outcome.missingFile = DataFilePath(folder, settings.referenceName);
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
        const KashmirNames names =
            KashmirNamesOf(settings.sourceKind == SourceKind::Kashmir ? settings.referenceName : std::string());
        settings.referenceName = names.data;
        const int result = ReadKashmirIndex(DataFilePath(folder, names.index), engine.terrain.meshIndex);
        if (result == kOpenOk || result == kAccessDenied || result == kSharingViolation)
            settings.sourceKind = SourceKind::Kashmir;
    }
}

} // namespace kestal
