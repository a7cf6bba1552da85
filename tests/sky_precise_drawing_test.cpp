// Drawings of the precise sky: the sun, the full moon, the planets and a star of 2030 stand in a
// narrow sky-only view where an independent reduction puts them, within one dot, from 1950 to
// 2100; the moon's lit side faces the sun.
//
// The expected places are worked out here by another road than the engine's: the observer's place
// and the frame from ERFA's CIO-based astrometry (eraApco13, eraAtioq, eraAtco13), barycentric
// positions with light time and aberration, and the time scale from the leap-second table. Only
// the refraction, which is the engine's own documented formula, is added to the altitude.

#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_engine.h"
#include "platform/screen_console.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;
constexpr double kLatitude = 35, kLongitude = 138; // the observer, WGS84 degrees
constexpr double kLightDay = ERFA_CMPS * ERFA_DAYSEC / ERFA_DAU;

struct Observed {
    double azimuth = 0;  // degrees from north through east
    double altitude = 0; // degrees, without refraction
};

// The frame of the observer at a universal time (days since 2000-01-01 12:00).
struct Reference {
    eraASTROM astrom{};
    double tt1 = 0, tt2 = 0;
};

Reference ReferenceAt(double dayNumber) {
    Reference r;
    double eo = 0;
    // UT1 is taken as UTC, as the engine takes its day number; no pressure, so no refraction.
    eraApco13(ERFA_DJ00, dayNumber, 0, kLongitude * kDegree, kLatitude * kDegree, 0, 0, 0, 0, 0, 0, 0, &r.astrom, &eo);
    double tai1 = 0, tai2 = 0;
    eraUtctai(ERFA_DJ00, dayNumber, &tai1, &tai2);
    eraTaitt(tai1, tai2, &r.tt1, &r.tt2);
    return r;
}

enum class Body { Sun, Moon, Venus, Mars, Jupiter, Saturn };

// The barycentric position of a body at TT (au).
void Barycentric(Body body, double tt1, double tt2, double p[3]) {
    double pvh[2][3], pvb[2][3];
    eraEpv00(tt1, tt2, pvh, pvb);
    for (int i = 0; i < 3; ++i) p[i] = pvb[0][i] - pvh[0][i]; // the sun
    if (body == Body::Sun) return;
    double pv[2][3];
    if (body == Body::Moon) {
        eraMoon98(tt1, tt2, pv);
        for (int i = 0; i < 3; ++i) p[i] = pvb[0][i] + pv[0][i];
        return;
    }
    const int number = body == Body::Venus ? 2 : body == Body::Mars ? 4 : body == Body::Jupiter ? 5 : 6;
    eraPlan94(tt1, tt2, number, pv);
    for (int i = 0; i < 3; ++i) p[i] += pv[0][i];
}

Observed FromCirs(const double q[3], Reference& r) {
    double ri = 0, di = 0, aob = 0, zob = 0, hob = 0, dob = 0, rob = 0;
    double c[3] = {q[0], q[1], q[2]};
    eraC2s(c, &ri, &di);
    eraAtioq(eraAnp(ri), di, &r.astrom, &aob, &zob, &hob, &dob, &rob);
    return {aob / kDegree, 90 - zob / kDegree};
}

// The observed place of a body, and its vector from the observer (au).
Observed ObservedBody(Body body, Reference& r, double toward[3] = nullptr) {
    double p[3] = {0, 0, 0};
    double lightTime = 0;
    for (int pass = 0; pass < 4; ++pass) {
        double b[3];
        Barycentric(body, r.tt1, r.tt2 - lightTime, b);
        for (int i = 0; i < 3; ++i) p[i] = b[i] - r.astrom.eb[i];
        lightTime = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) / kLightDay;
    }
    if (toward != nullptr)
        for (int i = 0; i < 3; ++i) toward[i] = p[i];
    double n[3], seen[3], q[3];
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (int i = 0; i < 3; ++i) n[i] = p[i] / length;
    eraAb(n, r.astrom.v, r.astrom.em, r.astrom.bm1, seen);
    eraRxp(r.astrom.bpn, seen, q);
    return FromCirs(q, r);
}

// A star of the J2000 catalogue with its proper motion (mas a year eastward and northward).
Observed ObservedStar(double ra, double dec, double dayNumber, double east = 0, double north = 0) {
    double aob = 0, zob = 0, hob = 0, dob = 0, rob = 0, eo = 0;
    const double masToRadians = kDegree / 3.6e6;
    eraAtco13(ra * kDegree, dec * kDegree, east * masToRadians / std::cos(dec * kDegree), north * masToRadians, 0, 0,
              ERFA_DJ00, dayNumber, 0, kLongitude * kDegree, kLatitude * kDegree, 0, 0, 0, 0, 0, 0, 0, &aob, &zob, &hob,
              &dob, &rob, &eo);
    return {aob / kDegree, 90 - zob / kDegree};
}

// The engine's documented refraction for an eye at sea level, degrees.
double Refraction(double altitude) {
    double z = 90 - altitude;
    if (z > 91) z = 91;
    const double bent = z * (1 - 2.276 * z / 10000 - 13.2 * z * z / 100000000) * kDegree;
    return std::tan(bent) / 60 * 1.13;
}

double AngleBetween(const double a[3], const double b[3]) {
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    return std::acos(std::clamp(dot / (la * lb), -1.0, 1.0));
}

// The first even hour from dayNumber on at which the condition holds, within a year.
template <typename Condition> std::optional<double> FirstHour(double dayNumber, Condition condition) {
    for (int hour = 0; hour < 24 * 366; hour += 2) {
        const double at = dayNumber + hour / 24.0;
        if (condition(at)) return at;
    }
    return std::nullopt;
}

double DayNumberOfYear(int year) { return (year - 2000) * 365.25 - 0.5; }

// A 24-bit picture read back.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
    std::size_t offset = 0;
    bool Lit(int x, int y) const {
        const std::size_t at = offset + static_cast<std::size_t>(y) * (static_cast<std::size_t>(width) * 3) +
                               static_cast<std::size_t>(x) * 3;
        return bytes[at] != 0 || bytes[at + 1] != 0 || bytes[at + 2] != 0;
    }
};

constexpr int kWidth = 640, kHeight = 160;
constexpr double kAngle = 10; // degrees across the picture: a dot is 0.016 degrees

class PreciseDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        inFolder_.emplace(folder_);
        ASSERT_TRUE(inFolder_->Entered());
        engine_.console = &console_;
    }
    void TearDown() override { inFolder_.reset(); }

    // A sky-only view centred near the given place; the place's expected dot is returned too.
    Picture Draw(double dayNumber, const Observed& aim, double& expectedX, double& expectedY,
                 double pictureAngle = kAngle) {
        const double bearing = std::round(aim.azimuth * 10) / 10;
        const double elevation = std::round(aim.altitude * 10) / 10;
        char when[40], toward[40], up[40], angle[40];
        std::snprintf(when, sizeof when, "/#%.7f", dayNumber);
        std::snprintf(toward, sizeof toward, "/O%.1f", bearing);
        std::snprintf(up, sizeof up, "/T%.1f", elevation);
        std::snprintf(angle, sizeof angle, "/Z%g", pictureAngle);
        const std::vector<std::string> slots = {"TUNNEL", "/PRECISE", "/WGS84", "/B35",  "/L138", "/C0", when,
                                                toward,   up,         angle,    "/X640", "/Y160", "/V3"};
        engine_.params = EngineParams{};
        for (std::size_t i = 0; i < slots.size(); ++i) engine_.params.slot[i + 1] = slots[i];
        engine_.memoryBudget = 1LL << 40;
        RunEngine(engine_);

        double d = aim.azimuth - bearing;
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        const double altitude = aim.altitude + Refraction(aim.altitude);
        const double kDotsPerRadian = kWidth * (180 / kPi) / pictureAngle;
        expectedX = d * kDegree * kDotsPerRadian + kWidth * 0.5;
        expectedY = (altitude - elevation) * kDegree * kDotsPerRadian + kHeight * 0.5;

        Picture picture;
        std::ifstream in(folder_.Path() + "/TUNNEL.BMP", std::ios::binary);
        picture.bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (picture.bytes.size() < 54) return picture;
        picture.width = picture.bytes[18] | picture.bytes[19] << 8;
        picture.height = picture.bytes[22] | picture.bytes[23] << 8;
        picture.offset = picture.bytes[10] | picture.bytes[11] << 8;
        return picture;
    }

    fixtures::TempFolder folder_;
    std::optional<fixtures::InFolder> inFolder_;
    ScreenConsole console_;
    Engine engine_;
};

// The centre of the lit dots within a square around (x, y).
struct Spot {
    double x = 0, y = 0;
    int count = 0;
};
Spot LitSpot(const Picture& picture, double x, double y, int reach) {
    Spot spot;
    for (int py = static_cast<int>(y) - reach; py <= static_cast<int>(y) + reach; ++py) {
        for (int px = static_cast<int>(x) - reach; px <= static_cast<int>(x) + reach; ++px) {
            if (px < 0 || py < 0 || px >= picture.width || py >= picture.height || !picture.Lit(px, py)) continue;
            spot.x += px;
            spot.y += py;
            ++spot.count;
        }
    }
    if (spot.count > 0) {
        spot.x /= spot.count;
        spot.y /= spot.count;
    }
    return spot;
}

const char* Name(Body body) {
    switch (body) {
    case Body::Sun: return "sun";
    case Body::Moon: return "full moon";
    case Body::Venus: return "Venus";
    case Body::Mars: return "Mars";
    case Body::Jupiter: return "Jupiter";
    default: return "Saturn";
    }
}

TEST_F(PreciseDrawing, SunMoonAndPlanetsStandWhereTheEphemerisPutsThem) {
    const int years[] = {1950, 1987, 2024, 2061, 2100};
    const Body bodies[] = {Body::Sun, Body::Moon, Body::Venus, Body::Mars, Body::Jupiter, Body::Saturn};
    for (int year : years) {
        for (Body body : bodies) {
            // A moment when the body stands well up: by day for the sun, at night for the others,
            // at full moon for the moon. Venus is sought in the evening or morning twilight.
            const auto up = [body](double at) {
                Reference r = ReferenceAt(at);
                const Observed sun = ObservedBody(Body::Sun, r);
                if (body == Body::Sun) return sun.altitude > 20;
                if (body == Body::Venus ? sun.altitude > -4 || sun.altitude < -12 : sun.altitude > -8) return false;
                double toward[3], sunToward[3];
                ObservedBody(Body::Sun, r, sunToward);
                const Observed seen = ObservedBody(body, r, toward);
                if (body == Body::Moon && AngleBetween(toward, sunToward) < 176 * kDegree) return false;
                return seen.altitude > (body == Body::Venus ? 6 : 20);
            };
            const std::optional<double> when = FirstHour(DayNumberOfYear(year) + 15, up);
            ASSERT_TRUE(when) << Name(body) << " " << year;
            Reference r = ReferenceAt(*when);
            const Observed place = ObservedBody(body, r);
            double x = 0, y = 0;
            const Picture picture = Draw(*when, place, x, y);
            ASSERT_EQ(picture.width, kWidth);
            const bool disc = body == Body::Sun || body == Body::Moon;
            const Spot spot = LitSpot(picture, x, y, disc ? 30 : 3);
            ASSERT_GT(spot.count, 0) << Name(body) << " " << year << " day " << *when;
            EXPECT_NEAR(spot.x, x, 1.0) << Name(body) << " " << year << " day " << *when;
            EXPECT_NEAR(spot.y, y, 1.0) << Name(body) << " " << year << " day " << *when;
            if (!disc) {
                EXPECT_EQ(spot.count, 1) << Name(body) << " " << year << ": one dot";
            }
        }
    }
}

// Sirius, the first catalogue entry, on winter nights of 2030 and 2090 in a picture 8 degrees wide
// (a dot is 45"): carried by its proper motion (-546.01, -1223.08 mas a year) as well as precessed,
// it stands within a dot of ERFA's reduction. Kept at its J2000 place it stood 2' off by 2090.
TEST_F(PreciseDrawing, AStarStandsAtItsPlaceOfTheDate) {
    const double ra = 101.28708, dec = -16.71611, east = -546.01, north = -1223.08;
    for (int year : {2030, 2090}) {
        const auto up = [&](double at) {
            Reference r = ReferenceAt(at);
            return ObservedBody(Body::Sun, r).altitude < -12 && ObservedStar(ra, dec, at, east, north).altitude > 25;
        };
        const std::optional<double> when = FirstHour(DayNumberOfYear(year), up);
        ASSERT_TRUE(when) << year;
        const Observed place = ObservedStar(ra, dec, *when, east, north);
        double x = 0, y = 0;
        const Picture picture = Draw(*when, place, x, y, 8);
        const Spot spot = LitSpot(picture, x, y, 5);
        ASSERT_EQ(spot.count, 1) << year << " day " << *when;
        EXPECT_NEAR(spot.x, x, 1.0) << year;
        EXPECT_NEAR(spot.y, y, 1.0) << year;
    }
}

TEST_F(PreciseDrawing, TheMoonsLitSideFacesTheSun) {
    // Moons near their quarters, waxing and waning, high in a dark sky.
    struct Case {
        int year;
        double elongationFrom, elongationTo; // degrees
    };
    const Case cases[] = {{1975, 70, 110}, {2024, 70, 110}, {2024, 120, 150}, {2088, 40, 70}};
    for (const Case& c : cases) {
        const auto up = [&](double at) {
            Reference r = ReferenceAt(at);
            double toward[3], sunToward[3];
            const Observed sun = ObservedBody(Body::Sun, r, sunToward);
            const Observed moon = ObservedBody(Body::Moon, r, toward);
            const double elongation = AngleBetween(toward, sunToward) / kDegree;
            return sun.altitude < -6 && moon.altitude > 15 && elongation > c.elongationFrom &&
                   elongation < c.elongationTo;
        };
        const std::optional<double> when = FirstHour(DayNumberOfYear(c.year), up);
        ASSERT_TRUE(when) << c.year;
        Reference r = ReferenceAt(*when);
        const Observed sun = ObservedBody(Body::Sun, r);
        const Observed moon = ObservedBody(Body::Moon, r);
        double x = 0, y = 0;
        // A narrower view, so that the disc is 80 dots wide and its crescent many dots thick.
        const Picture picture = Draw(*when, moon, x, y, 4);
        const Spot lit = LitSpot(picture, x, y, 60);
        ASSERT_GT(lit.count, 20) << c.year;
        // The way to the sun on the sky at the moon: x along the azimuth, y up.
        const double dA = (sun.azimuth - moon.azimuth) * kDegree;
        const double h1 = moon.altitude * kDegree, h2 = sun.altitude * kDegree;
        const double towardX = std::cos(h2) * std::sin(dA);
        const double towardY = std::sin(h2) * std::cos(h1) - std::cos(h2) * std::sin(h1) * std::cos(dA);
        const double expected = std::atan2(towardX, towardY) / kDegree;
        // The disc is drawn around the dot nearest to the moon's place.
        const double seen = std::atan2(lit.x - std::nearbyint(x), lit.y - std::nearbyint(y)) / kDegree;
        double difference = std::fmod(seen - expected + 540, 360.0) - 180;
        EXPECT_NEAR(difference, 0, 3) << c.year << " day " << *when << ": lit side at " << seen << ", sun at "
                                      << expected;
    }
}

} // namespace
} // namespace kestal
