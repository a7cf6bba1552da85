#include "engine/run_report.h"

#include <numbers>

#include "core/numbers.h"

namespace kestal {

namespace {

// Degrees, minutes and seconds of an angle in decimal degrees; div and mod truncate toward zero,
// so a southern or western angle gives three negative parts.
void WriteDegreesMinutesSeconds(EngineConsole& console, double degrees) {
    // Rounding to whole seconds once, before splitting, avoids a part of 60: 35.99999 degrees
    // gives 129600 seconds and prints 36, 0, 0. For -35.5 the total is -127800, which prints -35,
    // -30, 0.
    const long long s = NearestInt64(degrees * 60 * 60); // a wild angle of the sky-only scene stays finite
    console.WriteInt(s / 3600, 5);
    console.Write("度");
    console.WriteInt((s / 60) % 60, 2);
    console.Write("分");
    console.WriteInt(s % 60, 2);
    console.Write("秒");
}

} // namespace

void PrintRunReport(EngineConsole& console, const ViewSpec& view, const EngineSettings& settings, double groundHeight) {
    const double height = view.height;

    console.Write("視点の位置.高さ :");
    console.WriteReal(height - groundHeight, 7, 1);
    console.Write(" m    ");
    console.Write("（標高表示）    :");
    console.WriteReal(height, 7, 1);
    console.Write(" m above sea level");
    console.EndLine();

    console.Write("視点の位置.X    :");
    console.WriteInt(view.gridColumn, 5);
    console.Write("        ");
    console.Write("視点の位置.Y    :");
    console.WriteInt(view.gridRow, 5);
    console.EndLine();

    // A viewpoint given on WGS84 is shown as given, with its datum.
    const bool wgs84 = settings.wgs84Viewpoint;
    console.Write("視点の位置.北緯 :");
    WriteDegreesMinutesSeconds(console, wgs84 ? settings.givenLatitude : view.latitude * 180 / std::numbers::pi);
    if (wgs84) console.Write(" WGS84");
    console.EndLine();
    console.Write("視点の位置.東経 :");
    WriteDegreesMinutesSeconds(console, wgs84 ? settings.givenLongitude : view.longitude * 180 / std::numbers::pi);
    if (wgs84) console.Write(" WGS84");
    console.EndLine();

    // The bearing of the view from north through east, 0 to 360.
    double bearing = view.viewDirection - 90;
    if (bearing < 0) bearing += 360;
    console.Write("眺望方向(北基点):");
    console.WriteReal(bearing, 7, 1);
    console.Write(" 度   ");
    console.Write("仰角　　　　    :");
    console.WriteReal(view.centreElevation, 7, 1);
    console.Write(" 度");
    console.EndLine();

    console.Write("水平方向の描画角:±");
    console.WriteReal(view.horizontalAngle / 2, 5, 1);
    console.Write(" 度   ");
    console.Write("垂直方向の描画角:±");
    console.WriteReal(settings.H * view.horizontalAngle / settings.W / settings.aspect / 2, 5, 1);
    console.Write(" 度");
    console.EndLine();

    console.Write("                :");
    console.WriteInt(settings.W, 5);
    console.Write(" ピクセル  ");
    console.Write("             :");
    console.WriteInt(settings.H, 5);
    console.Write(" ピクセル");
    console.EndLine();

    console.Write("眺望範囲（最遠）:");
    console.WriteReal(view.farthestDistance / 1000, 7, 1);
    console.Write(" km   ");
    console.Write("影の濃さ        :");
    console.WriteReal(view.shadeDepth, 7, 1);
    console.Write(" ");
    console.EndLine();

    console.Write("大気の屈折係数  :");
    console.WriteReal(view.refractionCoefficient, 9, 3);
    console.Write("    ");
    console.Write("大気の混濁係数  :");
    console.WriteReal(settings.turbidity, 7, 1);
    console.Write(" ");
    console.EndLine();
}

} // namespace kestal
