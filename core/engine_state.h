#pragma once
// The state of the engine: one Engine object holds everything a drawing reads and writes, grouped
// by lifetime (what the caller gives, what is kept between drawings, the current drawing, what the
// last drawing leaves) and within that by subsystem. Operations are free functions that take the
// Engine or the records they read and write.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/datum.h"
#include "core/natural_state.h"
#include "platform/block_file.h"
#include "platform/engine_console.h"
#include "platform/files.h"

namespace kestal {

// ---------------------------------------------------------------------------------------------
// Shared records

// Option slots 1 to 23 (index 0 is unused); each holds at most 63 bytes of CP932 text.
constexpr int kSlotCount = 23;
constexpr std::size_t kSlotBytes = 63;
struct EngineParams {
    std::array<std::string, kSlotCount + 1> slot;
    // The data folder, of any length, used where "/R" names none ("" none: the current folder).
    std::string dataFolder;
};

// Terrain data source.
enum class SourceKind : std::uint8_t { Gsi = 0, Kashmir = 1, Mesh50 = 2, NoTerrain = 3, Automatic = 4, Usgs = 5 };
// Scene followed by the terrain colours and the sky.
enum class SceneKind : std::uint8_t {
    Auto = 0,
    Aero = 1,
    Snow = 2,
    Spring = 3,
    Summer = 4,
    Autumn = 5,
    Winter = 6,
    Mars = 7,
    Canyon = 8,
    Photo = 9,
    Landsat = 10,
    Natural = 11
};
// Colour mode codes; no other code is used.
enum class DrawMode : std::uint8_t { LineDrawing = 0, Monochrome = 1, Infrared = 2, Colour = 5, Dawn = 6, Sketch = 7 };

// Calendar fields of the "+" and "NOW" options; local time.
struct CalendarRecord {
    std::uint16_t year = 0, month = 1, day = 1, dayOfWeek = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    bool leapYear = false;
};

// The view record of one drawing. Its values as constructed are the engine's starting view,
// which every drawing begins from before its options are read.
struct ViewSpec {
    double latitude = 35 * std::numbers::pi / 180;   // radians, north positive
    double longitude = 138 * std::numbers::pi / 180; // radians, east positive
    float height = 2.0f; // metres: while parsing above ground (-1: use the sea-level height);
                         // after the geodetic set-up the eye above sea level
    double positionX = 0, positionY = 0, positionZ = 0; // Earth-centred position of the eye, metres
    std::array<double, 3> up{};                         // unit vector of the local vertical
    std::array<double, 3> north{};                      // unit vector north in the horizon plane
    std::array<double, 2> east{};                       // x and y of the unit vector east (its z is 0)
    double primeVerticalRadius = 0;                     // metres
    double horizontalAngle = 60;                        // degrees across the whole width
    double shadeDepth = 2.0;                            // depth of the relief shading in 250 m grid steps, 0 and up
    std::int16_t gridColumn = 250, gridRow = 0;
    double passReferenceDirection = 0; // degrees
    double centreElevation = -1.5;     // degrees above the horizon
    double viewDirection = 90;         // degrees: the bearing from north through east plus 90
                                       // (90 faces north, 180 east)
    double farthestDistance = 150000;  // metres
    std::uint8_t passFlag = 0;         // 0 north pass, 1 south pass
    double semiMajorAxis = 6378137;    // metres
    double eccentricitySquared = 0.006694380002756626;
    double refractionCoefficient = 0.133;
    // radians added to every latitude and longitude before the Earth-centred conversion
    double latitudeShift = kTokyoLatitudeShiftSeconds / 3600 * std::numbers::pi / 180;
    double longitudeShift = kTokyoLongitudeShiftSeconds / 3600 * std::numbers::pi / 180;
    double gridSpacing = 250;               // metres between grid nodes
    double heightShift = kTokyoHeightShift; // metres added to every height before conversion
};

// One grid row of heights: the height of column c (0..kMaxGridColumns - 1) is element c + 1.
// A row is as wide as the widest grid: the GSI and Kashmir grids have at most 4800 columns, the
// USGS file "AF_LK_D2.BIL" 6600, so a viewpoint anywhere in that file has its whole row.
constexpr int kMaxGridColumns = 6600;
constexpr int kHeightRowSize = kMaxGridColumns + 2;
using HeightRow = std::array<float, kHeightRowSize>;
// What the readers put where a source holds no height: a point marked without data, a mesh whose
// file is missing. The row assembly keeps it apart from the sea (NoDataHeight) and the renderer
// draws nothing there.
constexpr float kNoData = -0.001f;
// What the readers put where the source says there is nothing but sea: a first-level mesh for which
// the data hold no land at all (the open sea). Raised to the sea level like a height below it.
constexpr float kOpenSea = -0.002f;

// What the drawing reads of a grid node as seen from the viewpoint. The fast path keeps these for
// the nodes of the rows its threads hold, one record per node, written by one thread and read by
// others: the smaller the record, the fewer cache lines pass between the cores.
struct DrawnSample {
    double latitude = 0, longitude = 0;   // radians, on the data's own datum
    double distance = 0;                  // straight-line distance from the viewpoint, metres
    double azimuth = 0;                   // radians, in the frame of the current pass
    double elevation = 0;                 // radians above the horizon plane, refraction included
    float height = 0;                     // metres
    std::array<std::uint8_t, 3> colour{}; // red, green, blue; LANDSAT scene only
    // What the air lets through from a node to the eye (blue, green, red); the colours work it out
    // for every use.
    struct Transmission {
        double blue = 1, green = 1, red = 1;
    };
};

// One grid node as seen from the viewpoint, with the positions its direction is worked out from.
struct TerrainSample : DrawnSample {
    double X = 0, Y = 0, Z = 0;    // Earth-centred position, metres
    double N = 0;                  // prime-vertical radius at the node, metres
    double dX = 0, dY = 0, dZ = 0; // node minus viewpoint, metres
};

// A data file kept open while grid rows one after the other read it, with its row map (the record
// of each of its rows, -1 for a row not stored) when it has one.
struct KeptDataFile {
    BlockFile file;
    std::array<std::int16_t, 200> records{};
    int lastRow = 0; // the grid row that read it last
};

// ---------------------------------------------------------------------------------------------
// Engine settings written by the options (most are set again for every drawing).
constexpr int kStartWidth = 640, kStartHeight = 160; // the picture size every drawing starts from
struct EngineSettings {
    int W = kStartWidth, H = kStartHeight; // picture size in dots
    double aspect = 1.0;                   // vertical dots per horizontal dot
    double Hs = 0, Vs = 0;                 // dots per radian, horizontal and vertical
    int Xoff = 0, Yoff = 0;                // column offset of the current pass, row offset of the picture
    // The "Q" option: the haze of the air, 1 clear and more for hazier air; below 0.999 the sky is
    // painted flat, its colours scaled by -turbidity (0 reads as 4).
    double turbidity = 1.0;
    double seaLevelHeight = 0; // metres above sea level of the "A" option; persists
    // metres ("@" option plus -0.0005): heights below it are raised to it, and the empty scene is at it
    float seaLevel = -0.0005f;
    float snowLine = 2900;      // metres above sea level: the scene's (core/scene_snow_lines.h) or the "$" option's
    std::string outputName;     // at most 63 bytes
    std::string referenceName;  // at most 63 bytes, without folder; persists
    std::string dataFolder;     // at most 255 bytes, ending in "\" or empty
    std::uint8_t sunOption = 0; // 1 when the drawing has a date and time ("+" or "NOW"): sun, moon and night sky
    double dayNumber = 0;       // days since 2000-01-01 12:00 UT; persists
    double spareValue = 0;      // the "U" option; persists
    SourceKind sourceKind = SourceKind::Automatic; // persists when the scene name is short
    SceneKind sceneKind = SceneKind::Auto;         // persists when the scene name matches nothing
    DrawMode drawMode = DrawMode::Colour;
    // Two meanings over a drawing: DD.MMSS as written while the options are read, decimal degrees on
    // the data's grid after the geodetic set-up (a "/WGS84" viewpoint is moved onto the grid).
    double latitudeValue = 35.0;
    double longitudeValue = 138.0;
    bool preciseSky = false;                      // "/PRECISE": the sky from the ephemerides (set for every drawing)
    bool wgs84Viewpoint = false;                  // "/WGS84": the viewpoint is given on WGS84 (set for every drawing)
    double givenLatitude = 0, givenLongitude = 0; // decimal degrees of the viewpoint as given
};

// ---------------------------------------------------------------------------------------------
// Terrain: mesh tables, grid description, height rows.
constexpr int kLatCodeFirst = 30, kLatCodeLast = 76;        // first-level latitude codes
constexpr int kLonCodeFirst = 22, kLonCodeLast = 56;        // first-level longitude codes
constexpr int kLatCodes = kLatCodeLast - kLatCodeFirst + 1; // 47
constexpr int kLonCodes = kLonCodeLast - kLonCodeFirst + 1; // 35

struct MeshRowMapSlot {
    int latitudeCode = -1;                  // the mesh whose map the slot holds, -1 none
    std::array<std::int16_t, 320> record{}; // record of each mesh row from the north, -1 not stored
};

// How the drawing reads its grid rows. KeepFiles: one reader takes the rows in order, so a 50 m
// file stays open while the rows that follow read it (the fast path); Plain: each row opens and
// closes the files it reads.
enum class RowReading : std::uint8_t { Plain, KeepFiles };

struct TerrainState {
    RowReading reading = RowReading::KeepFiles; // set by the renderer for each drawing
    // Kashmir record numbers: [latitude code - 30] -> 35 * 8 * 8 entries (lon code, row, column).
    std::vector<std::vector<std::uint16_t>> meshIndex;
    // What is known of each first-level mesh's files: [lon code - 22][lat code - 30].
    std::array<std::array<std::uint8_t, kLatCodes>, kLonCodes> meshFileStatus{};
    std::array<MeshRowMapSlot, 15> meshRowMap{};
    int dcwFileIndex = 5;
    int dcwRowBytes = 0;
    // Grid description from the geodetic set-up.
    int viewRow = 0, viewCol = 0;
    int L = 0, E = 0;        // longitude codes of the western and eastern meshes
    int N = 0;               // columns of the grid
    int T = 0;               // row count
    double groundHeight = 0; // metres at the viewpoint
    // The two height rows (near and far); the first also receives the viewpoint's row.
    std::unique_ptr<HeightRow> nearRow, farRow;
    // LANDSAT colour rows, 3 bytes per column (blue, green, red), paired with the height rows.
    std::vector<std::uint8_t> nearColours, farColours;
    BlockFile blockFile;
    // The data folders' entries for matching file names without regard to case: a folder is read
    // once, and again only when it changes, however often the mesh readers open its files.
    FolderIndex dataFolders;
    // Mesh files that did not open during this drawing, whatever the length of their names (the
    // list of missing files keeps only short names): a row is not looked for again and again.
    std::unordered_set<std::string> absentFiles;
    // Mesh files that opened during this drawing, by their paths.
    std::unordered_set<std::string> usedFiles;
    // Mesh files that are there but could not be used whole, by their paths, with the report's line
    // that names them: a FIFO or a device in a file's place (among absentFiles too, drawn as no
    // data), a file shorter than the records it holds (its whole records are read).
    std::map<std::string, std::string> refusedFiles;
    // 50 m height files and colour pictures that the current grid row reads, by their paths: a
    // file stays open while the rows that follow read it, and is closed after the first row that
    // does not.
    std::unordered_map<std::string, std::shared_ptr<KeptDataFile>> keptFiles;
    // For each first-level mesh column of the grid (from L): the eight 50 m height files of the
    // second-level mesh row that the last grid row read there (stored: it had one), so that a grid
    // row of the same mesh row reads them without looking them up again while they are all kept.
    // A file closed since has expired here, and the mesh row is looked up anew.
    struct MemRowFiles {
        int a = -1, c = -1, R = -1;
        std::array<bool, 8> stored{};
        std::array<std::weak_ptr<KeptDataFile>, 8> files{};
    };
    std::array<MemRowFiles, kMaxGridColumns / 1600 + 1> memRowFiles;
    // The row sweep reads every row the farthest distance allows, also beyond the data and the
    // sea's horizon: the plain sweep, kept to check the bounded one against.
    bool sweepEveryRow = false;
};

// ---------------------------------------------------------------------------------------------
// Sky: what the sky set-up leaves for the renderer.
struct SkyTables {
    std::array<std::uint8_t, 651> red{}, green{}, blue{}; // sky colour of each picture row
    std::array<float, 3> sunLight{1.0f, 1.0f, 1.0f};      // red, green, blue light factors
};

// ---------------------------------------------------------------------------------------------
// Renderer: the four corners of the current quad, the passes drawn, and how the terrain is drawn.
// Fast: each node is sampled once per pass from tables of what its row and its column share, the
// triangles are filled by runs of dots, and the picture is drawn in vertical bands by all threads.
// Straightforward: every node of every quad is sampled on its own and every dot of a triangle's
// box is tested, on one thread. Both give the same picture, byte for byte.
enum class RenderPath : std::uint8_t { Fast, Straightforward };
// One pass of the sweep as it was drawn: its azimuth frame and where that frame lands in the picture.
struct PassFrame {
    std::uint8_t passFlag = 0; // 0 north pass, 1 south pass
    double reference = 0;      // the pass's reference direction, degrees
    int Xoff = 0;              // its column offset, dots
};
struct RenderState {
    std::array<std::unique_ptr<TerrainSample>, 4> samples; // FL, FR, NL, NR
    std::vector<PassFrame> passes;                         // the passes of the last DrawTerrain, in the order drawn
    RenderPath path = RenderPath::Fast;
    int threads = 0;   // threads of the fast path; 0: KESTAL_THREADS, else every core
    int blockRows = 0; // grid rows the fast path's threads take between two meetings; 0: a few per thread
    // Two of the fast path's ways of sharing the work out, each on unless a benchmark turns it off to
    // weigh it: the bands made as wide as their columns' time in the block before allows, and each
    // thread first sweeping the band it swept in the block before.
    bool balanceBands = true, ownBandFirst = true;
    // A self-check for tests: the fast path samples whole the nodes it gives only their distance,
    // and counts in misplacedSkips those that lie within the picture's columns and their margins
    // (the rows are read on any of the pass's threads, so the count is an atomic).
    bool checkSkips = false;
    std::atomic<int> misplacedSkips{0};
};

// ---------------------------------------------------------------------------------------------
// The picture: blue, green and red planes of rows of 1281 bytes, row 0 at the bottom.
constexpr int kMaxWidth = 1280, kMaxHeight = 650, kPlaneRowBytes = 1281;
// Why a run wrote no picture.
enum class NoPictureReason : std::uint8_t {
    None,
    PictureSize,
    Memory,
    OutOfRange,
    MissingUsgsFile,
    MissingKashmirFile,
    Stopped
};
// What the last WritePicture did, for the programs that run the engine (the engine itself
// reports nothing about the file).
struct PictureOutcome {
    NoPictureReason reason = NoPictureReason::None;
    std::string missingFile; // the data file that could not be opened, for the missing-file reasons
    std::string fileName;    // the name the file was created under; empty when none was attempted
    int createResult = -1;   // result code of creating it (0 success)
    int systemError = 0;     // errno of the failed create or write, 0 none
    bool written = false;    // the file was created and every byte reached it
    // What the drawing was not as the user meant it (an eye below the ground), in one line for
    // standard error; the console has said it too. Empty when nothing is amiss.
    std::string warning;
};
struct ImagePlanes {
    std::array<std::vector<std::uint8_t>, kMaxHeight + 1> blue, green, red; // empty: not allocated
    // Distance in metres of the ground drawn at each dot (infinity where none is), rows like the
    // colour planes. Kept only for drawings that look for peaks; otherwise every row is empty.
    std::array<std::vector<float>, kMaxHeight + 1> depth;
};

// ---------------------------------------------------------------------------------------------
// Peaks looked for in the picture.

// A named summit of a peak list.
struct PeakPlace {
    std::string name; // UTF-8
    // On the datum of the viewpoint's options: the data's own, or WGS84 with "/WGS84"; the height
    // is above sea level on either, as a height typed with "/A" is.
    double latitude = 0;  // decimal degrees, north positive
    double longitude = 0; // decimal degrees, east positive
    double height = 0;    // metres
};

// Where one peak lies in the picture and whether the ground drawn there lets it be seen.
struct PeakSight {
    PeakPlace peak;
    double distance = 0;  // metres, straight line from the eye
    double azimuth = 0;   // degrees from north through east, 0 to 360
    double elevation = 0; // degrees above the eye's horizon, refraction included
    double x = 0, y = 0;  // dots from the left edge and from the top edge; dot centres are whole numbers
    // Seen: the ground drawn at the summit's dot, or near it, is the peak's own. Known: the picture
    // tells whether it is seen; not known where no ground is drawn there (beyond the data).
    bool visible = false;
    bool known = true;
    double labelX = 0, labelY = 0; // the dot of the peak's own ground a label points at, as x and y
};

// The peaks a drawing looks for.
struct PeakMarking {
    bool wanted = false;          // look for the peaks: keep the depth plane, write the peak table
    bool labels = false;          // name the visible peaks in the picture
    std::vector<PeakPlace> peaks; // the peak list
};

// What the last drawing found of them.
struct PeaksFound {
    std::vector<PeakSight> sights; // every peak inside the picture and the farthest distance, by x
    std::string tableFileName;     // the peak table written beside the picture, empty when none
    bool tableWritten = false;
    std::string problem; // why the labels or the table could not be made, empty when they were
};

// ---------------------------------------------------------------------------------------------
// What the last drawing found of its terrain data, for the user: a drawing that read no terrain
// at all, or lacked some of the files it looked for, says so.
struct DataFound {
    bool noTerrain = false;           // the drawing read no terrain file at all
    std::string folder;               // the data folder, as the user knows it
    std::vector<std::string> missing; // names of the files looked for and not found, sorted
    std::string warning;              // the lines the engine wrote about it, "" when all was there
};

// ---------------------------------------------------------------------------------------------
// What a finished drawing leaves for reading its dots afterwards (the desktop program's readout):
// the view, the settings and the passes it was drawn with, and its depth plane.
struct DrawingSight {
    ViewSpec view;
    EngineSettings settings;
    std::vector<PassFrame> passes;
    std::array<std::vector<float>, kMaxHeight + 1> depth; // rows as ImagePlanes::depth, row 0 at the bottom
};

// ---------------------------------------------------------------------------------------------
struct Engine {
    // What the caller gives a run, which the run reads and does not change (the caller's stop
    // request aside). The records of the current drawing hold a few inputs too: how the terrain is
    // drawn (render.path, threads, blockRows, checkSkips; terrain.sweepEveryRow).

    // The console, not owned. While a drawing runs the engine calls it from the drawing's own
    // thread only (the one that called RunEngine), while other threads draw the picture: what the
    // console does then, and whatever it calls back (a window's events), may touch its own state
    // and stopRequested, nothing else of the engine. So a console that stops drawings is given
    // the stop request alone, and the desktop program's handlers leave the engine alone while
    // it draws (TForm1::EngineIdle). The drawing's workers, which hold the engine as const,
    // cannot reach the console at all (ConsoleLink).
    ConsoleLink console;
    EngineParams params;
    // Largest block the memory rule may use, bytes; 0 asks the platform.
    long long memoryBudget = 0;
    // Keep the depth plane and the geometry of each drawing in sight (the readout of a picture).
    bool keepSight = false;
    // 1 idle or stop, 0 drawing: a stop is asked for by setting it to 1 from any thread.
    StopRequest stopRequested{1};
    PeakMarking peaks; // the peaks to look for

    // Kept between drawings: the engine settings, which the options of each drawing set again but
    // for the values meant to persist (sea-level height, day number, reference name, ...), and the
    // list of missing files.
    EngineSettings settings;
    MissingFiles missingFiles;

    // The current drawing, from its set-up to its end: its buffers (the view, the height and
    // colour rows, render.samples, the picture and depth planes, the natural scene's) are
    // allocated through and freed by the run's Drawing (engine/drawing.h).
    std::uint8_t runGoesOn = 1; // 0 once a stage gave up (no data source, file not found): the run ends
    std::unique_ptr<ViewSpec> view;
    TerrainState terrain;
    SkyTables sky;
    RenderState render;
    ImagePlanes picture;
    NaturalScene natural;

    // What the last drawing leaves for the programs, set again by every run (with the passes it
    // drew, render.passes).
    PictureOutcome outcome;
    DataFound found;
    PeaksFound peaksFound;
    std::shared_ptr<const DrawingSight> sight; // the last drawing's, with keepSight; null otherwise
};

} // namespace kestal
