// Peak labels: placed above the skyline without overlapping each other or each other's leader
// lines, and set into the picture without touching anything else.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/depth_plane.h"
#include "picture/peak_labels.h"
#include "picture/text_raster.h"

namespace kestal {
namespace {

// Boxes are half-open: the right column and bottom row lie just outside, so labels that merely
// touch do not count as overlapping. A box spanning columns 0 to 39 has Right() 40 and is clear of
// one whose left is 40. Rows count downwards from the top here.
bool Overlap(const LabelBox& a, const LabelBox& b) {
    return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

// The leader line as a box one dot wide, from the label's bottom down to the row above the summit:
// a label ending at 90 over a summit at 110 gives rows 90 to 109. The height is held at zero when
// the label reaches the summit's row, so it cannot turn negative.
LabelBox LeaderOf(const LabelRequest& request, const LabelBox& box) {
    return {request.summitX, box.Bottom(), 1, std::max(0, request.summitY - box.Bottom())};
}

TEST(PlaceLabels, CrowdedLabelsNeverOverlapAndStayAboveTheSkyline) {
    constexpr int W = 640, H = 160;
    // A skyline that rises and falls, and summits crowded on it.
    std::vector<int> skyline(W);
    // A sawtooth of 0 to 30 dots on steps 40 columns wide that lift the ground by 0, 8 or 16, so
    // rows stay between 94 and 140. Column 50 gives 110 + 9 - 8 = 111.
    for (int x = 0; x < W; ++x) skyline[static_cast<std::size_t>(x)] = 110 + (x * 7 % 31) - (x / 40 % 3) * 8;
    // The fixed seed repeats the same requests on each run with the same standard library. The
    // three cases draw from one generator in turn, so changing the count of one changes the
    // summits of those after it.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> column(0, W - 1), width(30, 90), height(12, 18);
    struct Case {
        const char* what;
        int count;
    };
    for (const Case& c : {Case{"a few", 6}, Case{"crowded", 80}, Case{"very crowded", 400}}) {
        SCOPED_TRACE(c.what);
        std::vector<LabelRequest> requests;
        for (int i = 0; i < c.count; ++i) {
            const int x = column(random);
            requests.push_back({x, skyline[static_cast<std::size_t>(x)], width(random), height(random)});
        }
        const std::vector<LabelPlacement> placed = PlaceLabels(requests, W, H, skyline);
        // Results are matched to requests by index below, so a differing size has to end the test
        // here.
        ASSERT_EQ(placed.size(), requests.size());
        EXPECT_TRUE(placed[0].placed) << "the first label always finds room in an empty sky";
        int count = 0;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (!placed[i].placed) continue;
            ++count;
            const LabelBox& box = placed[i].box;
            const LabelRequest& request = requests[i];
            EXPECT_EQ(box.width, request.width);
            EXPECT_EQ(box.height, request.height);
            EXPECT_GE(box.left, 0);
            EXPECT_LE(box.Right(), W);
            EXPECT_GE(box.top, 0);
            EXPECT_LE(box.Bottom(), request.summitY) << "label " << i << " is above its summit";
            EXPECT_TRUE(box.left <= request.summitX && request.summitX < box.Right())
                << "label " << i << " stands over its summit";
            // The label is wider than its summit, and the ground may stand higher beside it than
            // at the summit's own column; clearing the summit alone would not be enough.
            for (int x = box.left; x < box.Right(); ++x)
                ASSERT_LE(box.Bottom(), skyline[static_cast<std::size_t>(x)]) << "label " << i << " column " << x;
            // Each pair is met once, with k before i, so the leader lines are checked both ways: a
            // later label may neither run its line through an earlier one nor stand on an earlier
            // line.
            for (std::size_t k = 0; k < i; ++k) {
                if (!placed[k].placed) continue;
                EXPECT_FALSE(Overlap(box, placed[k].box)) << "labels " << k << " and " << i;
                EXPECT_FALSE(Overlap(LeaderOf(request, box), placed[k].box))
                    << "leader " << i << " crosses label " << k;
                EXPECT_FALSE(Overlap(LeaderOf(requests[k], placed[k].box), box))
                    << "leader " << k << " crosses label " << i;
            }
        }
        // 400 labels of at least 30 by 12 dots need 144000 dots, while the sky above the skyline
        // holds fewer than 640 x 140 = 89600, so some must be left out whatever the placing. The
        // lower bound is more than one row of the widest labels, of which 7 fit side by side.
        if (c.count >= 400) {
            EXPECT_LT(count, c.count) << "when space is short some are left out";
            EXPECT_GT(count, 12) << "but the sky is used";
        }
    }
}

TEST(PlaceLabels, SummitsSpreadAlongTheSkylineAreAllNamed) {
    constexpr int W = 640, H = 160;
    const std::vector<int> skyline(W, 120);
    // Summits closer together than a label is wide: the labels stand in steps, each clear of its
    // neighbours' leader lines.
    std::vector<LabelRequest> requests;
    // 21 summits, from column 20 to 620. Their labels are 840 dots wide together, more than the
    // picture's 640, so one row cannot hold them; the 120 rows of sky have room for four rows of
    // height 30.
    for (int x = 20; x < W; x += 30) requests.push_back({x, 120, 40, 30});
    const std::vector<LabelPlacement> placed = PlaceLabels(requests, W, H, skyline);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(placed[i].placed) << "label " << i;
        for (std::size_t k = 0; k < i; ++k) EXPECT_FALSE(Overlap(placed[i].box, placed[k].box)) << k << " " << i;
    }
}

// With 30 rows of sky and labels 20 high, two labels cannot stand one above the other, so
// neighbours compete for the same rows.
TEST(PlaceLabels, TheFirstInOrderGetsTheSpaceWhenItIsShort) {
    constexpr int W = 200, H = 40;
    const std::vector<int> skyline(W, 30);
    // Two summits 20 dots apart under labels 60 dots wide: one label's leader line would cross the
    // other label wherever it stood, so only one is named, the first in order.
    const LabelRequest west{90, 30, 60, 20}, east{110, 30, 60, 20};
    // Both orders are tried so that the winner is seen to follow from its place in the list and
    // not from lying west or east.
    for (const auto& [first, second] : {std::pair{west, east}, std::pair{east, west}}) {
        const std::vector<LabelPlacement> placed = PlaceLabels({first, second}, W, H, skyline);
        ASSERT_TRUE(placed[0].placed);
        EXPECT_FALSE(placed[1].placed);
        EXPECT_LE(placed[0].box.left, first.summitX);
        EXPECT_GT(placed[0].box.Right(), first.summitX);
    }
    // Summits farther apart: the second label moves aside and both are named.
    const LabelRequest farEast{140, 30, 60, 20};
    const std::vector<LabelPlacement> both = PlaceLabels({west, farEast}, W, H, skyline);
    ASSERT_TRUE(both[0].placed && both[1].placed);
    EXPECT_FALSE(Overlap(both[0].box, both[1].box));
}

TEST(PeakLabels, TextIsTheNameAndTheHeightInWholeMetres) {
    const LabelLines fuji = PeakLabelLines({"富士山", 35.3575, 138.730833, 3776});
    EXPECT_EQ(fuji.name, "富士山");
    EXPECT_EQ(fuji.height, "3776m");
    // The height is rounded, not cut off: 99.6 would otherwise read 99m.
    EXPECT_EQ(PeakLabelLines({"丘", 0, 0, 99.6}).height, "100m");
}

// A picture whose lower part is ground at 20 km; one visible peak on its skyline.
struct LabelledPicture {
    Engine engine;
    static constexpr int kW = 320, kH = 120, kGroundTop = 40; // ground in rows 0..kGroundTop-1

    // The depth plane is allocated before any depth is kept in it, and only ground dots get one.
    // Ground and sky have green values of 100 and 180, both strictly between the limits 40 and 230
    // by which the test below tells outline and text, so the background cannot pass for either.
    // For a line drawing the blue plane starts at 255 throughout, ground included.
    explicit LabelledPicture(DrawMode mode) {
        engine.settings.W = kW;
        engine.settings.H = kH;
        engine.settings.drawMode = mode;
        AllocateDepthPlane(engine.picture, kH);
        for (int y = 0; y < kH; ++y) {
            const auto row = static_cast<std::size_t>(y);
            const bool ground = y < kGroundTop;
            const std::uint8_t grey = ground ? 90 : 170;
            engine.picture.red[row].assign(kPlaneRowBytes, grey);
            engine.picture.green[row].assign(kPlaneRowBytes, static_cast<std::uint8_t>(grey + 10));
            engine.picture.blue[row].assign(kPlaneRowBytes, mode == DrawMode::LineDrawing ? 255 : grey);
            if (ground)
                for (int x = 0; x < kW; ++x) KeepDepth(engine.picture, y, x, 20000);
        }
    }
};

TEST(PeakLabels, TheLabelIsSetAboveTheSkylineAndNothingElseChanges) {
    const FontLocation location = FindLabelFont();
    if (location.file.empty()) GTEST_SKIP() << "no Noto Sans CJK font on this machine";
    std::string problem;
    const std::unique_ptr<LabelFont> font = LabelFont::Open(location, 14, problem);
    ASSERT_TRUE(font) << problem;

    PeakSight seen;
    seen.peak = {"富士山", 35.3575, 138.730833, 3776};
    seen.x = 150;
    // Picture planes count rows from the bottom, the sight's y from the top: the highest ground
    // row, 39, becomes 119 - 39 = 80.
    seen.y = (LabelledPicture::kH - 1) - (LabelledPicture::kGroundTop - 1); // the skyline's top row
    seen.elevation = 5;
    seen.visible = true;
    seen.labelX = seen.x;
    seen.labelY = seen.y;
    // Differs from the visible peak only in name, column and visibility. It goes first in the
    // list, so passing over it must not stop the next peak from being named.
    PeakSight hidden = seen;
    hidden.peak.name = "隠れ岳";
    hidden.x = hidden.labelX = 40;
    hidden.visible = false;

    for (DrawMode mode : {DrawMode::Colour, DrawMode::Monochrome, DrawMode::LineDrawing, DrawMode::Sketch}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // Two identical pictures, of which only one is drawn on; the other is the reference for
        // finding changed dots.
        LabelledPicture before(mode), after(mode);
        EXPECT_EQ(DrawPeakLabels(after.engine.settings, after.engine.picture, {hidden, seen}, *font), 1)
            << "only the visible peak is named";
        const int W = LabelledPicture::kW, H = LabelledPicture::kH;
        // The extremes start outside what the loop can find, so if nothing changed, the checks on
        // the columns and on the number of changed dots fail.
        int changed = 0, light = 0, dark = 0, lowestChanged = H;
        int leftmost = W, rightmost = -1;
        for (int y = 0; y < H; ++y) {
            const auto row = static_cast<std::size_t>(y);
            for (int x = 0; x < W; ++x) {
                const auto column = static_cast<std::size_t>(x);
                const bool differs =
                    mode == DrawMode::LineDrawing
                        ? before.engine.picture.blue[row][column] != after.engine.picture.blue[row][column]
                        : before.engine.picture.green[row][column] != after.engine.picture.green[row][column];
                if (!differs) continue;
                ++changed;
                // Rows count upwards here, so the smallest changed row is the lowest one, to be
                // compared with the first sky row, 40.
                lowestChanged = std::min(lowestChanged, y);
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
                const std::uint8_t value = mode == DrawMode::LineDrawing ? after.engine.picture.blue[row][column]
                                                                         : after.engine.picture.green[row][column];
                // Only changed dots are counted. In a line drawing the text is 0 in the blue
                // plane, so there "light" means set dots rather than bright ones.
                if (mode == DrawMode::LineDrawing ? value == 0 : value >= 230) ++light;
                if (mode == DrawMode::LineDrawing ? value == 255 : value <= 40) ++dark;
            }
        }
        EXPECT_GT(changed, 50) << "the label is drawn";
        EXPECT_GE(lowestChanged, LabelledPicture::kGroundTop) << "the ground is not drawn over";
        EXPECT_LE(leftmost, 150);
        EXPECT_GE(rightmost, 150);
        EXPECT_GT(rightmost - leftmost, 30) << "a name of three characters over a height";
        // Also shows that the hidden peak got no label: one over column 40 as well as one over 150
        // would spread the changes over at least 110 columns.
        EXPECT_LT(rightmost - leftmost, 80);
        if (mode == DrawMode::Sketch) {
            // The sketch file shows each dot's difference from the dot below: the text is dark there.
            int darkInSketch = 0;
            auto plane = [&](const std::array<std::vector<std::uint8_t>, kMaxHeight + 1>& p, int row, int x) {
                return static_cast<int>(p[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)]);
            };
            const ImagePlanes& picture = after.engine.picture;
            // Starts at row 1 because each dot is compared with the row beneath it.
            for (int row = 1; row < H; ++row) {
                for (int x = leftmost; x <= rightmost; ++x) {
                    // Green counts double and blue half, in whole numbers. A step of 62 in all
                    // three planes gives 124 + 31 + 62 = 217 and reaches the limit of 215; a step
                    // of 61 gives 213 and does not.
                    const int e = 2 * std::abs(plane(picture.green, row, x) - plane(picture.green, row - 1, x)) +
                                  std::abs(plane(picture.blue, row, x) - plane(picture.blue, row - 1, x)) / 2 +
                                  std::abs(plane(picture.red, row, x) - plane(picture.red, row - 1, x));
                    if (e >= 215) ++darkInSketch;
                }
            }
            EXPECT_GT(darkInSketch, 30) << "dark text in the sketch";
        } else {
            EXPECT_GT(light, 10) << "light text";
            // A changed dot in a line drawing was 255 before and so cannot be 255 now; the dark
            // count stays zero in that mode and is not checked.
            if (mode != DrawMode::LineDrawing) {
                EXPECT_GT(dark, 10) << "with a dark outline";
            }
        }
    }
}

TEST(LabelFont, SetsJapaneseTextWithGlyphs) {
    const FontLocation location = FindLabelFont();
    if (location.file.empty()) GTEST_SKIP() << "no Noto Sans CJK font on this machine";
    std::string problem;
    const std::unique_ptr<LabelFont> font = LabelFont::Open(location, 16, problem);
    ASSERT_TRUE(font) << problem;
    // A missing glyph would be set as the same empty box for each character; the kanji differ.
    const TextMask one = font->Render("富"), other = font->Render("士");
    // Stops the test on an empty mask, since a width of zero would make the comparison with five
    // widths below meaningless.
    ASSERT_GT(one.width, 8);
    EXPECT_EQ(one.height, other.height);
    EXPECT_NE(one.coverage, other.coverage);
    const TextMask longer = font->Render("富士山 3776m");
    EXPECT_GT(longer.width, 5 * one.width);
    // Counts dots more than half covered, so a mask of the right width but with hardly any ink
    // fails.
    EXPECT_GT(std::count_if(longer.coverage.begin(), longer.coverage.end(), [](std::uint8_t c) { return c > 128; }),
              60);

    // An empty location is the case of a machine without the font: Open returns null and the
    // message names the package to install.
    const std::unique_ptr<LabelFont> none = LabelFont::Open(FontLocation{}, 16, problem);
    EXPECT_FALSE(none);
    EXPECT_NE(problem.find("fonts-noto-cjk"), std::string::npos) << problem;
}

} // namespace
} // namespace kestal
