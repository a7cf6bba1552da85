#pragma once
// A drawing made ready for the renderer without the option parser: terrain files written by the
// fixture writers, the grid and the viewpoint placed as the engine places them, the picture
// painted with one marker sky colour. Tests and benchmarks of the renderer share it.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/angles.h"
#include "core/engine_state.h"
#include "core/numbers.h"
#include "terrain/geodetic_setup.h"
#include "terrain/gsi_mesh.h"
#include "terrain/row_assembly.h"
#include "tests/fixtures/format_writers.h"

namespace kestal::render_test {

inline double Radians(double degrees) { return degrees / 180 * kPi; }

// The sky the scene paints before the terrain; no terrain dot has exactly this colour.
constexpr std::uint8_t kSkyRed = 1, kSkyGreen = 2, kSkyBlue = 3;

struct SceneOptions {
    double latitude = 35.9, longitude = 138.5; // viewpoint, decimal degrees (the data's datum)
    double eyeHeight = 10;                     // metres above the ground
    double bearing = 0;                        // degrees from north through east
    double pictureAngle = 60;                  // degrees across the width
    double centreElevation = -1.5;             // degrees
    double farthest = 150000;                  // metres
    int W = 640, H = 160;
    double aspect = 1.0;
    DrawMode mode = DrawMode::Colour;
    SceneKind scene = SceneKind::Auto;
    SourceKind source = SourceKind::Gsi; // Gsi (250 m files), Mesh50 or NoTerrain
    double turbidity = 0;                // clear air unless a test asks for haze
    float seaLevel = -0.0005f;
    float snowLine = 2900;
};

// The 250 m files of every first-level mesh that the given box touches, in the form each mesh has.
inline void WriteSemTerrain(const std::string& folder, double south, double north, double west, double east,
                            const fixtures::HeightFunction& height) {
    for (int a = static_cast<int>(std::floor(south * 1.5)); a <= static_cast<int>(std::floor(north * 1.5)); ++a) {
        for (int c = static_cast<int>(std::floor(west)) - 100; c <= static_cast<int>(std::floor(east)) - 100; ++c) {
            int form = GsiMeshForm(a, c);
            if (form == 0) continue;
            fixtures::WriteSemFile(folder, a, c, form == 2 ? fixtures::MeshForm::Full : fixtures::MeshForm::Compact,
                                   height);
        }
    }
}

// The 50 m files of every second-level mesh that the box touches.
inline void WriteMemTerrain(const std::string& folder, double south, double north, double west, double east,
                            const fixtures::HeightFunction& height) {
    for (int a = static_cast<int>(std::floor(south * 1.5)); a <= static_cast<int>(std::floor(north * 1.5)); ++a) {
        for (int c = static_cast<int>(std::floor(west)) - 100; c <= static_cast<int>(std::floor(east)) - 100; ++c) {
            for (int R = 0; R < 8; ++R) {
                double meshSouth = a / 1.5 + R / 12.0;
                if (meshSouth > north || meshSouth + 1 / 12.0 < south) continue;
                for (int C = 0; C < 8; ++C) {
                    double meshWest = 100 + c + C / 8.0;
                    if (meshWest > east || meshWest + 1 / 8.0 < west) continue;
                    fixtures::WriteMemFile(folder, a, c, R, C, height);
                }
            }
        }
    }
}

// Places the viewpoint on the grid and the Earth, reads its row and paints the sky; the engine is
// then ready for DrawTerrain. folder holds the terrain files (ignored without terrain).
inline void SetUpScene(Engine& engine, const SceneOptions& options, const std::string& folder) {
    engine.view = std::make_unique<ViewSpec>();
    ViewSpec& view = *engine.view;
    view.latitudeShift = Radians(12.0 / 3600);
    view.longitudeShift = Radians(-12.0 / 3600);
    view.heightShift = 39;
    view.horizontalAngle = options.pictureAngle;
    view.centreElevation = options.centreElevation;
    double direction = options.bearing + 90;
    while (direction > 180) direction -= 360;
    while (direction <= -180) direction += 360;
    view.viewDirection = direction;
    view.farthestDistance = options.farthest;
    view.gridSpacing = options.source == SourceKind::Mesh50 ? 50 : 250;
    view.shadeDepth = 2.0;

    EngineSettings& settings = engine.settings;
    settings.W = options.W;
    settings.H = options.H;
    settings.aspect = options.aspect;
    settings.Hs = options.W * (180 / kPi) / options.pictureAngle;
    settings.Vs = settings.Hs * options.aspect;
    settings.Yoff = NearestInt(options.W / options.pictureAngle * options.aspect * options.centreElevation);
    settings.Xoff = 0;
    settings.drawMode = options.mode;
    settings.sceneKind = options.scene;
    settings.sourceKind = options.source;
    settings.turbidity = options.turbidity;
    settings.seaLevel = options.seaLevel;
    settings.snowLine = options.snowLine;
    settings.dataFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";

    TerrainState& terrain = engine.terrain;
    terrain.nearRow = std::make_unique<HeightRow>();
    terrain.farRow = std::make_unique<HeightRow>();
    for (auto& column : terrain.meshFileStatus) column.fill(0);
    if (options.scene == SceneKind::Landsat) {
        terrain.nearColours.assign(14403, 0);
        terrain.farColours.assign(14403, 0);
    }
    const double lat = options.latitude, lon = options.longitude;
    if (options.source == SourceKind::Mesh50) {
        int column = NearestInt((lon - 137 - 0.0003125) / 2 * 640 * 5);
        int row = NearestInt((lat - 34 - 0.00020833333333333335) / 2 * 960 * 5);
        int code = (column + 32000) / 1600 + 17;
        terrain.L = code - 1;
        terrain.E = code + 1;
        terrain.N = (terrain.E - terrain.L + 1) * 1600;
        terrain.viewCol = column - (terrain.L - 37) * 1600;
        terrain.viewRow = row;
        terrain.T = 1280;
    } else if (options.source == SourceKind::NoTerrain) {
        terrain.N = 100;
        terrain.T = 100;
        terrain.viewCol = 50;
        terrain.viewRow = 0;
    } else {
        int column = NearestInt((lon - 137 - 0.0015625) / 2 * 640);
        int row = NearestInt((lat - 34 - 0.0010416666666666667) / 2 * 960);
        int code = (column + 6400) / 320 + 17;
        int k = NearestInt(options.farthest) / 83000 + 1;
        terrain.L = code - k;
        terrain.E = code + k;
        if (terrain.L + 15 < terrain.E) terrain.E = terrain.L + 14;
        terrain.N = (terrain.E - terrain.L + 1) * 320;
        terrain.viewCol = column - (terrain.L - 37) * 320;
        terrain.viewRow = row;
        terrain.T = 1280;
    }
    view.gridColumn = static_cast<std::int16_t>(terrain.viewCol);
    view.gridRow = static_cast<std::int16_t>(terrain.viewRow);
    view.latitude = Radians(lat);
    view.longitude = Radians(lon);

    AssembleRow(engine, terrain.viewRow, *terrain.nearRow);
    terrain.groundHeight = options.source == SourceKind::NoTerrain
                               ? options.seaLevel
                               : (*terrain.nearRow)[static_cast<std::size_t>(terrain.viewCol + 1)];
    view.height = static_cast<float>(options.eyeHeight + terrain.groundHeight);

    SetViewpointFrame(view);

    for (int y = 0; y < options.H; ++y) {
        auto row = static_cast<std::size_t>(y);
        engine.picture.red[row].assign(kPlaneRowBytes, kSkyRed);
        engine.picture.green[row].assign(kPlaneRowBytes, kSkyGreen);
        engine.picture.blue[row].assign(kPlaneRowBytes, options.mode == DrawMode::LineDrawing ? 255 : kSkyBlue);
    }
    engine.sky.red.fill(kSkyRed);
    engine.sky.green.fill(kSkyGreen);
    engine.sky.blue.fill(kSkyBlue);
    engine.sky.sunLight = {1.0f, 1.0f, 1.0f};
    for (auto& sample : engine.render.samples) sample = std::make_unique<TerrainSample>();
    engine.stopRequested = 0;
}

inline bool IsSky(const Engine& engine, int row, int column) {
    auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
    return engine.picture.red[r][c] == kSkyRed && engine.picture.green[r][c] == kSkyGreen &&
           engine.picture.blue[r][c] == kSkyBlue;
}

// Dots of the sky's colour for their row (the sky tables of the drawing; in the grey modes the
// green plane alone) that lie below the topmost terrain dot of their column and have terrain on
// both sides in their row: holes in the ground, which no view of a height field can show.
inline int SkyDotsBelowTerrain(const Engine& engine) {
    const EngineSettings& settings = engine.settings;
    const bool grey = settings.drawMode == DrawMode::Monochrome || settings.drawMode == DrawMode::Infrared;
    auto sky = [&](int row, int column) {
        auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
        if (engine.picture.green[r][c] != engine.sky.green[r]) return false;
        return grey ||
               (engine.picture.red[r][c] == engine.sky.red[r] && engine.picture.blue[r][c] == engine.sky.blue[r]);
    };
    const int W = settings.W, H = settings.H;
    std::vector<int> top(static_cast<std::size_t>(W), -1);
    for (int x = 0; x < W; ++x)
        for (int y = H - 1; y >= 0 && top[static_cast<std::size_t>(x)] < 0; --y)
            if (!sky(y, x)) top[static_cast<std::size_t>(x)] = y;
    int holes = 0;
    for (int y = 0; y < H; ++y) {
        int first = W, last = -1; // the row's first and last terrain dots
        for (int x = 0; x < W; ++x)
            if (!sky(y, x)) {
                first = std::min(first, x);
                last = x;
            }
        for (int x = first + 1; x < last; ++x)
            if (y < top[static_cast<std::size_t>(x)] && sky(y, x)) ++holes;
    }
    return holes;
}

// Sky-coloured dots in a block of rows, all columns: ground that should cover them does not.
inline int SkyDotsInRows(const Engine& engine, int firstRow, int lastRow) {
    int count = 0;
    for (int y = firstRow; y <= lastRow; ++y)
        for (int x = 0; x < engine.settings.W; ++x) count += IsSky(engine, y, x) ? 1 : 0;
    return count;
}

// A folder of its own under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("kestal-render-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// The path of a scratch folder that write(path) fills on the first call and that lasts as long as
// the program: the terrain a suite or a benchmark draws again and again. Each call site, with its
// own lambda, has its own folder.
template <typename Write> const std::string& FolderWrittenOnce(const std::string& name, Write write) {
    static const ScratchFolder folder(name);
    static const std::string path = [&] {
        write(folder.Path());
        return folder.Path();
    }();
    return path;
}

} // namespace kestal::render_test
