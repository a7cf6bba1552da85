#include "sky/sky_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/angles.h"
#include "core/numbers.h"
#include "sky/sky_light.h"

namespace kestal {

namespace {

constexpr double kDegree = kPi / 180;
// The discs of the series are thus half a degree across; the precise sky brings its own radii.
constexpr double kDiscRadius = 0.25 * kDegree; // sun and moon, radians
// Only lit dots of the moon get this colour. The unlit part keeps the sky behind it.
constexpr std::uint8_t kMoonRed = 235, kMoonGreen = 235, kMoonBlue = 225;

// Right ascension (degrees), declination (degrees), visual magnitude. Entries 1 to 93 run by
// magnitude; 94 to 104 follow in no such order. Magnitudes above 8.5 never give a visible dot.
// clang-format off
constexpr SkyPosition kStarCatalogue[] = {
    {101.28708f, -16.71611f, -1.46f}, // 1
    {95.988335f, -52.69556f, -0.72f}, // 2
    {213.915f, 19.1825f, -0.04f}, // 3
    {219.90083f, -60.83528f, -0.01f}, // 4
    {279.23416f, 38.78361f, 0.03f}, // 5
    {79.17208f, 45.998055f, 0.08f}, // 6
    {78.63417f, -8.201667f, 0.12f}, // 7
    {114.82542f, 5.225f, 0.38f}, // 8
    {24.42875f, -57.23667f, 0.46f}, // 9
    {88.792915f, 7.4069443f, 0.5f}, // 10
    {210.95583f, -60.37278f, 0.61f}, // 11
    {297.69543f, 8.868333f, 0.77f}, // 12
    {68.98f, 16.509167f, 0.85f}, // 13
    {247.35167f, -26.43194f, 0.96f}, // 14
    {201.29791f, -11.16139f, 0.98f}, // 15
    {116.32875f, 28.026112f, 1.14f}, // 16
    {344.4125f, -29.62222f, 1.16f}, // 17
    {310.3575f, 45.280277f, 1.25f}, // 18
    {191.93042f, -59.68861f, 1.25f}, // 19
    {219.90083f, -60.83528f, 1.33f}, // 20
    {152.0925f, 11.967222f, 1.35f}, // 21
    {165.93167f, 61.75083f, 1.49f}, // 22
    {104.65625f, -28.97222f, 1.5f}, // 23
    {113.64958f, 31.888332f, 1.58f}, // 24
    {186.64958f, -63.09889f, 1.58f}, // 25
    {263.40167f, -37.10361f, 1.63f}, // 26
    {187.79124f, -57.11306f, 1.63f}, // 27
    {81.2825f, 6.3497224f, 1.64f}, // 28
    {81.572914f, 28.6075f, 1.65f}, // 29
    {138.30042f, -69.71722f, 1.68f}, // 30
    {84.05292f, -1.201944f, 1.7f}, // 31
    {332.05792f, -46.96111f, 1.74f}, // 32
    {193.50708f, 55.95972f, 1.77f}, // 33
    {122.38292f, -47.33667f, 1.78f}, // 34
    {51.080418f, 49.86139f, 1.79f}, // 35
    {276.0429f, -34.38472f, 1.85f}, // 36
    {206.88458f, 49.31333f, 1.86f}, // 37
    {107.0975f, -26.39306f, 1.86f}, // 38
    {125.62833f, -59.50944f, 1.86f}, // 39
    {264.32916f, -42.99778f, 1.87f}, // 40
    {89.88208f, 44.9475f, 1.9f}, // 41
    {252.16624f, -69.02778f, 1.92f}, // 42
    {99.42792f, 16.399166f, 1.93f}, // 43
    {306.41168f, -56.73528f, 1.94f}, // 44
    {141.89667f, -8.658611f, 1.98f}, // 45
    {95.67458f, -17.95611f, 1.98f}, // 46
    {31.792917f, 23.4625f, 2.0f}, // 47
    {37.96042f, 89.26417f, 2.02f}, // 48
    {283.81583f, -26.29667f, 2.02f}, // 49
    {131.17583f, -54.70833f, 2.02f}, // 50
    {10.897083f, -17.98667f, 2.04f}, // 51
    {85.18958f, -1.942778f, 2.05f}, // 52
    {17.432917f, 35.620556f, 2.06f}, // 53
    {2.0966668f, 29.090555f, 2.06f}, // 54
    {86.93875f, -9.669722f, 2.06f}, // 55
    {211.67f, -36.37f, 2.06f}, // 56
    {222.67583f, 74.155556f, 2.08f}, // 57
    {263.7329f, 12.56f, 2.08f}, // 58
    {186.65208f, -63.09944f, 2.09f}, // 59
    {340.66666f, -46.88472f, 2.1f}, // 60
    {47.042084f, 40.955833f, 2.12f}, // 61
    {177.26459f, 14.571944f, 2.14f}, // 62
    {190.37875f, -48.95944f, 2.17f}, // 63
    {30.974583f, 42.329723f, 2.18f}, // 64
    {305.55667f, 40.256668f, 2.2f}, // 65
    {136.99875f, -43.4325f, 2.21f}, // 66
    {10.126667f, 56.5375f, 2.23f}, // 67
    {269.15082f, 51.488888f, 2.23f}, // 68
    {233.67168f, 26.714722f, 2.23f}, // 69
    {83.00125f, -0.299167f, 2.23f}, // 70
    {120.89583f, -40.00306f, 2.25f}, // 71
    {139.2725f, -59.27528f, 2.25f}, // 72
    {2.2941668f, 59.149723f, 2.27f}, // 73
    {200.98125f, 54.925278f, 2.27f}, // 74
    {154.99292f, 19.841667f, 2.28f}, // 75
    {252.54042f, -34.29333f, 2.29f}, // 76
    {220.48209f, -47.38806f, 2.3f}, // 77
    {204.97166f, -53.46639f, 2.3f}, // 78
    {218.87625f, -42.15778f, 2.31f}, // 79
    {240.08292f, -22.62167f, 2.32f}, // 80
    {165.46f, 56.38222f, 2.37f}, // 81
    {221.24625f, 27.074167f, 2.37f}, // 82
    {326.04584f, 9.875f, 2.38f}, // 83
    {6.570833f, -42.30611f, 2.39f}, // 84
    {265.62125f, -39.03f, 2.41f}, // 85
    {345.94333f, 28.082779f, 2.42f}, // 86
    {257.59418f, -15.72472f, 2.43f}, // 87
    {319.6446f, 62.585556f, 2.44f}, // 88
    {178.4575f, 53.69472f, 2.44f}, // 89
    {111.02333f, -29.30306f, 2.44f}, // 90
    {311.5525f, 33.97028f, 2.46f}, // 91
    {14.176667f, 60.716667f, 2.47f}, // 92
    {346.19f, 15.205278f, 2.49f}, // 93
    {80.9f, -69.7667f, 0.91f}, // 94
    {13.125f, -72.8333f, 2.7f}, // 95
    {268.475f, -34.8167f, 13.3f}, // 96
    {10.6f, 41.23333f, 4.36f}, // 97
    {130.025f, 19.98333f, 13.1f}, // 98
    {56.75f, 24.11667f, 11.2f}, // 99
    {64.95f, 15.617f, 10.8f}, // 100
    {160.8f, -64.4f, 11.9f}, // 101
    {166.6f, -58.6667f, 13.0f}, // 102
    {6.025f, -72.08333f, 4.0f}, // 103
    {201.7f, -47.48f, 3.7f}, // 104
};
// clang-format on
static_assert(std::size(kStarCatalogue) == 104);

// The proper motions of the catalogue's entries, in its order: milliarcseconds a year eastward
// (mu_alpha cos delta) and northward, from the Hipparcos catalogue (ESA 1997, I/239). Entries 20
// and 59 are the companions of 4 and 25 (alpha Centauri B; alpha Crucis, whose components the
// catalogue gives one motion). The clusters, galaxies and nebulae of 94 to 104 are left still.
// clang-format off
constexpr StarMotion kStarMotions[] = {
    {-546.01, -1223.08}, // 1 Sirius
    {19.99, 23.67}, // 2 Canopus
    {-1093.45, -1999.40}, // 3 Arcturus
    {-3678.19, 481.84}, // 4 Rigil Kentaurus
    {201.02, 287.46}, // 5 Vega
    {75.52, -427.13}, // 6 Capella
    {1.87, -0.56}, // 7 Rigel
    {-716.57, -1034.58}, // 8 Procyon
    {88.02, -40.08}, // 9 Achernar
    {27.33, 10.86}, // 10 Betelgeuse
    {-33.96, -25.06}, // 11 Agena
    {536.82, 385.54}, // 12 Altair
    {62.78, -189.36}, // 13 Aldebaran
    {-10.16, -23.21}, // 14 Antares
    {-42.50, -31.73}, // 15 Spica
    {-625.69, -45.95}, // 16 Pollux
    {329.22, -164.22}, // 17 Fomalhaut
    {1.56, 1.55}, // 18 Deneb
    {-48.24, -12.82}, // 19 Mimosa
    {-3600.35, 952.11}, // 20 alf Cen B
    {-249.40, 4.91}, // 21 Regulus
    {-136.46, -35.25}, // 22 Dubhe
    {2.63, 2.29}, // 23 Adara
    {-206.33, -148.18}, // 24 Castor
    {-35.37, -14.73}, // 25 Acrux
    {-8.90, -29.95}, // 26 Shaula
    {27.94, -264.33}, // 27 Gacrux
    {-8.75, -13.28}, // 28 Bellatrix
    {23.28, -174.22}, // 29 Elnath
    {-157.66, 108.91}, // 30 Miaplacidus
    {1.49, -1.06}, // 31 Alnilam
    {127.60, -147.91}, // 32 Alnair
    {111.74, -8.99}, // 33 Alioth
    {-5.93, 9.90}, // 34 gam2 Vel
    {24.11, -26.01}, // 35 Mirfak
    {-39.61, -124.05}, // 36 Kaus Australis
    {-121.23, -15.56}, // 37 Alcaid
    {-2.75, 3.33}, // 38 Wezen
    {-25.34, 22.72}, // 39 Avior
    {6.06, -0.95}, // 40 tet Sco
    {-56.41, -0.88}, // 41 Menkalinan
    {17.85, -32.92}, // 42 Atria
    {-2.04, -66.92}, // 43 Alhena
    {7.71, -86.15}, // 44 Peacock
    {-14.49, 33.25}, // 45 Alphard
    {-3.45, -0.47}, // 46 Mirzam
    {190.73, -145.77}, // 47 Hamal
    {44.22, -11.74}, // 48 Polaris
    {13.87, -52.65}, // 49 Nunki
    {28.78, -104.14}, // 50 del Vel
    {232.79, 32.71}, // 51 Diphda
    {3.99, 2.54}, // 52 Alnitak
    {175.59, -112.23}, // 53 Mirach
    {135.68, -162.95}, // 54 Alpheratz
    {1.55, -1.20}, // 55 Saiph
    {-519.29, -517.87}, // 56 Menkent
    {-32.29, 11.91}, // 57 Kochab
    {110.08, -222.61}, // 58 Rasalhague
    {-35.37, -14.73}, // 59 Acrux
    {135.68, -4.51}, // 60 bet Gru
    {2.39, -1.44}, // 61 Algol
    {-499.02, -113.78}, // 62 Denebola
    {-187.28, -1.20}, // 63 gam Cen
    {43.08, -50.85}, // 64 Almach
    {2.43, -0.93}, // 65 Sadr
    {-23.21, 14.28}, // 66 Suhail
    {50.36, -32.17}, // 67 Schedar
    {-8.52, -23.05}, // 68 Eltanin
    {120.38, -89.44}, // 69 Alphecca
    {1.67, 0.56}, // 70 Mintaka
    {-30.82, 16.77}, // 71 Naos
    {-19.03, 13.11}, // 72 iot Car
    {523.39, -180.42}, // 73 Caph
    {121.23, -22.01}, // 74 Mizar
    {310.77, -152.88}, // 75 Algieba
    {-611.83, -255.87}, // 76 eps Sco
    {-21.15, -24.22}, // 77 alf Lup
    {-14.60, -12.79}, // 78 eps Cen
    {-35.31, -32.44}, // 79 eta Cen
    {-8.67, -36.90}, // 80 del Sco
    {81.66, 33.74}, // 81 Merak
    {-50.65, 20.00}, // 82 Izar
    {30.02, 1.38}, // 83 Enif
    {232.76, -353.64}, // 84 Ankaa
    {-6.49, -25.55}, // 85 kap Sco
    {187.76, 137.61}, // 86 Scheat
    {41.16, 97.65}, // 87 Sabik
    {149.91, 48.27}, // 88 Alderamin
    {107.76, 11.16}, // 89 Phecda
    {-3.76, 6.66}, // 90 eta CMa
    {356.16, 330.28}, // 91 eps Cyg
    {25.65, -3.82}, // 92 gam Cas
    {61.10, -42.56}, // 93 Markab
    {0.00, 0.00}, // 94
    {0.00, 0.00}, // 95
    {0.00, 0.00}, // 96
    {0.00, 0.00}, // 97
    {0.00, 0.00}, // 98
    {0.00, 0.00}, // 99
    {0.00, 0.00}, // 100
    {0.00, 0.00}, // 101
    {0.00, 0.00}, // 102
    {0.00, 0.00}, // 103
    {0.00, 0.00}, // 104
};
// clang-format on
static_assert(std::size(kStarMotions) == std::size(kStarCatalogue));

// Tells whether row y holds at least width entries in all three planes. The paint functions index
// the planes without any test of their own, so this has to come before them.
bool Allocated(const ImagePlanes& picture, int y, int width) {
    if (y < 0 || y > kMaxHeight) return false;
    const auto need = static_cast<std::size_t>(width);
    return picture.blue[y].size() >= need && picture.green[y].size() >= need && picture.red[y].size() >= need;
}

// Rounds first and clamps after, so results outside the byte range end at 0 or 255 instead of
// wrapping round.
std::uint8_t ToByte(double value) { return static_cast<std::uint8_t>(std::clamp(Nearest(value), 0.0, 255.0)); }

// Calls paint(px, py) for each dot of the picture strictly inside the disc's ellipse around (x, y).
template <typename Paint>
void ScanDisc(const SkyFrame& frame, const ImagePlanes& picture, PictureDot centre, double radius, Paint paint) {
    const double rx = Nearest(radius * frame.Hs);
    const double ry = Nearest(radius * frame.Vs);
    // The scan is held to the picture: a very narrow picture angle makes the disc far wider than it.
    const int firstColumn = static_cast<int>(std::max(0.0, centre.x - rx));
    const int lastColumn = static_cast<int>(std::min(frame.W - 1.0, centre.x + rx));
    const int firstRow = static_cast<int>(std::max(0.0, centre.y - ry));
    const int lastRow = static_cast<int>(std::min(std::min(frame.H, kMaxHeight) - 1.0, centre.y + ry));
    for (int py = firstRow; py <= lastRow; ++py) {
        if (!Allocated(picture, py, frame.W)) continue;
        for (int px = firstColumn; px <= lastColumn; ++px) {
            const double dx = (centre.x - px) / frame.Hs;
            const double dy = (centre.y - py) / frame.Vs;
            if (radius * radius > dx * dx + dy * dy) paint(px, py);
        }
    }
}

void PaintSunDisc(ImagePlanes& picture, const std::array<float, 3>& sunLight, const SkyFrame& frame, PictureDot centre,
                  double radius) {
    // The factors are single precision, their products with 127 are not: a product kept in single
    // precision can land on a half and round the other way.
    const std::uint8_t red = ToByte(Nearest(127.0 * sunLight[0]) + 128);
    const std::uint8_t green = ToByte(Nearest(127.0 * sunLight[1]) + 128);
    const std::uint8_t blue = ToByte(Nearest(127.0 * sunLight[2]) + 128);
    ScanDisc(frame, picture, centre, radius, [&](int px, int py) {
        picture.blue[py][px] = blue;
        picture.red[py][px] = red;
        picture.green[py][px] = green;
    });
}

// The moon's disc turned so that its lit side faces the sun's side of the sky; a point's longitude
// on the moon's sphere decides whether the light of this age reaches it.
void PaintMoonDisc(ImagePlanes& picture, const SkyFrame& frame, PictureDot centre, double moonAzimuth, double moonAge) {
    const double phi = kPi - moonAzimuth;
    ScanDisc(frame, picture, centre, kDiscRadius, [&](int px, int py) {
        const double X = (px - centre.x) / (frame.Hs * kDiscRadius);
        const double Y = (py - centre.y) / (frame.Vs * kDiscRadius);
        double u = std::cos(phi) * X + std::sin(phi) * Y;
        const double v = -std::sin(phi) * X + std::cos(phi) * Y;
        // Inside the ellipse |v| < 1; the clamp only keeps rounding at the rim from leaving the range.
        const double beta = ArcSin(std::clamp(v, -1.0, 1.0));
        if (std::abs(beta) != kPi / 2) u = u / std::cos(beta);
        u = std::clamp(u, -1.0, 1.0);
        const double longitude = kPi / 2 - ArcSin(u);
        if (MoonPointLit(longitude, moonAge)) {
            picture.red[py][px] = kMoonRed;
            picture.green[py][px] = kMoonGreen;
            picture.blue[py][px] = kMoonBlue;
        }
    });
}

// The moon's disc of the precise sky: its true size, lit on the side that faces the sun in the
// picture, as much as the phase angle leaves.
void PaintLitMoonDisc(ImagePlanes& picture, const SkyFrame& frame, PictureDot centre, const PreciseSky& sky) {
    const double radius = sky.moonRadius;
    // Columns grow with azimuth and rows grow upward, the same axes as moonToSun, so no turn by
    // the azimuth is needed here.
    const double towardX = sky.moonToSunX, towardY = sky.moonToSunY, phaseAngle = sky.moonPhaseAngle;
    ScanDisc(frame, picture, centre, radius, [&](int px, int py) {
        const double X = (px - centre.x) / (frame.Hs * radius);
        const double Y = (py - centre.y) / (frame.Vs * radius);
        if (MoonDiscPointLit(X, Y, towardX, towardY, phaseAngle)) {
            picture.red[py][px] = kMoonRed;
            picture.green[py][px] = kMoonGreen;
            picture.blue[py][px] = kMoonBlue;
        }
    });
}

// Takes one planet or star from its equatorial place to a pixel: horizon place with refraction,
// projection, storage test, then the dot. Any of these steps may drop it without a sign to the
// caller.
void PaintObjectDot(ImagePlanes& picture, const SkyFrame& frame, const SkyObjectsInput& input,
                    const SkyPosition& position) {
    const HorizontalPosition seen = EquatorialToHorizontal(input.observer, position, false, input.viewHeight);
    // Written as a negation so that an altitude that is not a number is dropped as well.
    if (!(seen.altitude > 0)) return;
    const std::optional<PictureDot> dot = ProjectSkyObject(frame, seen);
    // The row need only reach the dot itself, hence a width of x + 1.
    if (!dot || !Allocated(picture, dot->y, dot->x + 1)) return;
    PaintStarDot(picture, dot->x, dot->y, position.magnitude);
}

} // namespace

std::span<const SkyPosition> StarCatalogue() { return kStarCatalogue; }
std::span<const StarMotion> StarMotions() { return kStarMotions; }

std::optional<PictureDot> ProjectSkyObject(const SkyFrame& frame, const HorizontalPosition& position) {
    // The difference is brought within half a turn, or objects across north would be lost: centre
    // 350 degrees and azimuth 10 give -340, which becomes 20. One correction is enough while both
    // angles lie within 0 to 2 pi.
    double d = position.azimuth - frame.a0;
    if (d < -kPi) d += 2 * kPi;
    if (d > kPi) d -= 2 * kPi;
    // In a picture 800 dots wide with 1000 dots per radian, 0.1 radian right of the centre lands
    // on column 500.
    const double x = Nearest(d * frame.Hs + frame.W * 0.5);
    // The test comes before the cast to int, so huge values and values that are not numbers never
    // reach it.
    if (!(0 < x && x < frame.W)) return std::nullopt;
    const double y = Nearest((position.altitude - frame.e0) * frame.Vs + frame.H * 0.5);
    if (!(0 < y && y < frame.H)) return std::nullopt;
    return PictureDot{static_cast<int>(x), static_cast<int>(y)};
}

// Each magnitude is worth 20 steps: magnitude 1 gives 150, magnitude 8.5 gives 0.
int StarDotBrightness(double magnitude) { return NearestInt((6 - magnitude) * 20 + 50); }

bool MoonPointLit(double longitude, double moonAge) {
    const double perDay = kPi / kHalfSynodicMonth;
    if (moonAge < kHalfSynodicMonth) return longitude < perDay * moonAge;
    if (moonAge > kHalfSynodicMonth) return longitude > perDay * (moonAge - kHalfSynodicMonth);
    // Reached at exactly half a month, when the whole disc is lit.
    return true;
}

bool MoonDiscPointLit(double x, double y, double towardX, double towardY, double phaseAngle) {
    // The point on the moon's sphere, z toward the observer, lit when it faces the sun.
    const double z = std::sqrt(std::max(0.0, 1 - x * x - y * y));
    // The direction may have any length. With length 0 it has no side, and the phase angle alone
    // decides.
    const double length = std::hypot(towardX, towardY);
    const double across = length > 0 ? (x * towardX + y * towardY) / length : 0;
    // This is the product of the point with the sun's direction, which leans from the observer by
    // the phase angle. At 0 the whole disc is lit, at pi/2 the half toward the sun, at pi nothing.
    return std::sin(phaseAngle) * across + std::cos(phaseAngle) * z > 0;
}

// Writes without a bounds test, so the caller must know that (x, y) has storage in all three
// planes.
void PaintStarDot(ImagePlanes& picture, int x, int y, double magnitude) {
    std::uint8_t& blue = picture.blue[y][x];
    std::uint8_t& red = picture.red[y][x];
    std::uint8_t& green = picture.green[y][x];
    // Copied before any byte changes, so the three channels are stretched by the same factor.
    const int background = std::max(blue, red);
    // A star of magnitude 1 gives 75. On a pixel whose bytes are all 20, each becomes 20 + 55 x
    // 235 / 128, rounded to 121.
    const double half = StarDotBrightness(magnitude) / 2.0;
    // A bright sky hides the star here. Negative brightness never passes, since the background is
    // at least 0.
    if (!(half > background)) return;
    // A green byte far above blue and red would be pushed below 0: the byte is held to 0..255.
    for (std::uint8_t* p : {&blue, &red, &green}) {
        *p = ToByte(*p + (half - *p) * (255 - background) / 128);
    }
}

void PaintSkyObjects(ImagePlanes& picture, const std::array<float, 3>& sunLight, const SkyFrame& frame,
                     const SkyObjectsInput& input) {
    const double discLimit = -2 * kDegree;
    const PreciseSky* precise = input.precise;
    if (input.sun.altitude > discLimit) {
        if (const std::optional<PictureDot> dot = ProjectSkyObject(frame, input.sun)) {
            PaintSunDisc(picture, sunLight, frame, *dot, precise != nullptr ? precise->sunRadius : kDiscRadius);
        }
    }
    if (input.moon.altitude > discLimit) {
        if (const std::optional<PictureDot> dot = ProjectSkyObject(frame, input.moon)) {
            if (precise != nullptr) {
                PaintLitMoonDisc(picture, frame, *dot, *precise);
            } else {
                PaintMoonDisc(picture, frame, *dot, input.moon.azimuth, input.moonAge);
            }
        }
    }
    if (!(input.sun.altitude < 0)) return;
    if (precise != nullptr) {
        for (const SkyPosition& planet : precise->planets) PaintObjectDot(picture, frame, input, planet);
        for (const SkyPosition& star : precise->stars) PaintObjectDot(picture, frame, input, star);
        return;
    }
    PaintObjectDot(picture, frame, input, MarsPosition(input.t));
    PaintObjectDot(picture, frame, input, JupiterPosition(input.t));
    PaintObjectDot(picture, frame, input, SaturnPosition(input.t));
    for (const SkyPosition& object : kStarCatalogue) PaintObjectDot(picture, frame, input, object);
}

} // namespace kestal
