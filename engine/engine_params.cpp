#include "engine/engine_params.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "core/numbers.h"
#include "core/scene_snow_lines.h"
#include "platform/clock.h"
#include "platform/cp932.h"

namespace kestal {
namespace {

constexpr std::size_t kNameBytes = 63;

// Scene names of slot 1 and what each selects.
struct SceneName {
    const char* name;
    SourceKind source;
    bool setsScene;
    SceneKind scene;
    bool dawn;
};
constexpr SceneName kSceneNames[] = {
    // name, source, sets the scene, scene, dawn colour mode
    {"AUTO.BMP", SourceKind::Automatic, true, SceneKind::Auto, false},
    {"SEM.BMP", SourceKind::Kashmir, true, SceneKind::Auto, false},
    {"MEM.BMP", SourceKind::Mesh50, true, SceneKind::Auto, false},
    {"LANDSAT.BMP", SourceKind::Mesh50, true, SceneKind::Landsat, false},
    {"AERO.BMP", SourceKind::Automatic, true, SceneKind::Aero, false},
    {"DAWN.BMP", SourceKind::Automatic, false, SceneKind::Auto, true},
    {"SNOW.BMP", SourceKind::Automatic, true, SceneKind::Snow, false},
    {"SPRING.BMP", SourceKind::Automatic, true, SceneKind::Spring, false},
    {"SUMMER.BMP", SourceKind::Automatic, true, SceneKind::Summer, false},
    {"AUTUMN.BMP", SourceKind::Automatic, true, SceneKind::Autumn, false},
    {"FALL.BMP", SourceKind::Automatic, true, SceneKind::Autumn, false},
    {"WINTER.BMP", SourceKind::Automatic, true, SceneKind::Winter, false},
    {"MARS.BMP", SourceKind::Automatic, true, SceneKind::Mars, false},
    {"CANYON.BMP", SourceKind::Automatic, true, SceneKind::Canyon, false},
    {"PHOTO.BMP", SourceKind::Automatic, true, SceneKind::Photo, false},
    {"TUNNEL.BMP", SourceKind::NoTerrain, false, SceneKind::Auto, false},
    {"DCW.BMP", SourceKind::Usgs, true, SceneKind::Auto, false},
    {"NATURAL.BMP", SourceKind::Automatic, true, SceneKind::Natural, false},
};

// Snow line of each scene, metres, in SceneKind order (auto .. landsat).

// Focal lengths of a 35 mm film camera (mm) and their horizontal picture angles (degrees).
struct FocalLength {
    int millimetres;
    double degrees;
};
// clang-format off
constexpr FocalLength kFocalLengths[] = {
    {20, 83}, {24, 74}, {28, 64}, {35, 53}, {45, 42}, {50, 39}, {85, 23.8},
    {105, 19.5}, {135, 15}, {180, 11.5}, {200, 10.3}, {300, 6.8}, {500, 4.2},
};
// clang-format on

// Days before each month of a common year.
constexpr int kDaysBeforeMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Slot 1 names the scene, and without a "/D" option the picture file.
void ReadSceneName(Engine& engine) {
    EngineSettings& s = engine.settings;
    const std::string& first = engine.params.slot[1];
    std::string scene = CutToCp932Bytes(first, kNameBytes);
    if (!first.empty() && (first[0] == '/' || first[0] == '-')) scene = "AUTO.BMP";
    // A folder in front of the name ("sub/view", "../view") is kept as written: the extension is
    // looked for in the name only, and only the name is upper-cased, since on this system
    // "sub/VIEW.BMP" and "SUB/VIEW.BMP" are different folders.
    std::size_t folderEnd = scene.find_last_of("/\\");
    if (scene.find('.', folderEnd == std::string::npos ? 0 : folderEnd + 1) == std::string::npos) scene += ".BMP";
    if (Cp932Length(scene) <= 3) return;
    folderEnd = scene.find_last_of("/\\");
    for (std::size_t i = folderEnd == std::string::npos ? 0 : folderEnd + 1; i < scene.size(); ++i)
        if (scene[i] >= 'a' && scene[i] <= 'z') scene[i] = static_cast<char>(scene[i] - 'a' + 'A');
    s.sourceKind = SourceKind::Automatic;
    for (const SceneName& entry : kSceneNames) {
        if (scene != entry.name) continue;
        s.sourceKind = entry.source;
        if (entry.setsScene) s.sceneKind = entry.scene;
        if (entry.dawn) s.drawMode = DrawMode::Dawn;
        if (entry.scene == SceneKind::Landsat) {
            engine.terrain.nearColours.assign(14403, 0);
            engine.terrain.farColours.assign(14403, 0);
        }
    }
    s.outputName = CutToCp932Bytes(scene, kNameBytes);
}

double FocalLengthAngle(double v) {
    const int n = NearestInt(v);
    for (const FocalLength& f : kFocalLengths)
        if (f.millimetres == n) return f.degrees;
    return 2156 / (v + 5.69);
}

// "/R": the reference file and its folder (everything up to the last ":", "\" or "/").
void ReadReferenceName(EngineSettings& s, const std::string& slot) {
    if (slot.size() <= 2) {
        s.referenceName.clear();
        return;
    }
    const std::string reference = CutToCp932Bytes(slot.substr(2), kNameBytes);
    const std::size_t split = reference.find_last_of(":\\/");
    s.dataFolder = split == std::string::npos ? std::string() : reference.substr(0, split + 1);
    if (s.dataFolder.empty() || (s.dataFolder.back() != '\\' && s.dataFolder.back() != '/')) s.dataFolder += '\\';
    s.referenceName = split == std::string::npos ? reference : reference.substr(split + 1);
}

// "/*": the data source by its exact name.
void ReadSourceName(Engine& engine, const std::string& slot) {
    EngineSettings& s = engine.settings;
    if (slot == "/*USGS" || slot == "/*usgs") {
        s.sourceKind = SourceKind::Usgs;
        UseDcwGeometry(*engine.view);
    } else if (slot == "/*SEM" || slot == "/*sem") {
        s.sourceKind = SourceKind::Kashmir;
    } else if (slot == "/*MEM" || slot == "/*mem") {
        s.sourceKind = SourceKind::Mesh50;
        Use50mGeometry(*engine.view);
    } else if (slot == "/*GSI" || slot == "/*gsi") {
        s.sourceKind = SourceKind::Gsi;
    }
}

// "/+": local date and time packed as YYMMDDhhmm, the years counted from 1988.
void ReadPackedDate(EngineSettings& s, double v) {
    const std::int64_t t = NearestInt64(v);
    CalendarRecord record;
    record.year = static_cast<std::uint16_t>(t / 100000000 + 1988);
    record.month = static_cast<std::uint16_t>((t % 100000000) / 1000000);
    record.day = static_cast<std::uint16_t>((t % 1000000) / 10000);
    record.hour = static_cast<std::uint16_t>((t % 10000) / 100);
    record.minute = static_cast<std::uint16_t>(t % 100);
    record.second = 0;
    record.millisecond = 0;
    s.sunOption = 1;
    s.dayNumber = DayNumberOf(record, 9.0);
}

// The option words, read before the option letters: "/WGS84" would otherwise face the view west
// and "/PRECISE" set the farthest distance. Any case is accepted, as for the letters, and one slot
// may hold several words separated by blanks ("/PRECISE /WGS84"), so that the desktop program
// needs one slot for them. A slot with anything else in it is an option letter as before.
bool ReadOptionWords(EngineSettings& s, const std::string& slot) {
    bool precise = false, wgs84 = false, any = false;
    std::size_t at = 0;
    while (at < slot.size()) {
        if (slot[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = slot.find(' ', at);
        if (end == std::string::npos) end = slot.size();
        std::string word = slot.substr(at, end - at);
        for (char& c : word)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (word == "/PRECISE" || word == "-PRECISE") {
            precise = true;
        } else if (word == "/WGS84" || word == "-WGS84") {
            wgs84 = true;
        } else {
            return false;
        }
        any = true;
        at = end;
    }
    if (precise) s.preciseSky = true;
    if (wgs84) s.wgs84Viewpoint = true;
    return any;
}

void ReadOption(Engine& engine, std::string& slot) {
    EngineSettings& s = engine.settings;
    ViewSpec& view = *engine.view;
    // The yen sign typed as UTF-8 is the CP932 byte 0x5C, the aspect option.
    if (slot.compare(1, 2, "\xC2\xA5") == 0) slot = slot.substr(0, 1) + "\\" + slot.substr(3);
    char letter = slot[1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const auto third = [&slot] {
        const char c = slot.size() > 2 ? slot[2] : '\0';
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    const auto v = [&slot] { return ParseOptionNumber(slot); };
    switch (letter) {
    case 'A':
        s.seaLevelHeight = v();
        view.height = -1;
        break;
    case 'B':
        if (third() == 'E') UseBesselEllipsoid(view);
        else s.latitudeValue = v();
        break;
    case 'C': view.height = static_cast<float>(v()); break;
    case 'D':
        if (slot.size() > 2) s.outputName = CutToCp932Bytes(slot.substr(2), kNameBytes);
        break;
    case 'E': view.viewDirection = -180; break;
    case 'F': view.horizontalAngle = FocalLengthAngle(v()); break;
    case 'G': view.shadeDepth = v(); break;
    case 'I': view.gridColumn = static_cast<std::int16_t>(NearestInt(v())); break;
    case 'J': view.gridRow = static_cast<std::int16_t>(NearestInt(v())); break;
    case 'K': view.refractionCoefficient = v(); break;
    case 'L': s.longitudeValue = v(); break;
    case 'M': view.viewDirection = v(); break;
    case 'N':
        if (third() == 'O') {
            s.sunOption = 1;
            CalendarRecord record;
            FillClockRecord(record);
            s.dayNumber = DayNumberOf(record, 9.0);
        } else {
            view.viewDirection = 90;
        }
        break;
    case 'O': view.viewDirection = v() + 90; break;
    case 'P': view.farthestDistance = v() * 1000; break;
    case 'Q': s.turbidity = v(); break;
    case 'R': ReadReferenceName(s, slot); break;
    case 'S': view.viewDirection = -90; break;
    case 'T': view.centreElevation = v(); break;
    case 'U': s.spareValue = v(); break;
    case 'V': engine.settings.drawMode = SetDrawModeCode(static_cast<std::uint16_t>(NearestInt(v()))); break;
    case 'W': view.viewDirection = 0; break;
    case 'X': s.W = std::min(NearestInt(v()), kMaxWidth); break;
    case 'Y': s.H = std::min(NearestInt(v()), kMaxHeight); break;
    case 'Z': view.horizontalAngle = v(); break;
    case '!': view.viewDirection = view.viewDirection + v(); break;
    case '#':
        s.sunOption = 1;
        s.dayNumber = v();
        break;
    case '$': s.snowLine = static_cast<float>(v()); break;
    case '%':
    case '\\': s.aspect = v(); break;
    case '*':
        if (slot.size() > 2) ReadSourceName(engine, slot);
        break;
    case '+': ReadPackedDate(s, v()); break;
    case '@': s.seaLevel = static_cast<float>(v() + (-0.001 / 2)); break;
    default: break; // H, ? and every other letter: nothing
    }
}

// The viewpoint default in degrees, as the DD.MMSS value the options would give. 138 degrees
// comes back from radians as 137.99999999999997, which read as DD.MMSS is 137 degrees 99 minutes
// 99.99 seconds, so the value is rounded to 1e-9 degrees (far below the 1-second step of DD.MMSS).
double DegreesOfDefault(double radians) { return Nearest(radians * 180 / kPi * 1e9) / 1e9; }

// Into (-180, 180]. Values so large that subtracting 360 no longer changes them are first taken
// modulo 360, so that a wild "!" or "M" value cannot hang the engine.
double WrapDirection(double direction) {
    if (!(std::abs(direction) < 1e6)) direction = std::fmod(direction, 360.0);
    while (direction > 180) direction -= 360;
    while (direction <= -180) direction += 360;
    return direction;
}

} // namespace

double ParseOptionNumber(std::string& slot) {
    std::erase(slot, ' ');
    const std::size_t length = slot.size();
    const std::size_t dot = slot.find('.');
    const std::size_t p = dot == std::string::npos ? length + 1 : dot + 1; // 1-based
    const auto digit = [&slot](std::size_t position) {                     // 1-based
        return static_cast<double>(static_cast<unsigned char>(slot[position - 1])) - 48;
    };
    const bool negative = length >= 3 && slot[2] == '-';
    double whole = 0;
    if (negative) {
        for (std::size_t i = 4; i + 1 <= p; ++i) whole = whole * 10 - digit(i);
    } else {
        for (std::size_t i = 3; i + 1 <= p; ++i) whole = whole * 10 + digit(i);
    }
    double fraction = 0;
    for (std::size_t i = length; i > p; --i) fraction = fraction / 10 + digit(i);
    return negative ? whole - fraction / 10 : whole + fraction / 10;
}

DrawMode SetDrawModeCode(int n) {
    switch (n) {
    case 1: return DrawMode::LineDrawing;
    case 2:
    case 8:
    case 256: return DrawMode::Monochrome;
    case 4: return DrawMode::Dawn;
    case 5: return DrawMode::Infrared;
    case 6: return DrawMode::Sketch;
    default: return DrawMode::Colour; // 3, 24 and every other number
    }
}

void FillClockRecord(CalendarRecord& record) {
    const LocalTime now = LocalNow();
    record.year = static_cast<std::uint16_t>(now.year);
    record.month = static_cast<std::uint16_t>(now.month);
    record.day = static_cast<std::uint16_t>(now.day);
    record.dayOfWeek = static_cast<std::uint16_t>(now.dayOfWeek);
    record.hour = static_cast<std::uint16_t>(now.hour);
    record.minute = static_cast<std::uint16_t>(now.minute);
    record.second = static_cast<std::uint16_t>(now.second);
    record.millisecond = static_cast<std::uint16_t>(now.millisecond);
}

double DayNumberOf(CalendarRecord& record, double zoneHours) {
    record.leapYear = record.year % 4 == 0;
    // A month outside 1..12 (a packed date can carry one) counts as the nearest real month
    // instead of reading past the table.
    const int month = std::clamp<int>(record.month, 1, 12);
    int daysBefore = kDaysBeforeMonth[month - 1];
    if (record.leapYear && month >= 3) ++daysBefore;
    const auto yearsSince1900 = static_cast<std::uint16_t>(record.year - 1900);
    return Int(yearsSince1900 * 365.2495) - 36525 + daysBefore + record.day + (record.hour - zoneHours - 12) / 24 +
           record.minute / 1440.0;
}

void UseDcwGeometry(ViewSpec& view) {
    view.latitudeShift = 0;
    view.longitudeShift = 0;
    view.heightShift = 0;
    view.gridSpacing = 2000.0 / 3;
}

void Use50mGeometry(ViewSpec& view) { view.gridSpacing = 50; }

void UseBesselEllipsoid(ViewSpec& view) {
    view.semiMajorAxis = 6377397.155;
    view.eccentricitySquared = 0.006674372227347433;
    view.heightShift = 0;
}

void ParseEngineParams(Engine& engine) {
    EngineSettings& s = engine.settings;
    ViewSpec& view = *engine.view;

    s.dataFolder.clear();
    s.preciseSky = false;
    s.wgs84Viewpoint = false;
    ReadSceneName(engine);

    if (s.sourceKind == SourceKind::Usgs) UseDcwGeometry(view);
    s.snowLine = SnowLineOf(s.sceneKind);
    s.seaLevel = static_cast<float>(-0.001 / 2);
    s.aspect = 1.0;
    s.latitudeValue = DegreesOfDefault(view.latitude);
    s.longitudeValue = DegreesOfDefault(view.longitude);
    s.W = kStartWidth;
    s.H = kStartHeight;

    for (int i = 1; i <= kSlotCount; ++i) {
        std::string& slot = engine.params.slot[static_cast<std::size_t>(i)];
        if (slot.size() < 2 || (slot[0] != '/' && slot[0] != '-')) continue;
        if (!ReadOptionWords(s, slot)) ReadOption(engine, slot);
    }

    // A folder of any length given beside the slots serves where "/R" names none.
    const std::string& folder = engine.params.dataFolder;
    if ((s.dataFolder.empty() || s.dataFolder == "\\") && !folder.empty())
        s.dataFolder = folder.back() == '/' || folder.back() == '\\' ? folder : folder + '/';

    view.viewDirection = WrapDirection(view.viewDirection);
    view.passReferenceDirection = view.viewDirection > 0 ? view.viewDirection - 90 : view.viewDirection + 90;
    view.latitude = s.latitudeValue * kPi / 180;
    view.longitude = s.longitudeValue * kPi / 180;
    s.Xoff = NearestOffset(s.W / view.horizontalAngle * view.passReferenceDirection);
    s.Yoff = NearestOffset(s.W / view.horizontalAngle * s.aspect * view.centreElevation);
    if (view.shadeDepth == 0) view.shadeDepth = 2.0;
    s.Hs = s.W * (180 / kPi) / view.horizontalAngle;
    s.Vs = s.Hs * s.aspect;
}

} // namespace kestal
