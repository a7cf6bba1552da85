// The surface fill and the line drawing on quads and edges placed by hand in a small picture.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "core/depth_plane.h"
#include "render/line_drawing.h"
#include "render/surface_fill.h"

namespace kestal {
namespace {

constexpr int kW = 64, kH = 48;
constexpr std::uint8_t kSkyRed = 1, kSkyGreen = 2, kSkyBlue = 3;

// A small picture painted with a marker sky, no haze, full sunlight, flat height rows.
struct SmallPicture {
    Engine engine;

    explicit SmallPicture(DrawMode mode = DrawMode::Colour, double pictureAngle = 10) {
        engine.view = std::make_unique<ViewSpec>();
        engine.view->passFlag = 0;
        engine.view->shadeDepth = 2.0;
        EngineSettings& s = engine.settings;
        s.W = kW;
        s.H = kH;
        s.Hs = kW * (180 / std::numbers::pi) / pictureAngle;
        s.Vs = s.Hs;
        s.Xoff = 0;
        s.Yoff = 0;
        s.drawMode = mode;
        s.sceneKind = SceneKind::Auto;
        s.turbidity = 0;
        s.seaLevel = -0.0005f;
        s.snowLine = 2900;
        engine.terrain.N = 100;
        engine.terrain.nearRow = std::make_unique<HeightRow>();
        engine.terrain.farRow = std::make_unique<HeightRow>();
        engine.terrain.nearRow->fill(0);
        engine.terrain.farRow->fill(0);
        for (int y = 0; y < kH; ++y) {
            auto row = static_cast<std::size_t>(y);
            engine.picture.red[row].assign(kPlaneRowBytes, kSkyRed);
            engine.picture.green[row].assign(kPlaneRowBytes, kSkyGreen);
            engine.picture.blue[row].assign(kPlaneRowBytes, mode == DrawMode::LineDrawing ? 255 : kSkyBlue);
        }
        engine.sky.red.fill(kSkyRed);
        engine.sky.green.fill(kSkyGreen);
        engine.sky.blue.fill(kSkyBlue);
        engine.sky.sunLight = {1.0f, 1.0f, 1.0f};
    }

    // The canvas of the whole picture, made anew for each call.
    BandCanvas& Canvas() { return canvas.emplace(WholePictureCanvas(engine)); }
    std::optional<BandCanvas> canvas;

    // A sample that projects exactly onto picture position (x, y).
    TerrainSample At(double x, double y, float height = 500, double distance = 30000) const {
        TerrainSample sample;
        sample.azimuth = (x - kW / 2.0) / engine.settings.Hs;
        sample.elevation = (y - kH / 2.0) / engine.settings.Vs;
        sample.height = height;
        sample.distance = distance;
        sample.latitude = 36 * std::numbers::pi / 180;
        sample.longitude = 138 * std::numbers::pi / 180;
        return sample;
    }

    std::uint8_t Red(int row, int column) const { return engine.picture.red[std::size_t(row)][std::size_t(column)]; }
    std::uint8_t Green(int row, int column) const {
        return engine.picture.green[std::size_t(row)][std::size_t(column)];
    }
    std::uint8_t Blue(int row, int column) const { return engine.picture.blue[std::size_t(row)][std::size_t(column)]; }
    bool IsSky(int row, int column) const {
        return Red(row, column) == kSkyRed && Green(row, column) == kSkyGreen && Blue(row, column) == kSkyBlue;
    }
    int PaintedDots() const {
        int count = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) count += IsSky(y, x) ? 0 : 1;
        return count;
    }
};

// A quad seen from above: far corners at y = 30, near corners at y = 10, columns 20 and 40.
void FillUpright(SmallPicture& picture, float hFL, float hFR, float hNL, float hNR, double latitude = 36,
                 double longitude = 138) {
    TerrainSample FL = picture.At(20, 30, hFL), FR = picture.At(40, 30, hFR);
    TerrainSample NL = picture.At(20, 10, hNL), NR = picture.At(40, 10, hNR);
    // The rows hold the far and near heights, so that the slopes of a flat quad are 0.
    picture.engine.terrain.farRow->fill(hFL);
    picture.engine.terrain.nearRow->fill(hNL);
    for (TerrainSample* s : {&FL, &FR, &NL, &NR}) {
        s->latitude = latitude * std::numbers::pi / 180;
        s->longitude = longitude * std::numbers::pi / 180;
    }
    FillQuad(picture.engine, picture.Canvas(), 50, FL, FR, NL, NR);
}

struct LakeCase {
    const char* what;
    float height;
    double latitude, longitude;
    float roughness; // metres added to one corner
    bool water;
};

constexpr LakeCase lakeCases[] = {
    {"flat at 759 m anywhere", 759, 36, 138, 0, true},
    {"flat at 85 m west of 136.3 E", 85, 35, 136.0, 0, true},
    {"flat at 85 m east of 136.3 E", 85, 35, 137.0, 0, false},
    {"flat at 759 m with 1 m of roughness", 759, 36, 138, 1, false},
    {"flat at 759 m with 0.2 m of roughness rounds to flat", 759, 36, 138, 0.2f, true},
    {"flat at 514 m east of 140 E", 514, 37, 140.5, 0, true},
    {"flat at 514 m west of 140 E", 514, 37, 139.5, 0, false},
    {"flat at 129 m north of 41.5 N", 129, 41.6, 140.5, 0, true},
    {"flat at 129 m south of 41.5 N", 129, 41.4, 140.5, 0, false},
    {"flat at 760 m, no lake there", 760, 36, 138, 0, false},
};

TEST(FillQuad, FlatQuadsAtLakeHeightsAreWater) {
    for (const LakeCase& c : lakeCases) {
        SmallPicture picture;
        FillUpright(picture, c.height, c.height, c.height, c.height + c.roughness, c.latitude, c.longitude);
        // A dot well inside the far triangle, where the rough corner has little weight.
        const int row = 25, column = 30;
        ASSERT_FALSE(picture.IsSky(row, column)) << c.what;
        bool water =
            picture.Red(row, column) == 140 && picture.Green(row, column) == 185 && picture.Blue(row, column) == 205;
        EXPECT_EQ(water, c.water) << c.what;
    }
}

TEST(FillQuad, CloudSeaAbove399MetresIsWhite) {
    SmallPicture picture;
    // Heights below the sea level are raised to it, so the whole quad lies at that level.
    const float level = 500 - 0.0005f;
    picture.engine.settings.seaLevel = level;
    FillUpright(picture, level, level, level, level);
    EXPECT_EQ(picture.Red(20, 30), 235);
    EXPECT_EQ(picture.Green(20, 30), 235);
    EXPECT_EQ(picture.Blue(20, 30), 235);
}

TEST(FillQuad, BackOfARidgePaintsNothing) {
    SmallPicture front, back;
    FillUpright(front, 500, 500, 400, 400);
    EXPECT_GT(front.PaintedDots(), 300);
    // The far edge projects below the near edge: the slope faces away from the viewer. (Corners
    // off the dot grid: a corner lying exactly on a dot belongs to both of its edge lines.)
    TerrainSample FL = back.At(20.3, 10.4), FR = back.At(40.2, 10.1), NL = back.At(20.1, 30.3),
                  NR = back.At(40.4, 30.2);
    FillQuad(back.engine, back.Canvas(), 50, FL, FR, NL, NR);
    EXPECT_EQ(back.PaintedDots(), 0);
}

TEST(FillQuad, CoversTheQuadItsCornersSpan) {
    SmallPicture picture;
    FillUpright(picture, 500, 500, 500, 500);
    // Every dot inside the quad's rectangle (edges included) is painted, and nothing outside it.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool inside = x >= 20 && x <= 40 && y >= 10 && y <= 30;
            EXPECT_EQ(!picture.IsSky(y, x), inside) << "dot " << x << ", " << y;
        }
}

TEST(FillQuad, CollinearCornersPaintNothing) {
    SmallPicture picture;
    TerrainSample FL = picture.At(10, 10), FR = picture.At(30, 30), NL = picture.At(15, 15), NR = picture.At(35, 35);
    FillQuad(picture.engine, picture.Canvas(), 50, FL, FR, NL, NR);
    EXPECT_EQ(picture.PaintedDots(), 0);
}

TEST(FillQuad, ColoursBlendBetweenTheCorners) {
    SmallPicture picture;
    // Far corners snow-white, near corners water: the middle lies between the two colours.
    picture.engine.settings.snowLine = 1000;
    TerrainSample FL = picture.At(20, 30, 2000), FR = picture.At(40, 30, 2000);
    TerrainSample NL = picture.At(20, 10, -0.0005f), NR = picture.At(40, 10, -0.0005f);
    picture.engine.terrain.farRow->fill(2000);
    picture.engine.terrain.nearRow->fill(-0.0005f);
    FillQuad(picture.engine, picture.Canvas(), 50, FL, FR, NL, NR);
    EXPECT_EQ(picture.Red(30, 30), 210);
    EXPECT_EQ(picture.Red(10, 30), 140);
    int middle = picture.Red(20, 30);
    EXPECT_GT(middle, 140);
    EXPECT_LT(middle, 210);
    EXPECT_NEAR(middle, (140 + 210) / 2.0, 2);
}

struct ModeCase {
    const char* what;
    DrawMode mode;
    bool redAndBlueChange;
};

// clang-format off
constexpr ModeCase modeCases[] = {
    {"monochrome", DrawMode::Monochrome, false},
    {"infrared", DrawMode::Infrared, false},
    {"colour", DrawMode::Colour, true},
    {"dawn", DrawMode::Dawn, true},
    {"sketch", DrawMode::Sketch, true},
};
// clang-format on

TEST(FillQuad, GreyModesWriteOnlyTheGreenPlane) {
    for (const ModeCase& c : modeCases) {
        SmallPicture picture(c.mode);
        FillUpright(picture, 500, 500, 500, 500);
        EXPECT_NE(picture.Green(20, 30), kSkyGreen) << c.what;
        EXPECT_EQ(picture.Red(20, 30) != kSkyRed, c.redAndBlueChange) << c.what;
        EXPECT_EQ(picture.Blue(20, 30) != kSkyBlue, c.redAndBlueChange) << c.what;
    }
}

struct SideLimitCase {
    const char* what;
    double nearDistance;
    int firstColumn; // leftmost painted column
};

TEST(FillQuad, NearTrianglesStopJustLeftOfNinetyDegrees) {
    // A 360-degree picture of 64 dots: azimuth -90 degrees lies at x = 16.
    const SideLimitCase cases[] = {
        {"near the viewer: cut one dot left of -90 degrees", 5000, 15},
        {"20 km or farther: not cut", 20000, 5},
    };
    for (const SideLimitCase& c : cases) {
        SmallPicture picture(DrawMode::Colour, 360);
        TerrainSample FL = picture.At(5, 30, 500, c.nearDistance), FR = picture.At(40, 30, 500, c.nearDistance);
        TerrainSample NL = picture.At(5, 10, 500, c.nearDistance), NR = picture.At(40, 10, 500, c.nearDistance);
        FillQuad(picture.engine, picture.Canvas(), 50, FL, FR, NL, NR);
        int first = -1;
        for (int x = 0; x < kW && first < 0; ++x)
            if (!picture.IsSky(20, x)) first = x;
        EXPECT_EQ(first, c.firstColumn) << c.what;
    }
}

TEST(DrawCurtain, PaintsEverythingBelowTheEdge) {
    SmallPicture picture;
    TerrainSample A = picture.At(10, 20, 500), B = picture.At(30, 30, 500);
    DrawCurtain(picture.engine, picture.Canvas(), 50, A, B);
    for (int x = 10; x <= 30; ++x) {
        int edgeRow = static_cast<int>(std::nearbyint(20 + (x - 10) * 0.5));
        EXPECT_FALSE(picture.IsSky(0, x)) << "column " << x;
        EXPECT_FALSE(picture.IsSky(edgeRow, x)) << "column " << x;
        EXPECT_TRUE(picture.IsSky(edgeRow + 1, x)) << "column " << x;
    }
    EXPECT_TRUE(picture.IsSky(0, 9));
    EXPECT_TRUE(picture.IsSky(0, 31));
}

TEST(DrawCurtain, AnEdgeOneDotWideOrLessPaintsNothing) {
    SmallPicture picture;
    DrawCurtain(picture.engine, picture.Canvas(), 50, picture.At(10, 20), picture.At(11, 30));
    EXPECT_EQ(picture.PaintedDots(), 0);
}

// Line drawing: the blue plane holds 0 for a line dot and 255 for the background.
int LineDots(const SmallPicture& picture) {
    int count = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) count += picture.Blue(y, x) == 0 ? 1 : 0;
    return count;
}

struct LineCase {
    const char* what;
    double xP, yP, xQ, yQ;
    int dots;
};

constexpr LineCase lineCases[] = {
    {"ends at exactly the same x: nothing, however long", 20, 5, 20, 40, 0},
    {"shorter than a dot both ways: one dot", 20.2, 5.1, 20.6, 5.7, 1},
    {"steep: one dot per row", 20, 5, 20.5, 25, 21},
    {"sideways: one dot per column", 10, 20, 30, 25, 21},
    {"half inside: drawn up to the picture's edge", -20, 20, 20, 20, 21},
    {"wholly left of the picture", -30, 20, -1, 20, 0},
    {"wholly below the picture", 10, -5, 30, -1, 0},
};

TEST(DrawLine, DrawsItsDots) {
    for (const LineCase& c : lineCases) {
        SmallPicture picture(DrawMode::LineDrawing);
        DrawLine(picture.engine, picture.Canvas(), picture.At(c.xP, c.yP), picture.At(c.xQ, c.yQ));
        EXPECT_EQ(LineDots(picture), c.dots) << c.what;
    }
}

TEST(DrawLine, SteepEdgesEraseNothingSidewaysEdgesEraseBelow) {
    SmallPicture steep(DrawMode::LineDrawing), sideways(DrawMode::LineDrawing);
    for (SmallPicture* picture : {&steep, &sideways})
        DrawLine(picture->engine, picture->Canvas(), picture->At(5, 2), picture->At(60, 2)); // a line along row 2
    DrawLine(steep.engine, steep.Canvas(), steep.At(20, 10), steep.At(20.5, 30));
    DrawLine(sideways.engine, sideways.Canvas(), sideways.At(15, 10), sideways.At(25, 10));
    EXPECT_EQ(steep.Blue(2, 20), 0);
    for (int x = 15; x <= 25; ++x) EXPECT_EQ(sideways.Blue(2, x), 255) << "column " << x;
    EXPECT_EQ(sideways.Blue(2, 14), 0);
    EXPECT_EQ(sideways.Blue(2, 26), 0);
}

TEST(DrawLine, NearerRidgeHidesTheFartherOneOnlyWhereItLiesAbove) {
    SmallPicture picture(DrawMode::LineDrawing);
    // The far ridge: a level line at row 20 across the picture, drawn first.
    DrawLine(picture.engine, picture.Canvas(), picture.At(0, 20), picture.At(63, 20));
    // The nearer ridge rises from row 10 to row 30 between columns 10 and 50.
    DrawLine(picture.engine, picture.Canvas(), picture.At(10, 10), picture.At(50, 30));
    for (int x = 0; x < kW; ++x) {
        bool nearRidgeAbove = x >= 10 && x <= 50 && std::nearbyint(10 + (x - 10) * 0.5) > 20;
        EXPECT_EQ(picture.Blue(20, x) == 0, !nearRidgeAbove) << "column " << x;
    }
    EXPECT_EQ(picture.Blue(30, 50), 0);
    EXPECT_EQ(picture.Blue(10, 10), 0);
}

// A band's canvas is the one way its thread writes: a write outside its columns, which would race
// with the band beside it, is not made, whichever plane it is for.
TEST(BandCanvas, WritesOnlyItsOwnColumns) {
    SmallPicture colour, lines(DrawMode::LineDrawing);
    AllocateDepthPlane(colour.engine.picture, kH);
    std::vector<int> backgroundRows(kW, 0);
    BandCanvas band = PictureCanvas(colour.engine, 20, 30);
    BandCanvas lineBand = PictureCanvas(lines.engine, 20, 30, backgroundRows.data());
    for (int x = -1; x <= kW; ++x) {
        band.PutPixel(5, x, 200, 100, 50);
        band.KeepDepth(5, x, 1000);
        lineBand.PutLineDot(5, x, 0);
        lineBand.PutLineDots(10, 15, x, 0);
        if (int* known = lineBand.KnownBackground(x)) *known = 7;
    }
    for (int x = 0; x < kW; ++x) {
        const bool inBand = x >= 20 && x <= 30;
        EXPECT_EQ(colour.Red(5, x) == 200, inBand) << "colour, column " << x;
        EXPECT_EQ(DepthAt(colour.engine.picture, 5, x) == 1000, inBand) << "depth, column " << x;
        EXPECT_EQ(lines.Blue(5, x) == 0, inBand) << "line dot, column " << x;
        EXPECT_EQ(lines.Blue(12, x) == 0, inBand) << "erased column, column " << x;
        EXPECT_EQ(backgroundRows[static_cast<std::size_t>(x)] == 7, inBand) << "background rows, column " << x;
    }
}

} // namespace
} // namespace kestal
