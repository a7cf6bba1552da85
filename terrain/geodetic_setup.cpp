#include "terrain/geodetic_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "core/height_columns.h"
#include "core/numbers.h"
#include "formats/data_path.h"
#include "formats/kashmir_mesh.h"
#include "formats/usgs_dcw.h"
#include "platform/block_file.h"
#include "terrain/row_assembly.h"

namespace kestal {

namespace {

constexpr int kGsiRowCount = 1280;
// A 250 m first-level mesh is 83 km wide or less; the grid reaches k meshes to each side.
constexpr int kMeshWidthMetres = 83000;
// A grid of 15 meshes with the viewpoint's mesh as its easternmost: k may be 14 at most, so that
// very far distances still keep the viewpoint inside the grid.
constexpr int kMaxMeshesAside = 14;
// Grid columns and rows are kept within 2^24 either way (a viewpoint far beyond any grid, which
// the range check then refuses), so that the mesh arithmetic cannot overflow.
constexpr double kGridLimit = 1 << 24;

int GridIndex(double x) { return NearestInt(std::clamp(x, -kGridLimit, kGridLimit)); }

const DcwFileRow& DcwRowOf(const TerrainState& terrain) { return DcwFileRowOf(terrain.dcwFileIndex); }

// The terrain's height at the viewpoint's exact place: the four nodes around it interpolated
// bilinearly, as the ground around the eye is drawn. viewRow holds the heights of the viewpoint's
// node row; the other row of the four is read here. Columns beyond the grid take the edge's.
double GroundAtViewpoint(Engine& engine, const HeightRow& viewRow) {
    const TerrainState& terrain = engine.terrain;
    const ViewSpec& view = *engine.view;
    // The viewpoint's place in grid steps from the grid's first node, as the nodes are placed:
    // the GSI and Kashmir nodes at the centres of their cells, the USGS nodes on the file's lines.
    const double phi = view.latitude * 180 / std::numbers::pi, lambda = view.longitude * 180 / std::numbers::pi;
    double row = 0, column = 0;
    switch (engine.settings.sourceKind) {
    case SourceKind::Mesh50:
        row = (phi - 34) * 2400 - 0.5;
        column = (lambda - 100 - terrain.L) * 1600 - 0.5;
        break;
    case SourceKind::Usgs:
        row = (phi - DcwRowOf(terrain).south) * 120;
        column = (lambda - DcwRowOf(terrain).west) * 120;
        break;
    default:
        row = (phi - 34) * 480 - 0.5;
        column = (lambda - 100 - terrain.L) * 320 - 0.5;
        break;
    }
    const int lowRow = static_cast<int>(std::floor(row));
    const int lowColumn = static_cast<int>(std::floor(column));
    const bool viewRowIsLow = lowRow == terrain.viewRow;
    if (!viewRowIsLow && lowRow + 1 != terrain.viewRow) return Column(viewRow, terrain.viewCol);

    const auto otherRow = std::make_unique<HeightRow>();
    AssembleRow(engine, viewRowIsLow ? lowRow + 1 : lowRow, *otherRow);
    const HeightRow& low = viewRowIsLow ? viewRow : *otherRow;
    const HeightRow& high = viewRowIsLow ? *otherRow : viewRow;
    const int lastColumn = std::min(terrain.N, kHeightRowSize - 1) - 1;
    const int west = std::clamp(lowColumn, 0, lastColumn), east = std::clamp(lowColumn + 1, 0, lastColumn);
    const double u = row - lowRow, v = std::clamp(column - lowColumn, 0.0, 1.0);
    return (1 - u) * ((1 - v) * Column(low, west) + v * Column(low, east)) +
           u * ((1 - v) * Column(high, west) + v * Column(high, east));
}

} // namespace

// DD.MMSS (degrees, two digits of minutes and two of seconds after the point) to decimal degrees.
// A value that stands for a whole number of minutes but lies just below it in binary (35.40 read as
// 35.3999999999999986) is nudged away from zero first, on either side of it.
double DegreesFromSexagesimal(double x) {
    constexpr double nudge = 2e-12;
    if (std::fabs(Frac(100.0 * x)) + nudge > 1.0) x += (x < 0 ? -nudge : nudge);
    return Int(x) + Frac(x) / 0.6 + Frac(100.0 * x) / 90.0;
}

void CheckViewpointRange(Engine& engine, double latitudeDegrees, double longitudeDegrees) {
    bool inside = true;
    switch (engine.settings.sourceKind) {
    case SourceKind::Gsi:
    case SourceKind::Kashmir:
    case SourceKind::Mesh50:
    case SourceKind::Automatic:
        inside = latitudeDegrees >= 20 && latitudeDegrees <= 52 && longitudeDegrees >= 122 && longitudeDegrees <= 157;
        break;
    case SourceKind::Usgs: {
        const DcwFileRow& file = DcwRowOf(engine.terrain);
        inside = latitudeDegrees >= file.south && latitudeDegrees <= file.north && longitudeDegrees >= file.west &&
                 longitudeDegrees <= file.east;
        break;
    }
    case SourceKind::NoTerrain: break;
    }
    if (inside) return;
    if (engine.console != nullptr) engine.console->WriteLine("経緯度の指定値が範囲を超えています");
    engine.outcome.reason = NoPictureReason::OutOfRange;
    engine.stopRequested = 1;
}

void WarnOfAnEyeBelowTheGround(EngineConsole* console, const ViewSpec& view, double groundHeight,
                               PictureOutcome& outcome) {
    const double eye = view.height, ground = groundHeight;
    if (!(eye < ground)) return;
    char text[200];
    std::snprintf(text, sizeof text,
                  "the eye (%.1f m above sea level) is %.1f m below the ground at the viewpoint (%.1f m above "
                  "sea level): the picture shows the inside of the ground",
                  eye, ground - eye, ground);
    outcome.warning = text;
    if (console == nullptr) return;
    std::snprintf(text, sizeof text, "視点が地面より %.1f m 下にあります（視点の標高 %.1f m、地面 %.1f m）",
                  ground - eye, eye, ground);
    console->WriteLine(text);
}

void SetViewpointFrame(ViewSpec& view) {
    const double phi = view.latitude + view.latitudeShift;
    const double lambda = view.longitude + view.longitudeShift;
    const double e2 = view.eccentricitySquared;
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    const double radius = view.semiMajorAxis / std::sqrt(1.0 - e2 * sinPhi * sinPhi);
    const double above = static_cast<double>(view.height) + view.heightShift;
    view.primeVerticalRadius = radius;
    view.positionX = (radius + above) * cosPhi * cosLambda;
    view.positionY = (radius + above) * cosPhi * sinLambda;
    view.positionZ = (radius * (1.0 - e2) + above) * sinPhi;
    view.up = {cosPhi * cosLambda, cosPhi * sinLambda, sinPhi};
    view.north = {-sinPhi * cosLambda, -sinPhi * sinLambda, cosPhi};
    view.east = {-sinLambda, cosLambda};
}

bool GeodeticSetUp(Engine& engine) {
    if (!engine.view) return false;
    ViewSpec& view = *engine.view;
    TerrainState& terrain = engine.terrain;
    EngineSettings& settings = engine.settings;
    const SourceKind source = settings.sourceKind;

    // The grid's row count and width; the USGS file is opened for the rows.
    if (source == SourceKind::Usgs) {
        // The file was tested by the data-source resolution; a failure here reads as no data.
        const std::string path = DataFilePath(settings.dataFolder, settings.referenceName);
        if (OpenBlockFile(terrain.blockFile, engine.missingFiles, path) == 0) terrain.usedFiles.insert(path);
        const DcwFileRow& file = DcwRowOf(terrain);
        terrain.T = file.rows;
        terrain.N = file.columns;
        terrain.L = terrain.E = 0;
    } else if (source == SourceKind::NoTerrain) {
        terrain.T = 100;
        terrain.N = 100;
    } else {
        terrain.T = kGsiRowCount;
    }

    // The viewpoint in decimal degrees. The empty scene has always read the DD.MMSS numbers as degrees; the
    // precise sky and a WGS84 viewpoint need the place as written.
    const bool convert = source != SourceKind::NoTerrain || settings.preciseSky || settings.wgs84Viewpoint;
    if (convert) {
        settings.latitudeValue = DegreesFromSexagesimal(settings.latitudeValue);
        settings.longitudeValue = DegreesFromSexagesimal(settings.longitudeValue);
    }
    settings.givenLatitude = settings.latitudeValue;
    settings.givenLongitude = settings.longitudeValue;
    if (settings.wgs84Viewpoint) {
        // The earth model carries the data's datum onto WGS84 by its shifts (none for the USGS
        // data); a viewpoint given on WGS84 is taken back by the same shifts onto the data's grid.
        settings.latitudeValue -= view.latitudeShift * 180.0 / std::numbers::pi;
        settings.longitudeValue -= view.longitudeShift * 180.0 / std::numbers::pi;
    }
    const double phi = settings.latitudeValue, lambda = settings.longitudeValue;

    // A USGS viewpoint is checked against its file's range here, before it is placed, and again
    // below with every source.
    if (source == SourceKind::Usgs) CheckViewpointRange(engine, phi, lambda);

    // The viewpoint in radians and its node on the grid.
    if (convert) {
        view.latitude = phi * std::numbers::pi / 180.0;
        view.longitude = lambda * std::numbers::pi / 180.0;
    }
    int column = 0, row = 0;
    switch (source) {
    case SourceKind::Gsi:
    case SourceKind::Kashmir:
    case SourceKind::Automatic:
        column = GridIndex((lambda - 137 - 0.0015625) / 2 * 640);
        row = GridIndex((phi - 34 - 0.0010416666666666667) / 2 * 960);
        break;
    case SourceKind::Mesh50:
        column = GridIndex((lambda - 137 - 0.0003125) / 2 * 640 * 5);
        row = GridIndex((phi - 34 - 0.00020833333333333335) / 2 * 960 * 5);
        break;
    case SourceKind::Usgs: {
        const DcwFileRow& file = DcwRowOf(terrain);
        column = GridIndex((lambda - file.west) * 120);
        row = GridIndex((phi - file.south) * 120);
        break;
    }
    case SourceKind::NoTerrain:
        column = 50;
        row = 0;
        break;
    }
    view.gridColumn = static_cast<std::int16_t>(column);
    view.gridRow = static_cast<std::int16_t>(row);
    terrain.viewRow = row;
    terrain.viewCol = column;

    // The first-level meshes the grid spans to the west and east of the viewpoint, enough for the
    // farthest distance; the Kashmir data file is opened, and the run ends without it.
    if (source == SourceKind::Gsi || source == SourceKind::Kashmir || source == SourceKind::Automatic) {
        const int code = (column + 6400) / 320 + 17;
        const int k = std::min(NearestInt(view.farthestDistance) / kMeshWidthMetres + 1, kMaxMeshesAside);
        terrain.L = code - k;
        terrain.E = code + k;
        if (terrain.L + 15 < terrain.E) terrain.E = terrain.L + 14;
        terrain.N = (terrain.E - terrain.L + 1) * 320;
        terrain.viewCol = column - (terrain.L - 37) * 320;
        if (source == SourceKind::Kashmir &&
            OpenKashmirData(terrain.blockFile, engine.missingFiles,
                            DataFilePath(settings.dataFolder, settings.referenceName)) != 0) {
            engine.outcome.reason = NoPictureReason::MissingKashmirFile;
            engine.outcome.missingFile = DataFilePath(settings.dataFolder, settings.referenceName);
            engine.runGoesOn = 0;
            return false;
        }
    } else if (source == SourceKind::Mesh50) {
        const int code = (column + 32000) / 1600 + 17;
        terrain.L = code - 1;
        terrain.E = code + 1;
        terrain.N = (terrain.E - terrain.L + 1) * 1600;
        terrain.viewCol = column - (terrain.L - 37) * 1600;
    }

    // A viewpoint outside the data's range stops the drawing.
    CheckViewpointRange(engine, phi, lambda);
    if (engine.stopRequested != 0) return false;

    // The viewpoint's row of heights, and the ground under the viewpoint.
    if (!terrain.nearRow) terrain.nearRow = std::make_unique<HeightRow>();
    HeightRow& viewRow = *terrain.nearRow;
    if (source == SourceKind::NoTerrain) {
        AssembleRow(engine, terrain.viewRow, viewRow);
        terrain.groundHeight = settings.seaLevel;
    } else {
        std::vector<std::uint8_t>* colours = terrain.nearColours.empty() ? nullptr : &terrain.nearColours;
        AssembleRow(engine, terrain.viewRow, viewRow, colours);
        terrain.groundHeight = GroundAtViewpoint(engine, viewRow);
    }

    // The eye above sea level, and its Earth-centred frame. A height typed with "/A" is above sea
    // level whatever the datum of the latitude and longitude, as the terrain's heights are.
    if (view.height < 0) view.height = static_cast<float>(settings.seaLevelHeight);
    else view.height = static_cast<float>(view.height + terrain.groundHeight);

    SetViewpointFrame(view);
    return true;
}

} // namespace kestal
