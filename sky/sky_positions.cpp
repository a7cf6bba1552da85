/*
 * Computes where the sun, the moon, Mars, Jupiter and Saturn stand in the sky, and turns any
 * equatorial position into azimuth and altitude for one observer. The position functions add up
 * constant tables of periodic terms for a time t in days and give right ascension and declination
 * in degrees. EquatorialToHorizontal then works in radians from the caller's ObserverTime, the
 * only state that is changed here. SetObserverLatitude and SiderealTime must therefore have filled
 * that object before a position is converted.
 */
#include "sky/sky_positions.h"

#include <cmath>
#include <numbers>
#include <span>

#include "core/angles.h"
#include "core/numbers.h"

namespace kestal {

namespace {

constexpr double kDegree = kPi / 180;

enum class Wave : bool { Sine, Cosine };

// One periodic term: amplitude (degrees) x wave(2 pi n t / period + phase). A term with a frequency
// (cycles per day) uses 2 pi frequency t + phase instead.
struct SeriesTerm {
    double amplitude; // degrees; negative subtracts the term
    Wave wave;
    double period; // days
    // Divides the period: a term of 365.24219 days with n = 2 repeats every 182.62 days.
    int cycles;    // n
    double phase;  // radians
    // Zero selects period and cycles, so period must then be nonzero. A nonzero frequency makes
    // both unused, which is why the two terms of kMarsDec that have one can carry a period of 0.
    double frequency = 0;
};

constexpr Wave S = Wave::Sine;
constexpr Wave C = Wave::Cosine;

// Sun: amplitude, wave, period, n, phase.
// clang-format off
constexpr SeriesTerm kSunRa[] = {
    {1.83896, S, 365.25913, 1, -0.07747},
    {2.48075, S, 365.24219, 2, 0.3264},
    {-0.07855, C, 121.749336, 1, 1.82426},
    {-0.05595, C, 365.24219, 4, 2.18954},
    {0.00367, S, 73.0491358, 1, 0.235},
};
// SunPosition passes no constant for the declination. The term of 7647055.1 days, some 20900
// years, moves so slowly that it acts as one: about 0.379 degrees at t = 0.
constexpr SeriesTerm kSunDec[] = {
    {23.26492, S, 365.24219, 1, 4.877},
    {0.381318, S, 182.625456, 1, -1.47345},
    {0.171434, C, 365.24219, 3, 3.61422},
    {0.388591, C, 7647055.1, 1, 0.22016},
    {0.007505, C, 91.312728, 1, 3.50133},
};
// clang-format on

// Moon: amplitude, wave, period, n, phase.
// clang-format off
constexpr SeriesTerm kMoonRa[] = {
    {-6.11616, C, 27.55455, 1, 0.33166},     {2.39989, C, 13.660791, 1, -0.17454},
    {1.27702, C, 31.810777, 1, 0.67787},     {-1.01117, C, 13.633396, 1, -1.34387},
    {0.24337, C, 6798.3833, 1, 1.56353},     {0.67072, C, 14.765044, 1, -0.51409},
    {0.28196, C, 9.1329331, 1, -1.48488},    {-0.32363, C, 27.092521, 1, 0.83838},
    {-0.20286, C, 13.777275, 1, -0.82297},   {-0.18243, C, 365.25964, 1, 1.52805},
    {-0.15451, C, 13.60611, 1, 0.72306},     {-0.05599, C, 9.5568544, 1, -0.14308},
    {-0.05222, C, 23.94208, 1, 1.08949},     {-0.04672, C, 6.8303956, 1, 1.31764},
    {-0.07924, C, 205.89226, 1, 1.31143},    {0.06002, C, 34.846898, 1, 0.69603},
    {-0.07756, C, 13.688297, 1, 1.09314},    {-0.03645, C, 182.62112, 1, -0.58998},
    {-0.02068, C, 29.802829, 1, 0.72803},    {0.36753, C, 2190.3497, 1, -1.03444},
    {-0.15878, C, 1615.7474, 1, -0.2554},    {0.03817, C, 7.0957924, 1, 1.19634},
    {-0.02393, C, 29.530588, 1, -1.27966},   {0.11686, C, 27.443319, 1, -1.49889},
    {0.13167, C, 26.984982, 1, 0.18498},     {-0.09573, C, 27.666686, 1, 0.27168},
    {-0.04286, C, 6.8235399, 1, 0.34421},    {0.13605, C, 9.1206804, 1, 0.67186},
};
// clang-format on
constexpr SeriesTerm kMoonDec[] = {
    {23.112278, C, 27.321582, 1, 0.686007},   {-4.8527941, C, 27.212221, 1, -0.401173},
    {1.3489348, C, 3231.4948, 1, -1.119238},  {1.2759481, C, 13.718786, 1, -0.539808},
    {-0.130245, C, 6798.3834, 1, -0.735953},  {0.3168832, C, 193.55975, 1, 1.458807},
    {0.2047732, C, 2190.3497, 1, 1.056956},   {0.1430589, C, 32.280777, 1, 1.331299},
    {0.2868719, C, 13.691158, 1, 1.555211},   {-0.2389356, C, 14.698136, 1, -0.240432},
    {-0.1154179, C, 9.1071941, 1, -0.941433}, {-0.1003184, C, 9.0950103, 1, 0.724908},
    {0.1734682, C, 27.431826, 1, -1.214375},  {-0.1402411, C, 9.5852017, 1, -1.286505},
    {-0.1188514, C, 32.128221, 1, 0.159066},  {0.0547194, C, 14.666427, 1, -1.428909},
    {-0.102002, C, 188.2014, 1, 0.663675},    {-0.0102231, C, 6.995498, 1, 0.375129},
};

// Mars: amplitude, wave, period, n, phase (, frequency in cycles per day).
// clang-format off
constexpr SeriesTerm kMarsRa[] = {
    {-37.70234, C, 779.88209, 1, 1.25679},
    {-6.36027, C, 686.97162, 1, 0.79374},
    {12.61994, C, 779.88209, 2, 0.86905},
    {1.01065, C, 686.97162, 2, -0.03941},
    {1.57141, C, 686.97162, 3, -0.40027},
    {6.23162, C, 779.88209, 3, -2.43093},
    {-0.55139, C, 686.97162, 4, 0.64391},
    {-3.24501, C, 365.24219, 1, 0.27052},
    {2.70994, C, 196.39024, 1, 0.24722},
    {1.43569, C, 159.15439, 1, 2.66453},
    {0.79415, C, 132.6692, 1, -0.87803},
};
// clang-format on
constexpr SeriesTerm kMarsDec[] = {
    {-18.58545, C, 686.97162, 1, 0.27994},
    {-5.46601, C, 779.88209, 1, -0.34881},
    {-2.2122, C, 686.97162, 2, -1.54421},
    {4.9571, C, 779.88209, 2, -0.54786},
    {-12.48492, C, 365.24219, 1, 0.16595},
    {-0.53904, C, 0, 1, -1.44033, 0.0001734190876946624},
    {4.96316, C, 0, 1, 0.524, 0.00017341909447233028},
    {-0.60357, C, 686.97162, 3, -0.14389},
    {0.14777, C, 686.97162, 4, -0.63493},
    {1.35526, C, 255.00056, 1, -0.26627},
    {1.4551, C, 272.62714, 1, 1.57073},
};

// Jupiter: amplitude, wave, period, n, phase.
// clang-format off
constexpr SeriesTerm kJupiterRa[] = {
    {11.14546, C, 398.89038, 1, -0.46889},
    {-6.34616, C, 4330.5955, 1, 0.38103},
    {-1.15223, C, 398.89038, 2, 0.80005},
    {-6.55853, C, 4330.5955, 2, -0.78542},
    {-1.32619, C, 4330.5955, 3, -2.99343},
    {-0.58253, C, 365.24219, 1, -0.52877},
    {0.91587, C, 464.8286, 1, 1.55775},
    {0.26687, C, 212.47852, 1, -0.01718},
};
// The long and the short period differ slightly from those of kJupiterRa (4332.1652 against
// 4330.5955 days, 398.87074 against 398.89038), so the two tables can't share them.
constexpr SeriesTerm kJupiterDec[] = {
    {-24.33857, C, 4332.1652, 1, -1.15705},
    {0.51521, C, 398.87074, 1, 0.81855},
    {2.26999, C, 4332.1652, 2, -0.81387},
    {-0.27754, C, 398.87074, 2, 1.1776},
    {-2.17153, C, 365.24219, 1, 0.29607},
    {-2.41907, C, 430.71599, 1, -0.68732},
};
// clang-format on

// Saturn: amplitude, wave, period, n, phase.
// clang-format off
constexpr SeriesTerm kSaturnRa[] = {
    {-4.4921, C, 10759.304, 1, -1.34518},
    {-5.5588, C, 378.07662, 1, 0.52575},
    {1.09357, C, 10759.304, 2, 0.04432},
    {0.26083, C, 378.07662, 2, -0.46447},
    {0.71937, C, 365.24219, 1, -1.06322},
};
constexpr SeriesTerm kSaturnDec[] = {
    {-24.05164, C, 10759.304, 1, 1.05071},
    {-1.95698, C, 378.07662, 1, 1.62416},
    {1.51373, C, 10759.304, 2, 1.88036},
    {0.07367, C, 378.07662, 2, 0.17115},
    {1.71146, C, 365.24219, 1, 2.84998},
};
// clang-format on

// constant + rate t + the terms, summed in the order of the table.
double SumSeries(double constant, double rate, std::span<const SeriesTerm> terms, double t) {
    double value = constant + rate * t;
    for (const SeriesTerm& term : terms) {
        // Only the chosen branch is evaluated, so a period of 0 is never divided by. Both branches
        // give radians.
        const double argument = term.frequency != 0 ? 2 * kPi * term.frequency * t + term.phase
                                                    : 2 * kPi * term.cycles * t / term.period + term.phase;
        value += term.amplitude * (term.wave == Wave::Sine ? std::sin(argument) : std::cos(argument));
    }
    return value;
}

// Brings an angle into 0 up to but not including 360: -79.86 becomes 280.14. After the remainder
// each loop runs at most once. The second is needed even after the first, because a tiny negative
// angle plus 360 can round to exactly 360.
double IntoFullCircle(double degrees) {
    // A day number of many digits would make whole turns past counting one by one (beyond 2^60 a
    // turn taken away changes nothing). The remainder is exact, so it leaves what the turns leave.
    degrees = std::fmod(degrees, 360);
    while (degrees < 0) degrees += 360;
    while (degrees >= 360) degrees -= 360;
    return degrees;
}

// Takes degrees and narrows them to float, whose steps just below 360 are about 0.00003 degrees.
// Only the right ascension is wrapped; the declination is stored as the series gives it.
SkyPosition MakePosition(double rightAscension, double declination, double magnitude) {
    SkyPosition position;
    position.rightAscension = static_cast<float>(IntoFullCircle(rightAscension));
    position.declination = static_cast<float>(declination);
    position.magnitude = static_cast<float>(magnitude);
    return position;
}

} // namespace

// Stores the longitude and nothing else. The sidereal time doesn't follow it, so SiderealTime has
// to be called again with the new value.
void SetObserverLongitude(ObserverTime& observer, double longitude) { observer.longitude = longitude; }

// Latitude in radians. EquatorialToHorizontal reads only the stored sine and cosine, so a latitude
// assigned directly to the field would leave positions computed for the old place.
void SetObserverLatitude(ObserverTime& observer, double latitude) {
    observer.latitude = latitude;
    observer.sinLatitude = std::sin(latitude);
    observer.cosLatitude = std::cos(latitude);
}

// Stores the local sidereal angle in the observer, in radians, and returns the day number shifted
// by 51544.5. The longitude (radians, east positive) comes from the parameter, not from
// observer.longitude, so the caller must keep the two in step.
double SiderealTime(ObserverTime& observer, double longitude, double dayNumber) {
    const double turns = 0.77905727 + dayNumber + 0.002737909351 * dayNumber + longitude / (2 * kPi);
    // With day number 0 and longitude 0 the fraction is 0.77905727 of a turn, about 4.895 radians
    // or 280.46 degrees.
    double sidereal = Frac(turns) * 2 * kPi;
    // Before the epoch the fraction is negative; the same angle is kept within one turn upward.
    if (sidereal < 0) sidereal += 2 * kPi;
    observer.siderealTime = sidereal;
    return dayNumber + 51544.5;
}

// The steady rate carries the right ascension once round in 365.24219 days and the terms correct
// it. At t = 0 the sum is about -79.86 degrees, which MakePosition turns into 280.14. The
// magnitude is fixed.
SkyPosition SunPosition(double t) {
    return MakePosition(SumSeries(-80.5676046, 360 / 365.24219, kSunRa, t), SumSeries(0, 0, kSunDec, t), -26);
}

// The rate of 13.176 degrees a day makes one circle in about 27.32 days. The magnitude stays at
// -10 whatever the phase.
SkyPosition MoonPosition(double t) {
    return MakePosition(SumSeries(128.101724, 13.17639648280355, kMoonRa, t), SumSeries(0, 0, kMoonDec, t), -10);
}

SkyPosition MarsPosition(double t) {
    const double synodic = 2 * kPi * t / 779.8661;
    // The constant exceeds the amplitude, so the value stays above 0.27 and the logarithm below is
    // defined. A change to either number must keep it positive.
    const double distance = 3.321662 + 3.0474 * std::cos(synodic - 0.25465);
    const double magnitude = -0.0493 + 2.512 * std::log10(distance) - 0.65183 * std::cos(synodic - 0.56637) -
                             0.19651 * std::cos(2 * kPi * 2 * t / 779.8661 - 0.61378);
    return MakePosition(SumSeries(-68.74638, 360 / 686.97162, kMarsRa, t), SumSeries(2.14209, 0, kMarsDec, t),
                        magnitude);
}

SkyPosition JupiterPosition(double t) {
    // The two amplitudes add up to 15.2, so this can't fall below about 12.87 and its logarithm
    // always exists.
    const double distance = 28.06705 + 10.4052 * std::cos(2 * kPi * t / 398.86927 + 1.14677) +
                            4.79022 * std::cos(2 * kPi * t / 4332.431 + 0.369186);
    const double magnitude = -5.80077 + 2.512 * std::log10(distance);
    return MakePosition(SumSeries(217.64057, 360 / 4330.5955, kJupiterRa, t), SumSeries(-1.833, 0, kJupiterDec, t),
                        magnitude);
}

SkyPosition SaturnPosition(double t) {
    // Stays above about 33.5 even when both waves are at their lowest, which keeps the logarithm
    // valid.
    const double distance = 92.29631 + 19.10982 * std::cos(2 * kPi * t / 378.0766 + 7.195237) +
                            39.68377 * std::cos(2 * kPi * t / 10786.63 - 0.99275);
    const double magnitude = -3.56622 + 2.512 * std::log10(distance) -
                             0.39602 * std::cos(2 * kPi * t / 378.0766 + 1.411344) -
                             0.13123 * std::cos(2 * kPi * 2 * t / 378.0766 - 1.90935) +
                             0.881117 * std::cos(2 * kPi * t / 10786.63 - 2.76245);
    return MakePosition(SumSeries(333.75732, 0.03345941211589849, kSaturnRa, t), SumSeries(0, 0, kSaturnDec, t),
                        magnitude);
}

// Rotates the position into the observer's horizon, then applies the moon's lowering and last the
// refraction, which depends on the altitude already lowered. With moon set, a moon on the horizon
// drops by about 0.96 degrees and one at 45 degrees by about 0.49. Stars and planets need it
// false.
HorizontalPosition EquatorialToHorizontal(const ObserverTime& observer, const SkyPosition& position, bool moon,
                                          double viewHeight) {
    const double alpha = position.rightAscension * kDegree;
    const double delta = position.declination * kDegree;
    // May lie anywhere within a turn either side of zero; it needs no wrapping because only its
    // sine and cosine are used.
    const double hourAngle = observer.siderealTime - alpha;
    // The direction as a unit vector: a points south, b west and s straight up.
    const double a =
        std::cos(delta) * observer.sinLatitude * std::cos(hourAngle) - std::sin(delta) * observer.cosLatitude;
    const double b = std::cos(delta) * std::sin(hourAngle);
    const double s =
        std::sin(delta) * observer.sinLatitude + std::cos(delta) * observer.cosLatitude * std::cos(hourAngle);

    double fromSouth = ArcTan2(b, a);
    if (fromSouth < 0) fromSouth += 2 * kPi;
    if (fromSouth > 2 * kPi) fromSouth -= 2 * kPi;
    // The arctangent of height over horizontal length stays accurate near the zenith, and rounding
    // can't push it out of range as it could an arcsine.
    double altitude = ArcTan2(s, std::sqrt(a * a + b * b));
    // Turns an angle from south through west into one from north through east: due west is 90
    // degrees from south, which gives -90 and then 270. ProjectSkyObject corrects its bearing
    // difference by a single turn, so the result must stay within one circle.
    double fromNorth = fromSouth - kPi;
    if (fromNorth < 0) fromNorth += 2 * kPi;

    // The moon is near enough for the Earth's radius to lower it noticeably.
    if (moon) altitude = std::atan(std::tan(altitude) - 0.016787);

    // Refraction; below the horizon it stays at its value for a zenith distance of 91 degrees.
    double zenith = 90 - altitude / kDegree;
    if (zenith > 91) zenith = 91;
    // Shrinks the zenith distance so that the tangent below stays finite at the horizon: 90
    // degrees becomes about 88.06 and the limit of 91 about 89.02. Without that limit the result
    // would pass 90 soon after a zenith distance of 92.
    const double bent = zenith * (1 - 2.276 * zenith / 10000 - 13.2 * zenith * zenith / 100000000);
    const double arcminute = kDegree / 60;
    // On the horizon at sea level this is 29.5 x 1.13, about 33.4 arcminutes. Each kilometre of
    // viewHeight takes off a tenth of the sea-level value, leaving about 26.7 at 2000 metres.
    const double refraction = TanClamped(bent * kDegree) * (1 - 0.1 * viewHeight / 1000) * arcminute * 1.13;

    HorizontalPosition horizontal;
    // Refraction raises the altitude only; the azimuth is left as it was.
    horizontal.azimuth = fromNorth;
    horizontal.altitude = altitude + refraction;
    return horizontal;
}

} // namespace kestal
