/*
 * Works out where the sun and moon stand for the drawing's time and place, colours the picture
 * rows from the lowest line of sight upwards, and leaves the light that falls on the terrain. The
 * conditions are computed once and handed unchanged to a painter chosen by mode and data source.
 * The painters share the light factors and the settings: a row may change the light, and a plain
 * timed row the drawing mode. So the natural scene is decided before the rows and the final light
 * is set after them. Sun, moon, planets and stars go over the finished rows.
 */
#include "sky/sky_setup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>

#include "core/angles.h"
#include "core/numbers.h"
#include "sky/physical_sky.h"
#include "sky/precise_sky.h"
#include "sky/sky_light.h"
#include "sky/sky_objects.h"
#include "sky/sky_positions.h"

namespace kestal {

namespace {

constexpr double kDegree = kPi / 180;
constexpr int kRed = 0, kGreen = 1, kBlue = 2; // channel order of the light factors

// The sky of one drawing, as the set-up works it out before painting.
struct SkyConditions {
    ObserverTime observer;
    // The precise path fills the series time too, because the sky objects painted at the end take
    // it on both paths.
    double t = 0;
    HorizontalPosition sun, moon;
    double moonAge = 0;
    // On the scale of a picture byte: it serves as a grey level as it stands, and divided by 255
    // as a light factor.
    double moonLight = 0;
    SkyState state = SkyState::DarkNight;
    std::optional<PreciseSky> precise; // with "/PRECISE"
};

// Plain ints, because a row's values may lie below 0 or above 255 until the row painter limits
// them.
struct Rgb {
    int red = 0, green = 0, blue = 0;
};

// Serves the window system between rows and pixels: a waiting key is read and thrown away.
void ServeConsole(EngineConsole* console) {
    // A null console is allowed, so the painters can call this without a test of their own.
    if (console == nullptr) return;
    if (console->KeyPressed()) console->ReadKey();
    console->GoTo(1, 12);
}

// True when all three planes hold at least width dots in row y, so that a painter may then write
// any plane without further checks. A negative width counts as 0.
bool RowAllocated(const ImagePlanes& picture, int y, int width) {
    if (y < 0 || y > kMaxHeight) return false;
    const auto need = static_cast<std::size_t>(std::max(width, 0));
    return picture.blue[y].size() >= need && picture.green[y].size() >= need && picture.red[y].size() >= need;
}

// Limits before narrowing: 300 becomes 255, where a bare cast would wrap it to 44.
std::uint8_t ByteOf(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// The picture-centre bearing: the pass reference direction faces the view for views above 0 and
// away from it otherwise.
double CentreBearing(const ViewSpec& view) {
    // Works in degrees and returns radians. A reference of 90 with a view direction of 0 or less
    // gives -90, which the next step turns into 270.
    double bearing = view.viewDirection > 0 ? view.passReferenceDirection : view.passReferenceDirection - 180;
    if (bearing < 0) bearing += 360;
    return bearing * kDegree;
}

// Dividing by Vs turns rows from the picture's middle into radians. A larger y gives a smaller
// zenith angle, so row 0 is the lowest line of sight. With elevation 0, H 600 and Vs 1000, row 500
// lies 0.2 above the horizon, at about 1.371. The 2.0 keeps the half row of an odd H.
double RowZenithAngle(const EngineSettings& settings, const ViewSpec& view, int y) {
    return kPi / 2 - view.centreElevation * kDegree - (y - settings.H / 2.0) / settings.Vs;
}

// The precise sky for the observer where the earth model puts the viewpoint on WGS84.
SkyConditions WorkOutSkyPrecisely(const EngineSettings& settings, const ViewSpec& view) {
    SkyConditions sky;
    GeodeticObserver observer;
    observer.latitude = view.latitude + view.latitudeShift;
    observer.longitude = view.longitude + view.longitudeShift;
    observer.height = view.height + view.heightShift;
    sky.precise = WorkOutPreciseSky(settings.dayNumber, observer, StarCatalogue(), StarMotions());
    SetObserverLongitude(sky.observer, observer.longitude);
    SetObserverLatitude(sky.observer, observer.latitude);
    // SiderealTime is not called on this path, so the value must be copied in before the
    // conversions below; otherwise it would stay 0.
    sky.observer.siderealTime = sky.precise->localSiderealTime;
    // 51544.5 is the modified Julian date of day number 0, so t is the day number plus 2192.5, the
    // same as on the plain path.
    sky.t = settings.dayNumber + 51544.5 - kSeriesEpochMjd;
    // The moon's place is topocentric already: no parallax is added.
    sky.sun = EquatorialToHorizontal(sky.observer, sky.precise->sun, false, view.height);
    sky.moon = EquatorialToHorizontal(sky.observer, sky.precise->moon, false, view.height);
    sky.moonAge = sky.precise->moonAge;
    sky.moonLight = MoonLightOf(sky.moon.altitude, sky.moonAge);
    sky.state = SkyStateOf(sky.sun.altitude, sky.moon.altitude);
    return sky;
}

// The plain path uses the view's latitude and longitude without the shifts that the precise path
// adds. Both paths must fill the same fields, since the painters do not ask which one ran.
SkyConditions WorkOutSky(const EngineSettings& settings, const ViewSpec& view) {
    if (settings.preciseSky) return WorkOutSkyPrecisely(settings, view);
    SkyConditions sky;
    SetObserverLongitude(sky.observer, view.longitude);
    SetObserverLatitude(sky.observer, view.latitude);
    // The call stores the sidereal time in the observer as well as returning the date, so it must
    // come before the conversions to azimuth and altitude.
    sky.t = SiderealTime(sky.observer, view.longitude, settings.dayNumber) - kSeriesEpochMjd;
    sky.sun = EquatorialToHorizontal(sky.observer, SunPosition(sky.t), false, view.height);
    sky.moon = EquatorialToHorizontal(sky.observer, MoonPosition(sky.t), true, view.height);
    sky.moonAge = MoonAgeOf(sky.t);
    sky.moonLight = MoonLightOf(sky.moon.altitude, sky.moonAge);
    sky.state = SkyStateOf(sky.sun.altitude, sky.moon.altitude);
    return sky;
}

// What the sky set-up paints and fills: the picture rows and the sky tables, for the drawing's
// settings (a timed plain sky sets the drawing mode) and view, serving the console between rows.
struct SkyPainting {
    EngineConsole* console;
    EngineSettings& settings;
    const ViewSpec& view;
    SkyTables& tables;
    ImagePlanes& picture;
};

// Touches the blue plane alone and leaves the sky tables as they were.
void FillLineDrawing(SkyPainting& painting) {
    const int width = painting.settings.W;
    for (int y = 0; y < painting.settings.H; ++y) {
        if (!RowAllocated(painting.picture, y, width)) continue;
        std::fill_n(painting.picture.blue[y].begin(), width, std::uint8_t{255});
    }
}

void FillBlack(SkyPainting& painting) {
    const int width = painting.settings.W;
    for (int y = 0; y < painting.settings.H; ++y) {
        if (!RowAllocated(painting.picture, y, width)) continue;
        std::fill_n(painting.picture.blue[y].begin(), width, std::uint8_t{0});
        std::fill_n(painting.picture.green[y].begin(), width, std::uint8_t{0});
        std::fill_n(painting.picture.red[y].begin(), width, std::uint8_t{0});
    }
}

// Monochrome and infrared: one grey per row in the green plane, from the blue or the red channel.
void FillGreyRows(SkyPainting& painting, double turbidity, const std::array<double, 3>& coefficients) {
    // turbidity is a copy here, so the replacement made below does not reach the caller.
    const EngineSettings& settings = painting.settings;
    const ViewSpec& view = painting.view;
    const bool infrared = settings.drawMode == DrawMode::Infrared;
    const double k = infrared ? coefficients[kRed] : coefficients[kBlue];
    // The same factors as red and blue in the plain daytime colour. Plain turbidities are
    // negative, so the products come out positive.
    const double plainFactor = infrared ? -16 : -88;
    const Atmosphere air{view.semiMajorAxis, view.height};
    const int rows = std::min(settings.H, kMaxHeight);
    for (int y = 0; y < rows; ++y) {
        ServeConsole(painting.console);
        int value = 0;
        if (turbidity < 0.999) {
            // Values from about 0 up to 0.999 stand for the default of -4. Monochrome then gives
            // 352, which is cut to 230 below, and infrared gives 64.
            if (turbidity > -0.001) turbidity = -4;
            value = NearestInt(plainFactor * turbidity);
        } else {
            const std::array<double, 1> channel{k};
            // One channel goes in, so only sums[0] is used, and the span offers just the green
            // light factor to the integral.
            const std::array<double, 3> sums = DaySkyIntegral(air, RowZenithAngle(settings, view, y), 10, 0.75, channel,
                                                              std::span<float>(&painting.tables.sunLight[kGreen], 1));
            value = NearestInt(255 * sums[0]);
        }
        if (value < 0) value = 8;
        if (value > 230) value = 230;
        // The table gets its value even when the picture row is not allocated.
        painting.tables.green[y] = static_cast<std::uint8_t>(value);
        if (RowAllocated(painting.picture, y, settings.W)) {
            std::fill_n(painting.picture.green[y].begin(), settings.W, static_cast<std::uint8_t>(value));
        }
    }
}

// Turns fractions of full brightness into byte scale without limiting them; FillColourRows does
// that for its rows.
Rgb ScaledSky(const std::array<double, 3>& sums) {
    return {NearestInt(255 * sums[kRed]), NearestInt(255 * sums[kGreen]), NearestInt(255 * sums[kBlue])};
}

// A drawing at a given time at night: the row is black, or grey by the moon's light, and the light
// on the terrain is the row's. False by day, at twilight and for drawings without a time.
bool NightRow(const SkyConditions& sky, bool timed, std::array<float, 3>& sunLight, Rgb& colour) {
    // colour and sunLight are written only when the result is true, so a false result leaves the
    // caller free to go on with its own colours.
    if (!timed) return false;
    // Black here is not the final dot value: FillColourRows raises each channel to at least 8.
    if (sky.state == SkyState::DarkNight) {
        sunLight = {0.0f, 0.0f, 0.0f};
        colour = {0, 0, 0};
        return true;
    }
    if (sky.state == SkyState::MoonlitNight) {
        const int grey = NearestInt(sky.moonLight);
        // Taken from the rounded grey, so that terrain and sky agree: moonlight 51 gives grey 51
        // and a light of 0.2.
        sunLight.fill(static_cast<float>(grey / 255.0));
        colour = {grey, grey, grey};
        return true;
    }
    return false;
}

// The sky of a plain row (turbidity below 0.999): a flat colour, or the night's.
Rgb PlainRow(SkyPainting& painting, double& turbidity, const SkyConditions& sky) {
    EngineSettings& settings = painting.settings;
    // Written through the reference, so the following rows see -4 as well.
    if (turbidity == 0) turbidity = -4;
    if (Rgb night{}; NightRow(sky, settings.sunOption != 0, painting.tables.sunLight, night)) return night;
    // The night has returned above, so Dawn here means twilight or low sun. The change goes into
    // the engine's settings, where the rest of the drawing reads it.
    if (settings.sunOption != 0) settings.drawMode = sky.state == SkyState::Day ? DrawMode::Colour : DrawMode::Dawn;
    if (settings.drawMode == DrawMode::Dawn) {
        // At -4 this gives 416, 192 and 64, which the row limits turn into a reddish 230, 192, 64.
        return {NearestInt(-104 * turbidity), NearestInt(-48 * turbidity), NearestInt(-16 * turbidity)};
    }
    // At -4 this gives 64, 144 and 352, which the row limits turn into a blue 64, 144, 230.
    return {NearestInt(-16 * turbidity), NearestInt(-36 * turbidity), NearestInt(-88 * turbidity)};
}

// The sky of a row in clear or hazy air, by the hour.
Rgb ScatteredRow(SkyPainting& painting, const SkyConditions& sky, const std::array<double, 3>& coefficients,
                 double zenithAngle) {
    const EngineSettings& settings = painting.settings;
    const ViewSpec& view = painting.view;
    const Atmosphere air{view.semiMajorAxis, view.height};
    std::array<float, 3>& sunLight = painting.tables.sunLight;
    const bool timed = settings.sunOption != 0;

    if (Rgb night{}; NightRow(sky, timed, sunLight, night)) return night;
    if (settings.drawMode == DrawMode::Dawn) {
        return ScaledSky(DawnSkyIntegral(air, zenithAngle, coefficients, sunLight));
    }
    if (timed && sky.state == SkyState::Twilight) {
        // s is 0 with the sun on the horizon and would reach 1 at about 7.2 degrees below it. At
        // -0.04 radians s is about 0.48, so the sky takes 23 percent moonlight and 77 percent
        // dawn. The sky is weighted by s squared, the terrain's light by s itself.
        const double s = -std::sin(12.5 * sky.sun.altitude);
        const std::array<double, 3> dawn = DawnSkyIntegral(air, zenithAngle, coefficients, sunLight);
        std::array<int, 3> channels{};
        for (int c = 0; c < 3; ++c) {
            channels[c] = NearestInt(sky.moonLight * s * s) + NearestInt(255 * dawn[c] * (1 - s * s));
            // Must follow the integral, which is handed the same sunLight array. At s = 1 this is
            // the moonlight alone, which joins on to the moonlit night.
            sunLight[c] = static_cast<float>(DawnTransmission(coefficients[c], view.height) * (1 - s) +
                                             (sky.moonLight / 255) * s);
        }
        return {channels[kRed], channels[kGreen], channels[kBlue]};
    }
    if (timed && sky.state == SkyState::LowSun) {
        // The mirror of the twilight: 0 on the horizon, 1 at about 7.2 degrees above it. At 0.04
        // radians the day counts for about 0.48 and the dawn for 0.52. At altitude 0 both branches
        // give the pure dawn sky, so the colours do not jump at sunrise.
        const double s = std::sin(12.5 * sky.sun.altitude);
        const std::array<double, 3> day = DaySkyIntegral(air, zenithAngle, 100, 1, coefficients, sunLight);
        const std::array<double, 3> dawn = DawnSkyIntegral(air, zenithAngle, coefficients, sunLight);
        std::array<int, 3> channels{};
        for (int c = 0; c < 3; ++c) {
            const int dayValue = NearestInt(255 * day[c]);
            channels[c] = NearestInt(255 * dawn[c] * (1 - s)) + NearestInt(dayValue * s);
            // Both integrals were handed this array, so the blended light is stored only after
            // they have run.
            sunLight[c] = static_cast<float>(DawnTransmission(coefficients[c], view.height) * (1 - s) +
                                             DayTransmission(coefficients[c], view.height) * s);
        }
        return {channels[kRed], channels[kGreen], channels[kBlue]};
    }
    // Left for full day and for drawings without a time that are not in dawn mode.
    return ScaledSky(DaySkyIntegral(air, zenithAngle, 100, 1, coefficients, sunLight));
}

// The row's dots brighten toward the sun's bearing, the more the lower the line of sight.
void FillBrightenedRow(SkyPainting& painting, const SkyConditions& sky, double centreBearing, double zenithAngle, int y,
                       Rgb colour) {
    const EngineSettings& settings = painting.settings;
    const double slope = DawnSlope(zenithAngle);
    // 1 with the sun on the horizon, falling to 0 at about 7.2 degrees above it and growing above
    // 1 when the sun is below.
    const double sunHeightFactor = 1 - std::sin(12.5 * sky.sun.altitude);
    const double sunSpread = std::cos(12.5 * sky.sun.altitude);
    for (int x = 0; x < settings.W; ++x) {
        ServeConsole(painting.console);
        // The angle between the sun and this dot's bearing, which grows to the right of the
        // picture's middle. It needs no reduction to one turn, as only its cosine is used.
        const double d = sky.sun.azimuth - centreBearing - (x - settings.W / 2.0) / settings.Hs;
        const double q = sunSpread * std::cos(d);
        // The cube keeps the sign of q, so the side away from the sun darkens. With the sun on the
        // horizon and a slope of 0, f is 1.5 toward the sun and 0.5 opposite it.
        const double f = 1 + sunHeightFactor * (1 - slope) * q * q * q / 2;
        // A channel of 230 times 1.5 is 345, so the limit to a byte is needed. The sky tables keep
        // the row's colour without this brightening.
        painting.picture.blue[y][x] = ByteOf(NearestInt(colour.blue * f));
        painting.picture.red[y][x] = ByteOf(NearestInt(colour.red * f));
        painting.picture.green[y][x] = ByteOf(NearestInt(colour.green * f));
    }
}

// Colour, dawn and sketch: three values per row.
void FillColourRows(SkyPainting& painting, double& turbidity, const SkyConditions& sky,
                    const std::array<double, 3>& coefficients) {
    const ViewSpec& view = painting.view;
    const double centreBearing = CentreBearing(view);
    const int rows = std::min(painting.settings.H, kMaxHeight);
    for (int y = 0; y < rows; ++y) {
        ServeConsole(painting.console);
        const double zenithAngle = RowZenithAngle(painting.settings, view, y);
        // May change the turbidity and the drawing mode, so the mode is read for the brightening
        // only after this.
        Rgb colour = turbidity < 0.999 ? PlainRow(painting, turbidity, sky)
                                       : ScatteredRow(painting, sky, coefficients, zenithAngle);
        colour.red = std::clamp(colour.red, 8, 230);
        colour.green = std::clamp(colour.green, 8, 230);
        colour.blue = std::clamp(colour.blue, 8, 230);
        // Stored before the allocation test, so the tables cover rows the picture does not hold.
        painting.tables.red[y] = static_cast<std::uint8_t>(colour.red);
        painting.tables.green[y] = static_cast<std::uint8_t>(colour.green);
        painting.tables.blue[y] = static_cast<std::uint8_t>(colour.blue);

        const EngineSettings& settings = painting.settings;
        if (!RowAllocated(painting.picture, y, settings.W)) continue;
        const bool towardSun =
            settings.drawMode == DrawMode::Dawn ||
            (settings.sunOption != 0 && (sky.state == SkyState::Twilight || sky.state == SkyState::LowSun));
        // A plain sky stays flat along the row even in dawn mode.
        if (turbidity >= 0.999 && towardSun) {
            FillBrightenedRow(painting, sky, centreBearing, zenithAngle, y, colour);
        } else {
            std::fill_n(painting.picture.blue[y].begin(), settings.W, static_cast<std::uint8_t>(colour.blue));
            std::fill_n(painting.picture.green[y].begin(), settings.W, static_cast<std::uint8_t>(colour.green));
            std::fill_n(painting.picture.red[y].begin(), settings.W, static_cast<std::uint8_t>(colour.red));
        }
    }
}

// The light on the terrain once the rows are painted.
void SetSunLight(SkyPainting& painting, double turbidity, const SkyConditions& sky,
                 const std::array<double, 3>& coefficients) {
    const EngineSettings& settings = painting.settings;
    std::array<float, 3>& sunLight = painting.tables.sunLight;
    if (turbidity < 0.999) sunLight = {1.0f, 1.0f, 1.0f};
    // Also covers the modes whose rows do not work out a night, such as line drawings and grey
    // pictures.
    if (settings.sunOption != 0 && sky.state == SkyState::DarkNight) {
        sunLight = {0.0f, 0.0f, 0.0f};
        return;
    }
    // At night, twilight and low sun the rows have set the light (or left their transmissions).
    if (settings.sunOption != 0 && sky.state != SkyState::Day) return;
    const double eyeHeight = painting.view.height;
    switch (settings.drawMode) {
    case DrawMode::Dawn:
        for (int c = 0; c < 3; ++c) sunLight[c] = DawnTransmission(coefficients[c], eyeHeight);
        break;
    // Keeps the full light that SetUpSky starts with.
    case DrawMode::LineDrawing: break;
    default:
        // Replaces whatever the row integrals left with the transmission at the eye's height, in
        // all three channels for the grey modes too.
        for (int c = 0; c < 3; ++c) sunLight[c] = DayTransmission(coefficients[c], eyeHeight);
        break;
    }
}

} // namespace

void SetUpSky(Engine& engine) {
    if (!engine.view) return;
    const ViewSpec& view = *engine.view;
    EngineSettings& settings = engine.settings;

    const SkyConditions sky = WorkOutSky(settings, view);
    // The natural scene's light is the sun's, by day and in the twilight; its night is the night of
    // the colour scene, lit by the moon and the stars.
    const bool night =
        settings.sunOption != 0 && (sky.state == SkyState::MoonlitNight || sky.state == SkyState::DarkNight);
    // Decided before the rows are painted, because a plain timed row may turn the Colour mode into
    // Dawn.
    const bool natural = settings.sceneKind == SceneKind::Natural && settings.drawMode == DrawMode::Colour &&
                         settings.sourceKind != SourceKind::NoTerrain && !night;
    engine.natural = NaturalScene{};

    // A local copy, so the default a plain row puts in place of 0 does not reach the settings.
    double turbidity = settings.turbidity;
    // Red, green and blue. Turbidity 1 gives 0.004, 0.012 and 0.02; turbidity 2 gives 0.008, 0.016
    // and 0.024, so haze adds the same amount to each channel.
    const std::array<double, 3> coefficients{0.004 * turbidity, 0.004 * (turbidity - 1) + 0.012,
                                             0.004 * (turbidity - 1) + 0.02};
    engine.sky.sunLight = {1.0f, 1.0f, 1.0f};

    SkyPainting painting{engine.console.Get(), settings, view, engine.sky, engine.picture};
    // Tested first, so a line drawing without terrain still gets the line drawing's background.
    if (settings.drawMode == DrawMode::LineDrawing) {
        FillLineDrawing(painting);
    } else if (settings.sourceKind == SourceKind::NoTerrain) {
        FillBlack(painting);
    } else if (settings.drawMode == DrawMode::Monochrome || settings.drawMode == DrawMode::Infrared) {
        FillGreyRows(painting, turbidity, coefficients);
    } else {
        FillColourRows(painting, turbidity, sky, coefficients);
    }

    SetSunLight(painting, turbidity, sky, coefficients);
    if (natural) {
        // Undoes the switch to Dawn that a plain row may have made at twilight or low sun.
        settings.drawMode = DrawMode::Colour;
        SetUpNaturalSky(engine, sky.sun.azimuth, sky.sun.altitude, CentreBearing(view), view.centreElevation * kDegree);
    }

    if (settings.sunOption == 0) return;
    SkyFrame frame;
    frame.W = settings.W;
    frame.H = settings.H;
    frame.Hs = settings.Hs;
    frame.Vs = settings.Vs;
    frame.e0 = view.centreElevation * kDegree;
    frame.a0 = CentreBearing(view);
    SkyObjectsInput objects;
    objects.observer = sky.observer;
    objects.sun = sky.sun;
    objects.moon = sky.moon;
    objects.moonAge = sky.moonAge;
    objects.t = sky.t;
    objects.viewHeight = view.height;
    // Points into the local sky conditions, so it is valid only until this function returns.
    if (sky.precise) objects.precise = &*sky.precise;
    PaintSkyObjects(engine.picture, engine.sky.sunLight, frame, objects);
    // Without the precise sky the sun's radius is taken as a quarter of a degree, in radians.
    if (natural) PaintNaturalSunDisc(engine, (sky.precise ? sky.precise->sunRadius : 0.25 * kDegree));
}

} // namespace kestal
