#include "engine/alignment.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/angles.h"
#include "core/depth_plane.h"
#include "core/numbers.h"
#include "engine/data_found.h"
#include "engine/drawing.h"
#include "engine/peak_marking.h"
#include "engine/run_engine.h"
#include "picture/picture_writer.h"
#include "platform/screen_console.h"
#include "render/peak_sight.h"
#include "render/row_samples.h"
#include "render/row_sweep.h"
#include "render/view_geometry.h"
#include "sky/sky_positions.h"

#include <omp.h>

namespace kestal {
namespace {

constexpr double kDegree = kPi / 180;
constexpr double kArcminute = kDegree / 60;
constexpr double kSecond = 1.0 / 86400; // days
constexpr double kZoneHours = 9;        // the engine's local time is Japan's
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The skyline's tiles: each a picture of kTileWidth x kTileHeight dots, kTileAngle degrees wide
// around the target's azimuth (so a dot is about 7" either way); they are stacked upward and
// downward until every column has found its skyline, within the elevations of kTileReach.
constexpr double kTileAngle = 2.4;
constexpr int kTileWidth = 1280, kTileHeight = 650;
constexpr double kTileReach = 8; // degrees above and below the target
constexpr int kMaxTiles = 16;
// The skyline above the target is the target's own ground when it lies within this fraction of the
// target's distance from it.
constexpr double kOwnGround = 0.1;

// The search: the body's azimuth is followed in steps of kScanStep days; where it passes the
// target's, the crossings are looked for in steps of kCrossingStep within the skyline's width, and
// each is found to kCrossingPrecision.
constexpr double kScanStep = 1.0 / 24;
constexpr double kCrossingStep = 15 * kSecond;
constexpr double kCrossingPrecision = 0.02 * kSecond;

// Angle a - b wrapped into -pi..pi.
double Difference(double a, double b) { return std::remainder(a - b, 2 * kPi); }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int DaysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 of a proleptic Gregorian date, and back (the civil calendar's own count).
long long DaysFromCivil(int year, int month, int day) {
    const long long y = month <= 2 ? year - 1 : year;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
CivilDate CivilFromDays(long long days) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}
// 2000-01-01 in days from 1970-01-01.
constexpr long long kDays2000 = 10957;

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    if (result[0] == '-' && result.find_first_not_of("-0.") == std::string::npos) result.erase(0, 1);
    return result;
}

// Whether the slot is an option (the rest name the scene, in slot 1).
bool IsOption(const std::string& slot) { return slot.size() >= 2 && (slot[0] == '/' || slot[0] == '-'); }

// Whether the slot holds option words ("/PRECISE", "/WGS84"), which are no option letters.
bool IsOptionWords(const std::string& slot) {
    std::string upper = slot;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::size_t at = 0;
    bool any = false;
    while (at < upper.size()) {
        if (upper[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(upper.find(' ', at), upper.size());
        const std::string word = upper.substr(at + 1, end - at - 1);
        if ((upper[at] != '/' && upper[at] != '-') || (word != "PRECISE" && word != "WGS84")) return false;
        any = true;
        at = end;
    }
    return any;
}

} // namespace

std::vector<std::string> WithoutOptions(const std::vector<std::string>& slots, const std::string& letters) {
    std::vector<std::string> kept;
    for (const std::string& slot : slots) {
        if (slot.empty()) continue;
        char letter = slot.size() >= 2 ? slot[1] : '\0';
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        const bool dropped = IsOption(slot) && !IsOptionWords(slot) && letters.find(letter) != std::string::npos;
        if (!dropped) kept.push_back(slot);
    }
    return kept;
}

namespace {

std::string WhyNoDrawing(const Engine& engine) {
    switch (engine.outcome.reason) {
    case NoPictureReason::PictureSize: return "the picture size is out of range";
    case NoPictureReason::Memory: return "there is not enough memory for the skyline's picture";
    case NoPictureReason::OutOfRange: return "the viewpoint lies outside the range of the data";
    case NoPictureReason::MissingUsgsFile:
        return "the USGS DCW file \"" + engine.outcome.missingFile + "\" cannot be opened";
    case NoPictureReason::MissingKashmirFile:
        return "the Kashmir data file \"" + engine.outcome.missingFile + "\" cannot be opened";
    case NoPictureReason::Stopped: return "the drawing was stopped";
    case NoPictureReason::None: break;
    }
    // A stop asked for while the drawing was set up (the sky's rows serve the console) has no
    // reason of its own.
    if (engine.stopRequested != 0) return "the drawing was stopped";
    return "the terrain could not be drawn";
}

// The drawing's engine set up with the slots; false when the drawing would not go on.
bool SetUpWith(Drawing& drawing, const std::vector<std::string>& slots) {
    Engine& engine = drawing.engine();
    // The data folder of the params stays: it serves where no slot names one.
    for (std::string& slot : engine.params.slot) slot.clear();
    for (std::size_t i = 0; i < slots.size() && i < static_cast<std::size_t>(kSlotCount); ++i)
        engine.params.slot[i + 1] = slots[i];
    engine.runGoesOn = 1;
    engine.peaks = PeakMarking{};
    engine.peaks.wanted = true; // the depth plane
    engine.render.passes.clear();
    EngineSetUp(drawing);
    return engine.runGoesOn == 1 && engine.stopRequested == 0 && engine.view != nullptr;
}

// The target's direction from the eye as the drawing's geometry gives it.
struct Direction {
    double azimuth = 0, elevation = 0, distance = 0; // radians, radians, metres
};
Direction DirectionOf(const Engine& engine, const PeakPlace& target) {
    const ViewSpec& view = *engine.view;
    TerrainSample sample = PeakSample(view, engine.settings, target);
    DirectionFromViewpoint(sample, view, true);
    const double eastward = sample.dX * view.east[0] + sample.dY * view.east[1];
    const double northward = sample.dX * view.north[0] + sample.dY * view.north[1] + sample.dZ * view.north[2];
    Direction direction;
    direction.azimuth = std::atan2(eastward, northward);
    if (direction.azimuth < 0) direction.azimuth += 2 * kPi;
    direction.elevation = sample.elevation;
    direction.distance = sample.distance;
    return direction;
}

// One tile's slots: the viewpoint's, then its own direction, angle and size.
std::vector<std::string> TileSlots(const std::vector<std::string>& slots, double azimuth, double elevation) {
    std::vector<std::string> tile = WithoutOptions(slots, kSkylineReplaces);
    tile.push_back("/O" + Fixed(azimuth / kDegree, 6));
    tile.push_back("/T" + Fixed(elevation / kDegree, 6));
    tile.push_back("/Z" + Fixed(kTileAngle, 6));
    tile.push_back("/X" + std::to_string(kTileWidth));
    tile.push_back("/Y" + std::to_string(kTileHeight));
    tile.push_back("/%1");
    tile.push_back("/V3");
    return tile;
}
constexpr std::size_t kTileSlots = 7;

struct BodyState {
    double azimuth = 0, altitude = 0; // radians, the altitude refracted as the drawing refracts it
    double radius = 0, illuminated = 1;
};

BodyState StateAt(const AlignmentObserver& observer, SkyBody body, double dayNumber) {
    const BodySight sight = SightOfBody(body, dayNumber, observer.place);
    ObserverTime time;
    SetObserverLongitude(time, observer.place.longitude);
    SetObserverLatitude(time, observer.place.latitude);
    time.siderealTime = sight.localSiderealTime;
    // The moon's place is topocentric already: no parallax is added.
    const HorizontalPosition position = EquatorialToHorizontal(time, sight.place, false, observer.viewHeight);
    return {position.azimuth, position.altitude, sight.radius, sight.illuminated};
}

} // namespace

bool ParseCivilDate(const std::string& text, CivilDate& date) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
    const int year = std::stoi(text.substr(0, 4)), month = std::stoi(text.substr(5, 2)),
              day = std::stoi(text.substr(8, 2));
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    date = {year, month, day};
    return true;
}

double LocalMidnight(const CivilDate& date) {
    const long long days = DaysFromCivil(date.year, date.month, date.day) - kDays2000;
    return static_cast<double>(days) - 0.5 - kZoneHours / 24;
}

LocalMoment LocalMomentOf(double dayNumber) {
    const double localSeconds = std::nearbyint((dayNumber + 0.5 + kZoneHours / 24) * 86400);
    const auto whole = static_cast<long long>(localSeconds);
    long long days = whole / 86400, seconds = whole % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    LocalMoment moment;
    moment.date = CivilFromDays(days + kDays2000);
    moment.hour = static_cast<int>(seconds / 3600);
    moment.minute = static_cast<int>(seconds / 60 % 60);
    moment.second = static_cast<int>(seconds % 60);
    return moment;
}

std::string FormatCivilDate(const CivilDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string FormatKilometres(double metres) { return Fixed(metres / 1000, 3) + " km away"; }

std::string FormatDegrees(double radians) { return Fixed(radians / kDegree, 3) + "\xC2\xB0"; }

bool FindAlignmentTarget(const std::string& text, const std::vector<PeakPlace>& peaks, PeakPlace& target,
                         std::string& problem) {
    // A place: three numbers separated by commas.
    if (std::count(text.begin(), text.end(), ',') == 2) {
        double values[3];
        std::size_t start = 0;
        bool numbers = true;
        for (double& value : values) {
            const std::size_t comma = std::min(text.find(',', start), text.size());
            const std::string field = text.substr(start, comma - start);
            char* end = nullptr;
            value = std::strtod(field.c_str(), &end);
            if (field.empty() || end != field.c_str() + field.size() || !std::isfinite(value)) numbers = false;
            start = comma + 1;
        }
        if (numbers) {
            if (std::abs(values[0]) > 90 || std::abs(values[1]) > 180) {
                problem = "the target \"" + text + "\" lies outside the Earth's latitudes and longitudes";
                return false;
            }
            target = PeakPlace{text, values[0], values[1], values[2]};
            return true;
        }
    }
    if (text.empty()) {
        problem = "the target's name is empty";
        return false;
    }
    // A name: the exact one, else the names whose part before the summit's own name fits, else the
    // names that hold the text.
    const auto baseName = [](const std::string& name) {
        std::size_t end = name.find('<');
        for (const char* mark : {"\xE3\x80\x88", "\xEF\xBC\x9C", "(", "\xEF\xBC\x88"}) // 〈 ＜ ( （
            end = std::min(end, name.find(mark));
        return name.substr(0, end);
    };
    std::vector<const PeakPlace*> matches;
    for (const auto& fits : std::initializer_list<std::function<bool(const PeakPlace&)>>{
             [&](const PeakPlace& p) { return p.name == text; },
             [&](const PeakPlace& p) { return baseName(p.name) == text; },
             [&](const PeakPlace& p) { return p.name.find(text) != std::string::npos; }}) {
        for (const PeakPlace& peak : peaks)
            if (fits(peak)) matches.push_back(&peak);
        if (!matches.empty()) break;
    }
    if (matches.empty()) {
        problem = "no peak of the lists is named \"" + text + "\"";
        return false;
    }
    // The same summit listed twice (in two lists) is one target.
    const PeakPlace* first = matches.front();
    const bool same = std::all_of(matches.begin(), matches.end(), [first](const PeakPlace* p) {
        return p->name == first->name && std::abs(p->latitude - first->latitude) < 1e-6 &&
               std::abs(p->longitude - first->longitude) < 1e-6;
    });
    if (!same) {
        problem = "\"" + text + "\" names " + std::to_string(matches.size()) + " peaks:";
        for (std::size_t i = 0; i < matches.size() && i < 20; ++i) problem += (i == 0 ? " " : ", ") + matches[i]->name;
        if (matches.size() > 20) problem += ", ...";
        problem += "; give the whole name or LAT,LON,HEIGHT";
        return false;
    }
    target = *first;
    return true;
}

double Skyline::ElevationAt(double azimuth) const {
    if (elevation.empty() || step <= 0) return kNaN;
    const double position = Difference(azimuth, firstAzimuth) / step;
    if (!(position >= 0) || position > static_cast<double>(elevation.size() - 1)) return kNaN;
    const auto column = static_cast<std::size_t>(position);
    if (column + 1 >= elevation.size()) return elevation[column];
    const double fraction = position - static_cast<double>(column);
    return elevation[column] + (elevation[column + 1] - elevation[column]) * fraction;
}

bool DrawSkyline(Engine& engine, const std::vector<std::string>& slots, const PeakPlace& target, Skyline& skyline,
                 AlignmentObserver& observer, std::string& outputName, std::string& problem) {
    ScreenConsole unseen;
    EngineConsole* const ownConsole = engine.console.Get();
    if (engine.console == nullptr) engine.console = &unseen;
    struct Restore {
        Engine& engine;
        EngineConsole* console;
        ~Restore() {
            engine.console->Close();
            engine.console = console;
        }
    } restore{engine, ownConsole};

    if (WithoutOptions(slots, kSkylineReplaces).size() + kTileSlots > static_cast<std::size_t>(kSlotCount)) {
        problem = "too many option slots: the skyline's drawing adds " + std::to_string(kTileSlots) + ", so at most " +
                  std::to_string(kSlotCount - static_cast<int>(kTileSlots)) + " may be given";
        return false;
    }
    // The viewpoint as the slots place it, and the target's direction from it.
    Direction direction;
    double farthestDistance = 0; // metres
    {
        Drawing placing(engine);
        if (!SetUpWith(placing, slots)) {
            problem = WhyNoDrawing(engine);
            return false;
        }
        outputName = engine.settings.outputName;
        direction = DirectionOf(engine, target);
        const ViewSpec& view = *engine.view;
        observer.place.latitude = view.latitude + view.latitudeShift;
        observer.place.longitude = view.longitude + view.longitudeShift;
        observer.place.height = view.height + view.heightShift;
        observer.viewHeight = view.height;
        farthestDistance = view.farthestDistance;
    } // the view is gone from here on
    if (direction.distance > farthestDistance) {
        problem = "the target lies " + Fixed(direction.distance / 1000, 1) +
                  " km away, beyond the farthest distance (" + Fixed(farthestDistance / 1000, 1) +
                  " km, the option /P)";
        return false;
    }

    skyline = Skyline{};
    skyline.targetAzimuth = direction.azimuth;
    skyline.targetElevation = direction.elevation;
    skyline.targetDistance = direction.distance;

    // Per column the highest ground found in the tiles so far (an elevation, NaN for none). A
    // column whose highest ground reaches the top dot of the tiles may have its skyline higher up,
    // one without ground its skyline lower down: tiles are added above and below for them.
    std::vector<double> highest(kTileWidth, kNaN), distance(kTileWidth, kNaN);
    double targetColumn = 0;
    double bandTop = 0, bandBottom = 0, dot = 0; // radians
    double gridSpacing = 0;                      // metres
    for (int tile = 0; tile < kMaxTiles; ++tile) {
        double centre = direction.elevation + 0.3 * kDegree;
        if (tile > 0) {
            const bool wantsAbove =
                std::any_of(highest.begin(), highest.end(), [&](double e) { return e >= bandTop - dot; }) &&
                bandTop < direction.elevation + kTileReach * kDegree;
            const bool wantsBelow =
                std::any_of(highest.begin(), highest.end(), [](double e) { return std::isnan(e); }) &&
                bandBottom > direction.elevation - kTileReach * kDegree;
            if (!wantsAbove && !wantsBelow) break;
            // The new tile overlaps the band by a few dots.
            const double half = (kTileHeight / 2.0 - 4) * dot;
            centre = wantsAbove ? bandTop + half : bandBottom - half;
        }
        Drawing drawing(engine);
        if (!SetUpWith(drawing, TileSlots(slots, direction.azimuth, centre))) {
            problem = WhyNoDrawing(engine);
            return false;
        }
        DrawTerrain(engine);
        const EngineSettings& settings = engine.settings;
        if (engine.stopRequested != 0) {
            problem = "the drawing was stopped";
            return false;
        }
        // Ground without data is drawn as sea: the skyline may then be lower than the land's.
        ReportDataFound(engine.console.Get(), engine.settings, *engine.view, engine.terrain, engine.found);
        if (skyline.dataWarning.empty()) skyline.dataWarning = engine.found.warning;
        const auto elevationOfRow = [&settings](double row) {
            return (row + settings.Yoff - settings.H / 2.0) / settings.Vs;
        };
        if (tile == 0) {
            // The columns' azimuths, from the target's own place in the picture.
            const std::vector<PeakSight> sights = SightPeaks(DrawnViewOf(engine), {target});
            if (sights.empty()) {
                problem = "the target does not come into the skyline's picture";
                return false;
            }
            targetColumn = sights.front().x;
            skyline.step = 1 / settings.Hs;
            skyline.firstAzimuth = direction.azimuth - sights.front().x / settings.Hs;
            dot = 1 / settings.Vs;
            bandTop = elevationOfRow(settings.H - 0.5);
            bandBottom = elevationOfRow(-0.5);
        }
        bandTop = std::max(bandTop, elevationOfRow(settings.H - 0.5));
        bandBottom = std::min(bandBottom, elevationOfRow(-0.5));
        for (int c = 0; c < kTileWidth && c < settings.W; ++c) {
            int row = settings.H - 1;
            while (row >= 0 && DepthAt(engine.picture, row, c) == kNoGround) --row;
            if (row < 0) continue;
            // A dot is drawn when its centre lies inside the ground: the skyline lies within the
            // half dot above the highest one drawn and the half dot below the next.
            const double elevation = elevationOfRow(row + 0.5);
            double& known = highest[static_cast<std::size_t>(c)];
            if (std::isnan(known) || elevation > known) {
                known = elevation;
                distance[static_cast<std::size_t>(c)] = DepthAt(engine.picture, row, c);
            }
        }
        gridSpacing = engine.view->gridSpacing;
    }
    skyline.elevation.assign(kTileWidth, kNaN);
    for (std::size_t c = 0; c < highest.size(); ++c)
        if (highest[c] < bandTop - dot) skyline.elevation[c] = highest[c];
    // The target stands on the skyline when the skyline above it is its own mountain: drawn about
    // as far away as the target (a summit's listed place may lie a little behind the rim that
    // shows, as Mt Fuji's highest point behind its crater's nearer rim), not a nearer ridge in
    // front of it nor a farther range behind it.
    const auto column = static_cast<std::size_t>(std::clamp(NearestInt(targetColumn), 0, kTileWidth - 1));
    skyline.skylineDistance = distance[column];
    skyline.targetVisible =
        !std::isnan(skyline.elevation[column]) &&
        std::abs(distance[column] - direction.distance) <= std::max(4 * gridSpacing, kOwnGround * direction.distance);
    return true;
}

std::vector<AlignmentEvent> FindAlignments(const Skyline& skyline, const AlignmentObserver& observer, SkyBody body,
                                           double firstDay, double lastDay, const AlignmentProgress& progress,
                                           int threads) {
    if (skyline.elevation.empty() || !(lastDay > firstDay)) return {};
    const double target = skyline.targetAzimuth;
    // The skyline's reach in azimuth and elevation.
    const double halfWidth = std::min(static_cast<double>(skyline.elevation.size() - 1) * skyline.step / 2,
                                      (kAlignmentWindow + 10) * kArcminute);
    double lowest = kPi, highest = -kPi;
    for (double e : skyline.elevation) {
        if (std::isnan(e)) continue;
        lowest = std::min(lowest, e);
        highest = std::max(highest, e);
    }
    if (lowest > highest) return {};

    // The body's height over the skyline at its azimuth (NaN beside the skyline).
    const auto above = [&](double t) {
        const BodyState state = StateAt(observer, body, t);
        if (std::abs(Difference(state.azimuth, target)) > halfWidth) return kNaN;
        return state.altitude - skyline.ElevationAt(state.azimuth);
    };
    const auto azimuthFromTarget = [&](double t) { return Difference(StateAt(observer, body, t).azimuth, target); };

    // Every crossing of the skyline around the moment the body passes the target's azimuth.
    const auto crossingsNear = [&](double passing, std::vector<AlignmentEvent>& events) {
        const BodyState there = StateAt(observer, body, passing);
        // Far above or below the skyline: the path crosses it elsewhere, if at all.
        const double margin = 3 * kDegree + halfWidth * 2;
        if (there.altitude < lowest - margin || there.altitude > highest + margin) return;
        const double rate =
            std::abs(azimuthFromTarget(passing + 60 * kSecond) - azimuthFromTarget(passing - 60 * kSecond)) /
            (120 * kSecond);
        const double reach = std::min(rate > 0 ? halfWidth / rate * 1.2 : 3.0 / 24, 3.0 / 24);
        double stepStart = passing - reach;
        double valueStart = above(stepStart);
        const auto steps = static_cast<int>(std::ceil(2 * reach / kCrossingStep));
        for (int k = 1; k <= steps; ++k) {
            const double u = passing - reach + k * kCrossingStep;
            const double value = above(u);
            const double a = stepStart, aValue = valueStart;
            stepStart = u;
            valueStart = value;
            if (std::isnan(value) || std::isnan(aValue) || (value < 0) == (aValue < 0)) continue;
            double lo = a, hi = u, loValue = aValue;
            bool lost = false;
            while (hi - lo > kCrossingPrecision) {
                const double middle = (lo + hi) / 2;
                const double m = above(middle);
                if (std::isnan(m)) {
                    lost = true;
                    break;
                }
                if ((m < 0) == (loValue < 0)) {
                    lo = middle;
                    loValue = m;
                } else {
                    hi = middle;
                }
            }
            if (lost) continue;
            const double moment = (lo + hi) / 2;
            const BodyState at = StateAt(observer, body, moment);
            AlignmentEvent event;
            event.dayNumber = moment;
            event.body = body;
            event.rise = aValue < 0;
            event.azimuth = at.azimuth / kDegree;
            event.elevation = at.altitude / kDegree;
            event.offset = Difference(at.azimuth, target) / kArcminute;
            event.radius = at.radius / kArcminute;
            event.phase = at.illuminated;
            event.onSummit = std::abs(event.offset) <= event.radius;
            if (std::abs(event.offset) > kAlignmentWindow) continue;
            if (moment < firstDay || moment >= lastDay) continue;
            events.push_back(event);
        }
    };

    // The hours of the range in chunks of a month, which the threads take one at a time; a chunk
    // looks at the hours that end in it for the body passing the target's azimuth.
    const auto scanSteps = static_cast<int>(std::ceil((lastDay - firstDay) / kScanStep));
    constexpr int kChunkSteps = 24 * 30;
    const int chunks = scanSteps / kChunkSteps + 1;
    std::vector<std::vector<AlignmentEvent>> found(static_cast<std::size_t>(chunks));
    std::atomic<int> finished{0};
    std::atomic<bool> stop{false};
#pragma omp parallel for num_threads(std::max(threads, 1)) schedule(dynamic, 1)
    for (int chunk = 0; chunk < chunks; ++chunk) {
        if (stop.load()) continue;
        std::vector<AlignmentEvent>& events = found[static_cast<std::size_t>(chunk)];
        const int firstStep = chunk * kChunkSteps, lastStep = std::min(scanSteps, firstStep + kChunkSteps - 1);
        double previousTime = firstDay + (firstStep - 1) * kScanStep;
        double previous = azimuthFromTarget(previousTime);
        for (int step = firstStep; step <= lastStep; ++step) {
            const double t = firstDay + step * kScanStep;
            const double now = azimuthFromTarget(t);
            const bool passes = (previous < 0) != (now < 0) && std::abs(now - previous) < kPi;
            double low = previousTime, high = t, lowValue = previous;
            previousTime = t;
            previous = now;
            if (!passes) continue;
            // The moment the body stands above the target's azimuth.
            for (int i = 0; i < 16; ++i) {
                const double middle = (low + high) / 2;
                const double value = azimuthFromTarget(middle);
                if ((value < 0) == (lowValue < 0)) {
                    low = middle;
                    lowValue = value;
                } else {
                    high = middle;
                }
            }
            crossingsNear((low + high) / 2, events);
        }
        ++finished;
        // The progress is told on the calling thread only: the desktop program serves its window
        // there.
        if (progress && omp_get_thread_num() == 0 && !progress(static_cast<double>(finished.load()) / chunks))
            stop = true;
    }
    std::vector<AlignmentEvent> events;
    for (const std::vector<AlignmentEvent>& part : found) events.insert(events.end(), part.begin(), part.end());
    std::sort(events.begin(), events.end(),
              [](const AlignmentEvent& a, const AlignmentEvent& b) { return a.dayNumber < b.dayNumber; });
    return events;
}

AlignmentResult PlanAlignment(Engine& engine, const AlignmentRequest& request, const AlignmentProgress& progress) {
    AlignmentResult result;
    if (LocalMidnight(request.to) < LocalMidnight(request.from)) {
        result.problem = "the range's last date comes before its first";
        return result;
    }
    if (request.from.year < 1901 || request.to.year > 2099) {
        result.problem = "the dates must lie between 1901 and 2099";
        return result;
    }
    if (!DrawSkyline(engine, request.optionSlots, request.target, result.skyline, result.observer, result.outputName,
                     result.problem))
        return result;
    result.done = true;
    // A target that nearer ground hides has nothing on it.
    if (!result.skyline.targetVisible) return result;
    CivilDate after = request.to;
    const double lastDay = LocalMidnight(after) + 1;
    // A search stopped by its progress keeps what it found before.
    const AlignmentProgress told = [&progress, &result](double fraction) {
        if (!progress || progress(fraction)) return true;
        result.stopped = true;
        return false;
    };
    result.events = FindAlignments(result.skyline, result.observer, request.body, LocalMidnight(request.from), lastDay,
                                   told, PassThreads(engine.render));
    return result;
}

std::string AlignmentTableText(const std::vector<AlignmentEvent>& events) {
    std::string text = "date,time,body,event,azimuth,elevation,offset,radius,phase,on_summit\n";
    for (const AlignmentEvent& event : events) {
        const LocalMoment moment = LocalMomentOf(event.dayNumber);
        char when[32];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d,%02d:%02d:%02d", moment.date.year, moment.date.month,
                      moment.date.day, moment.hour, moment.minute, moment.second);
        text += std::string(when) + "," + (event.body == SkyBody::Moon ? "moon" : "sun") + "," +
                (event.rise ? "rise" : "set") + "," + Fixed(event.azimuth, 4) + "," + Fixed(event.elevation, 4) + "," +
                Fixed(event.offset, 2) + "," + Fixed(event.radius, 2) + "," + Fixed(event.phase, 3) + "," +
                (event.onSummit ? "1" : "0") + "\n";
    }
    return text;
}

bool WriteTextFile(const std::string& fileName, const std::string& text, std::string& problem) {
    const std::string temporary = fileName + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    int error = errno;
    if (file != nullptr && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::remove(temporary.c_str());
        problem = "\"" + fileName + "\" could not be written: " + std::strerror(error);
        return false;
    }
    return true;
}

std::string AlignmentPictureName(const std::string& outputName, const AlignmentEvent& event) {
    const std::string table = PeakTableFileName(outputName);
    const std::string stem = table.substr(0, table.size() - 4);
    const LocalMoment moment = LocalMomentOf(event.dayNumber);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%04d%02d%02d-%02d%02d", moment.date.year, moment.date.month, moment.date.day,
                  moment.hour, moment.minute);
    return stem + suffix;
}

std::vector<std::string> AlignmentPictureSlots(const std::vector<std::string>& slots, const Skyline& skyline,
                                               const AlignmentEvent& event, const std::string& pictureName) {
    // The scene stays first; the picture's angle and size come next, so that the slots may change
    // them; the direction, the moment and the name come last.
    const std::vector<std::string> given = WithoutOptions(slots, kMomentReplaces);
    std::vector<std::string> drawing;
    std::size_t next = 0;
    if (!given.empty() && !IsOption(given[0])) drawing.push_back(given[next++]);
    drawing.insert(drawing.end(), {"/Z5", "/X1280", "/Y640"});
    drawing.insert(drawing.end(), given.begin() + static_cast<std::ptrdiff_t>(next), given.end());
    drawing.push_back("/O" + Fixed(skyline.targetAzimuth / kDegree, 6));
    drawing.push_back("/T" + Fixed(event.elevation, 6));
    drawing.push_back("/#" + Fixed(event.dayNumber, 9));
    drawing.push_back("/PRECISE");
    drawing.push_back("/D" + pictureName);
    if (drawing.size() > static_cast<std::size_t>(kSlotCount)) return {};
    for (const std::string& slot : drawing)
        if (slot.size() > kSlotBytes) return {};
    return drawing;
}

} // namespace kestal
