// The run report: its nine lines, their labels and their fixed-width numbers.

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>

#include "engine/run_report.h"
#include "platform/cp932.h"
#include "platform/screen_console.h"

namespace kestal {
namespace {

// Prints the run report to a console that can be read back, then compares its lines with expected
// text. The rig puts a console and a view into an engine; the view must exist before printing
// because it is dereferenced there. The first test changes one engine per case and checks a whole
// line, and the second prints the defaults once and measures the labels.
struct ReportRig {
    ScreenConsole console;
    Engine engine;
    ReportRig() {
        engine.console = &console;
        engine.view = std::make_unique<ViewSpec>();
        // The view keeps its angles in radians, while the report prints degrees, minutes and
        // seconds.
        engine.view->latitude = 35.0 * std::numbers::pi / 180;
        engine.view->longitude = 138.0 * std::numbers::pi / 180;
    }
    std::string Print(int line) {
        PrintRunReport(console, *engine.view, engine.settings, engine.terrain.groundHeight);
        return console.Line(line);
    }
};

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Some expected numbers, worked out: 500 m above the sea less 120 m of ground gives 380.0. A
// viewDirection of 0 prints as 270.0 and -90 as 180.0, so 270 is added. The vertical half angle is
// the horizontal one times H / W / aspect: 30 * 160 / 640 = 7.5, and 50 * 400 / 800 / 2 = 12.5. An
// elevation of 12.25 goes up to 12.3, not to the even digit. 35.99999 degrees lies 0.036 seconds
// below 36, and rounding carries through to 36 degrees 0 minutes 0 seconds, not to 60 seconds.
TEST(PrintRunReport, WritesTheViewAsTheEngineUnderstoodIt) {
    struct Case {
        const char* what;
        std::function<void(Engine&)> set;
        int line;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"the eye above ground and sea level: /A500 on ground 120 m high",
         [](Engine& e) { e.view->height = 500; e.terrain.groundHeight = 120; }, 1,
         "視点の位置.高さ :  380.0 m    （標高表示）    :  500.0 m above sea level"},
        {"the grid position", [](Engine& e) { e.view->gridColumn = 552; e.view->gridRow = -802; }, 2,
         "視点の位置.X    :  552        視点の位置.Y    : -802"},
        {"latitude 35°40'17\"", [](Engine& e) { e.view->latitude = Radians(35 + 40 / 60.0 + 17 / 3600.0); }, 3,
         "視点の位置.北緯 :   35度40分17秒"},
        {"longitude 138°43'36\"", [](Engine& e) { e.view->longitude = Radians(138 + 43 / 60.0 + 36 / 3600.0); }, 4,
         "視点の位置.東経 :  138度43分36秒"},
        {"a southern latitude prints negative parts", [](Engine& e) { e.view->latitude = Radians(-20.5); }, 3,
         "視点の位置.北緯 :  -20度-30分 0秒"},
        {"seconds are rounded to the nearest", [](Engine& e) { e.view->latitude = Radians(35.99999); }, 3,
         "視点の位置.北緯 :   36度 0分 0秒"},
        {"the default view looks north", [](Engine&) {}, 5,
         "眺望方向(北基点):    0.0 度   仰角　　　　    :   -1.5 度"},
        {"/O270 looks west", [](Engine& e) { e.view->viewDirection = 0; }, 5,
         "眺望方向(北基点):  270.0 度   仰角　　　　    :   -1.5 度"},
        {"south and the sky above", [](Engine& e) { e.view->viewDirection = -90; e.view->centreElevation = 12.25; }, 5,
         "眺望方向(北基点):  180.0 度   仰角　　　　    :   12.3 度"},
        {"the picture angles of the default view", [](Engine&) {}, 6,
         "水平方向の描画角:± 30.0 度   垂直方向の描画角:±  7.5 度"},
        {"a taller picture with dots twice as high",
         [](Engine& e) { e.settings.W = 800; e.settings.H = 400; e.settings.aspect = 2; e.view->horizontalAngle = 100; }, 6,
         "水平方向の描画角:± 50.0 度   垂直方向の描画角:± 12.5 度"},
        {"the picture size", [](Engine&) {}, 7, "                :  640 ピクセル               :  160 ピクセル"},
        {"the farthest distance and the shade depth", [](Engine& e) { e.view->shadeDepth = 5.333333; }, 8,
         "眺望範囲（最遠）:  150.0 km   影の濃さ        :    5.3"},
        {"a distance wider than its field", [](Engine& e) { e.view->farthestDistance = 123456789; }, 8,
         "眺望範囲（最遠）:123456.8 km   影の濃さ        :    2.0"},
        {"refraction and turbidity", [](Engine& e) { e.settings.turbidity = -1; }, 9,
         "大気の屈折係数  :    0.133    大気の混濁係数  :   -1.0"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new rig for each case keeps changed settings and printed lines out of the next one.
        ReportRig rig;
        c.set(rig.engine);
        EXPECT_EQ(rig.Print(c.line), c.expected) << c.what;
    }
}

TEST(PrintRunReport, LabelsHaveTheirWidthsInCp932) {
    // The number after each label starts at the same column on every line; the labels of line 6
    // end in "±" two bytes later.
    ReportRig rig;
    rig.Print(1);
    struct Case {
        int line;
        std::size_t labelBytes;
    };
    const Case cases[] = {{1, 17}, {2, 17}, {3, 17}, {4, 17}, {5, 17}, {6, 19}, {7, 17}, {8, 17}, {9, 17}};
    for (const Case& c : cases) {
        const std::string text = rig.console.Line(c.line);
        const std::size_t colon = text.find(c.line == 6 ? ":±" : ":");
        // Stops here because npos + 1 would wrap to 0 and measure an empty label.
        ASSERT_NE(colon, std::string::npos) << "line " << c.line;
        // This offset counts the bytes of the source string, where "±" need not be as long as in
        // CP932; only the cut-out label is measured in CP932.
        const std::size_t end = colon + (c.line == 6 ? std::string(":±").size() : 1);
        EXPECT_EQ(Cp932Length(text.substr(0, end)), c.labelBytes) << "line " << c.line << ": " << text;
    }
    EXPECT_EQ(rig.console.Line(10), "") << "nine lines";
    EXPECT_EQ(rig.console.CursorLine(), 10);
}

} // namespace
} // namespace kestal
