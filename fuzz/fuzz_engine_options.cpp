// The option vector: arbitrary bytes as option slots (split at line ends, at most 23 slots of at
// most 63 bytes, as the command line allows), parsed and set up as the engine does, then a small
// drawing over small real terrain of every grid (where "/R" names no other folder) and its picture.

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/drawing.h"
#include "engine/run_engine.h"
#include "fuzz/fuzz_support.h"
#include "picture/picture_writer.h"
#include "render/row_sweep.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestal;
    fuzz::WorkFolder();
    ScreenConsole console;
    Engine engine;
    engine.console = &console;
    engine.memoryBudget = 24000; // at most 3 picture rows: the memory rule cuts taller pictures
    engine.render.threads = 1;   // one input at a time, without threads waiting on each other
    ClearMissingFiles(engine.missingFiles);
    engine.params.dataFolder = fuzz::SmallTerrainFolder();
    std::size_t slot = 1;
    std::string text;
    auto endSlot = [&] {
        if (slot <= static_cast<std::size_t>(kSlotCount)) engine.params.slot[slot] = text.substr(0, kSlotBytes);
        ++slot;
        text.clear();
    };
    for (std::size_t i = 0; i < size && slot <= static_cast<std::size_t>(kSlotCount); ++i) {
        if (data[i] == '\n') endSlot();
        else text.push_back(static_cast<char>(data[i]));
    }
    if (!text.empty()) endSlot();

    engine.runGoesOn = 1;
    Drawing drawing(engine);
    EngineSetUp(drawing);
    if (engine.runGoesOn == 1 && engine.view) {
        // A small drawing: the near terrain only, into a picture of this folder.
        engine.view->farthestDistance = std::clamp(engine.view->farthestDistance, -5000.0, 5000.0);
        if (engine.settings.sourceKind != SourceKind::NoTerrain) DrawTerrain(engine);
        engine.settings.outputName = fuzz::WorkFolder() + "/FUZZ.BMP";
        WritePicture(console, engine.stopRequested, engine.settings, engine.picture, engine.outcome);
    }
    return 0;
}
