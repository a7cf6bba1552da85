/*
 * Runs one picture from options to finished file. EngineSetUp resets the state, reads the options,
 * fits the height to memory and places the viewpoint; RunEngine then draws, shades, marks peaks
 * and writes. Two flags in Engine steer the stages: runGoesOn at 0 skips everything after the
 * set-up, while stopRequested is checked between stages and handed to the picture writer. The
 * Drawing owns the buffers, so results that must outlast the run are copied or moved out before it
 * goes.
 */
#include "engine/run_engine.h"

#include <numbers>

#include "core/angles.h"
#include "core/numbers.h"
#include "core/version.h"
#include "engine/data_found.h"
#include "engine/data_source.h"
#include "engine/drawing.h"
#include "engine/engine_params.h"
#include "engine/peak_marking.h"
#include "engine/run_report.h"
#include "formats/kashmir_mesh.h"
#include "picture/picture_writer.h"
#include "platform/memory_budget.h"
#include "platform/screen_console.h"
#include "render/natural_scene.h"
#include "render/row_sweep.h"
#include "sky/sky_setup.h"
#include "terrain/geodetic_setup.h"
#include "terrain/gsi_mesh.h"

namespace kestal {
namespace {

// Memory allowance of one 1281-byte picture row in one plane, bytes.
constexpr long long kRowAllowance = 1344;
// One row of the picture is therefore reckoned at 1344 * 3 = 4032 bytes in HeightForMemory.
constexpr long long kPlanes = 3;

void WriteBanner(EngineConsole& console) {
    console.Write("Ryx Engine Version ");
    console.Write(" ");
    console.Write(kVersionText);
    console.Write(" (Build ");
    console.Write(kVersionBuildText);
    console.Write(")");
    console.EndLine();
    console.WriteLine(std::string("  Released on ") + kReleaseDate);
    console.EndLine();
}

} // namespace

// Assigning a fresh ViewSpec replaces every field, so nothing of an earlier view carries over.
void InitViewSpec(ViewSpec& view) { view = ViewSpec{}; }

// Only sets the flag: the calling function has to return by itself, and RunEngine tests the flag
// after the set-up.
void AbortRun(Engine& engine) { engine.runGoesOn = 0; }

int HeightForMemory(EngineConsole& console, int H, long long budget) {
    // H is widened before multiplying so that a huge height cannot overflow int. Three rows are
    // reckoned on top of H: with a budget of 4032000 bytes and H 1200, 1203 rows do not fit, and H
    // becomes 1000 - 3 = 997. A tiny budget can give a result below 1, which the caller must
    // check.
    if ((static_cast<long long>(H) + 3) * kRowAllowance * kPlanes > budget) {
        console.WriteLine("メモリ－が足りません");
        console.WriteLine("注意：描画サイズを変更します");
        H = NearestInt(static_cast<double>(budget) / kRowAllowance / kPlanes) - 3;
    }
    return H;
}

void EngineSetUp(Drawing& drawing) {
    Engine& engine = drawing.engine();
    EngineConsole& console = *engine.console;
    EngineSettings& s = engine.settings;
    TerrainState& terrain = engine.terrain;

    console.Clear();
    engine.stopRequested = 0;
    WriteBanner(console);

    s.drawMode = DrawMode::Colour;
    drawing.AllocateView();
    ResetBlockFile(terrain.blockFile);
    InitViewSpec(*engine.view);
    engine.outcome = PictureOutcome{};

    // These starting values must be set before ParseEngineParams, which would otherwise have its
    // options overwritten.
    s.outputName.clear();
    s.W = kStartWidth;
    s.H = kStartHeight;
    s.turbidity = 1.0;
    s.drawMode = DrawMode::Colour;
    s.sunOption = 0;

    // The terrain records are emptied so that the lists of used, absent and refused files speak of
    // this run alone.
    ClearKashmirIndex(terrain.meshIndex);
    for (auto& column : terrain.meshFileStatus) column.fill(0);
    terrain.absentFiles.clear();
    terrain.usedFiles.clear();
    terrain.refusedFiles.clear();
    engine.found = DataFound{};
    ForgetKeptFiles(terrain);

    ParseEngineParams(engine);
    ResolveDataSource(engine);
    if (engine.runGoesOn == 0) return;
    // A picture has at least one dot each way; a width or height below that draws nothing.
    if (s.W < 1 || s.H < 1) {
        console.WriteLine("描画サイズの指定値が範囲を超えています");
        engine.outcome.reason = NoPictureReason::PictureSize;
        engine.stopRequested = 1;
        AbortRun(engine);
        return;
    }

    drawing.AllocateRows();

    // A budget of 0 means none was given; the largest block that can be allocated then serves as
    // the limit.
    const long long budget = engine.memoryBudget != 0 ? engine.memoryBudget : LargestAllocatableBlock();
    // The reduced height is stored back in the settings, so the picture buffers and the run report
    // both use it.
    s.H = HeightForMemory(console, s.H, budget);
    if (s.H < 1) {
        console.WriteLine("メモリを増やしてください");
        engine.outcome.reason = NoPictureReason::Memory;
        engine.stopRequested = 1;
        AbortRun(engine);
    }
    drawing.AllocatePicture(s.H, engine.peaks.wanted || engine.keepSight);

    if (GeodeticSetUp(engine)) {
        PrintRunReport(console, *engine.view, s, terrain.groundHeight);
        WarnOfAnEyeBelowTheGround(&console, *engine.view, terrain.groundHeight, engine.outcome);
    }
    SetUpSky(engine);
    // Cleared a second time, so that file marks left by the geodetic set-up do not carry into the
    // drawing.
    for (auto& column : terrain.meshFileStatus) column.fill(0);
}

void RunEngine(Engine& engine) {
    // A run without a console of its own writes into one that nobody reads.
    ScreenConsole unseen;
    if (engine.console == nullptr) engine.console = &unseen;

    // AbortRun only ever lowers this flag, so it is raised here for each run, and the results of
    // the previous run are dropped.
    engine.runGoesOn = 1;
    engine.peaksFound = PeaksFound{};
    engine.render.passes.clear();
    engine.sight.reset();
    {
        // The drawing's buffers go with it, however the run ends.
        Drawing drawing(engine);
        EngineSetUp(drawing);
        if (engine.runGoesOn == 1) {
            const bool terrain = engine.settings.sourceKind != SourceKind::NoTerrain;
            if (terrain) {
                PrepareNaturalGround(engine);
                DrawTerrain(engine);
            }
            // Remembered now because a stop may still come during shading or peak marking; the
            // terrain report below depends only on the sweep having finished.
            const bool swept = engine.stopRequested == 0;
            if (terrain && swept) ShadeNaturalScene(engine);
            if (engine.peaks.wanted && engine.stopRequested == 0)
                MarkPeaks(*engine.console, DrawnViewOf(engine), engine.picture, engine.peaks, engine.peaksFound);
            // The data files are closed before the picture file is made.
            CloseBlockFile(engine.terrain.blockFile);
            // Called after a stop as well; the writer receives the flag.
            WritePicture(*engine.console, engine.stopRequested, engine.settings, engine.picture, engine.outcome);
            // Under the picture's progress: what the drawing did not find of its terrain.
            if (terrain && swept)
                ReportDataFound(engine.console.Get(), engine.settings, *engine.view, engine.terrain, engine.found);
            if (engine.keepSight && engine.outcome.written && engine.view) {
                auto sight = std::make_shared<DrawingSight>();
                sight->view = *engine.view;
                sight->settings = engine.settings;
                sight->passes = engine.render.passes;
                // Moved, not copied, so engine.picture gives up its depth here. This has to stay
                // behind MarkPeaks and the picture writer, which are handed that picture.
                sight->depth = std::move(engine.picture.depth);
                engine.sight = std::move(sight);
            }
            // The table's name derives from the file name in the outcome, so it waits for a
            // written picture.
            if (engine.peaks.wanted && engine.outcome.written)
                WritePeakTable(*engine.console, engine.outcome.fileName, engine.peaksFound);
        }
    }
    engine.console->Close();

    // The local console dies with this call, so the engine must not keep its address.
    if (engine.console == &unseen) engine.console = nullptr;
}

} // namespace kestal
