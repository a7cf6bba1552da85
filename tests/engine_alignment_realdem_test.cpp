// The planner on real terrain: Diamond Fuji and Pearl Fuji from the shore of Lake Yamanaka, planned
// by the command-line engine over the 50 m mesh of Mt Fuji and checked against an independent
// reduction: libnova's theories of the sun and the moon, and a skyline marched over the SRTM
// GeoTIFF the mesh was made from (read here by the test itself). The data lie beside the project
// (shared/realdem next to its folder) and are not part of it; without them the test skips itself.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/alignment.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/independent_sky.h"

namespace kestal {
namespace {

using namespace independent;

const std::filesystem::path kRealDem = std::filesystem::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "realdem";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An uncompressed little-endian GeoTIFF of 16-bit heights in strips, on a geographic grid whose
// tie point is the corner of its first pixel (the SRTM file of Mt Fuji).
struct HeightRaster {
    int width = 0, height = 0;
    double west = 0, north = 0, step = 0; // degrees: the first pixel's outer corner, pixel size
    std::vector<std::int16_t> heights;    // rows from the north

    static HeightRaster Read(const std::string& path) {
        const std::string bytes = ReadFile(path);
        HeightRaster raster;
        const auto u16 = [&](std::size_t at) {
            return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
                   static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        };
        const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
        const auto f64 = [&](std::size_t at) {
            double value = 0;
            std::memcpy(&value, bytes.data() + at, sizeof value);
            return value;
        };
        if (bytes.size() < 8 || bytes.compare(0, 2, "II") != 0) return raster;
        const std::size_t directory = u32(4);
        const unsigned entries = u16(directory);
        std::size_t stripOffsets = 0, strips = 0, rowsPerStrip = 0, scale = 0, tiePoint = 0;
        for (unsigned i = 0; i < entries; ++i) {
            const std::size_t entry = directory + 2 + 12 * i;
            const unsigned tag = u16(entry), count = u32(entry + 4);
            const unsigned value = u16(entry + 2) == 3 ? u16(entry + 8) : u32(entry + 8);
            if (tag == 256) raster.width = static_cast<int>(value);
            if (tag == 257) raster.height = static_cast<int>(value);
            if (tag == 259 && value != 1) return {}; // compressed
            if (tag == 273) {
                stripOffsets = value;
                strips = count;
            }
            if (tag == 278) rowsPerStrip = value;
            if (tag == 33550) scale = value;
            if (tag == 33922) tiePoint = value;
        }
        raster.step = f64(scale);
        raster.west = f64(tiePoint + 24);
        raster.north = f64(tiePoint + 32);
        raster.heights.resize(static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height));
        for (std::size_t s = 0; s < strips; ++s) {
            const std::size_t offset = u32(stripOffsets + 4 * s);
            const std::size_t first = s * rowsPerStrip * static_cast<std::size_t>(raster.width);
            const std::size_t count =
                std::min(rowsPerStrip * static_cast<std::size_t>(raster.width), raster.heights.size() - first);
            std::memcpy(raster.heights.data() + first, bytes.data() + offset, count * 2);
        }
        return raster;
    }
    // Bilinear between the pixel centres; NaN outside them or next to a pixel without data.
    double At(double latitude, double longitude) const {
        const double x = (longitude - west) / step - 0.5, y = (north - latitude) / step - 0.5;
        if (!(x >= 0 && y >= 0 && x < width - 1 && y < height - 1)) return std::nan("");
        const int i = static_cast<int>(x), j = static_cast<int>(y);
        const double fx = x - i, fy = y - j;
        const auto h = [&](int a, int b) {
            return static_cast<double>(
                heights[static_cast<std::size_t>(b) * static_cast<std::size_t>(width) + static_cast<std::size_t>(a)]);
        };
        const double corners[] = {h(i, j), h(i + 1, j), h(i, j + 1), h(i + 1, j + 1)};
        for (double c : corners)
            if (c < -1000) return std::nan("");
        return (corners[0] * (1 - fx) + corners[1] * fx) * (1 - fy) + (corners[2] * (1 - fx) + corners[3] * fx) * fy;
    }
};

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

double DayNumberOfRow(const std::vector<std::string>& row) {
    CivilDate date;
    EXPECT_TRUE(ParseCivilDate(row[0], date)) << row[0];
    const int hour = std::stoi(row[1].substr(0, 2)), minute = std::stoi(row[1].substr(3, 2)),
              second = std::stoi(row[1].substr(6, 2));
    return LocalMidnight(date) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// The spot: the north-east shore of Lake Yamanaka, 35 24'40" N 138 52'00" E (WGS84, as a GPS gives
// it), the eye 990 m above sea level; the target the highest point of Mt Fuji, 剣ヶ峯, as the GSI's
// list of Japan's mountains gives it.
const GeodeticPoint kEye{35 + 24 / 60.0 + 40 / 3600.0, 138 + 52 / 60.0, 990};
const GeodeticPoint kSummit{35.360833, 138.7275, 3776};

std::vector<std::string> PlannerArguments(const char* from, const char* to, bool moon) {
    std::vector<std::string> arguments{"--align", "35.360833,138.7275,3776", "--from", from, "--to", to};
    if (moon) arguments.push_back("--moon");
    for (const char* slot : {"MEM", "/*MEM", "/WGS84", "/B35.2440", "/L138.5200", "/A990", "/P60", "/DYAMANAKA"})
        arguments.emplace_back(slot);
    arguments.push_back("/R" + (kRealDem / "gsi50").string() + "/");
    return arguments;
}

struct RealSkyline {
    HeightRaster raster;
    MarchedSkyline skyline;
    double targetAzimuth = 0;
};

const RealSkyline& Skyline() {
    static const RealSkyline real = [] {
        RealSkyline r;
        r.raster = HeightRaster::Read((kRealDem / "fuji_dem.tif").string());
        r.targetAzimuth = SightOf(kEye, kSummit).azimuth;
        r.skyline = MarchSkyline(kEye, r.targetAzimuth, Radians(1.15), Radians(0.004), 30000, 15,
                                 [&r](double lat, double lon) { return r.raster.At(lat, lon); });
        return r;
    }();
    return real;
}

// The independent crossings near the target of each day from first to last (local dates), found
// where the body passes the target's azimuth near the skyline.
std::vector<Crossing> IndependentCrossings(bool moon, double first, double last) {
    const RealSkyline& real = Skyline();
    const double ellipsoidHeight = kEye.height + kGeoidHeight;
    const auto azimuthFromTarget = [&](double t) {
        return std::remainder(
            PlaceOfBody(moon, t, kEye.latitude, kEye.longitude, ellipsoidHeight).azimuth - real.targetAzimuth, 2 * kPi);
    };
    std::vector<Crossing> found;
    const double step = 1.0 / 48;
    double previous = azimuthFromTarget(first);
    const auto steps = static_cast<int>((last - first) / step);
    for (int k = 1; k <= steps; ++k) {
        const double t = first + k * step;
        const double now = azimuthFromTarget(t);
        if ((previous < 0) != (now < 0) && std::abs(now - previous) < kPi) {
            double lo = t - step, hi = t;
            const bool below = previous < 0;
            for (int i = 0; i < 24; ++i) {
                const double mid = (lo + hi) / 2;
                ((azimuthFromTarget(mid) < 0) == below ? lo : hi) = mid;
            }
            const BodyPlace there = PlaceOfBody(moon, lo, kEye.latitude, kEye.longitude, ellipsoidHeight);
            const double apparent = there.altitude + SkyRefraction(there.altitude, kEye.height);
            if (std::abs(apparent - real.skyline.At(real.targetAzimuth)) < Radians(3)) {
                for (const Crossing& c :
                     FindCrossings(moon, kEye, real.skyline, real.targetAzimuth, lo - 0.5 / 24, lo + 0.5 / 24))
                    if (std::abs(c.offset) <= Radians(1)) found.push_back(c);
            }
        }
        previous = now;
    }
    return found;
}

constexpr double kArcminute = independent::kPi / 180 / 60;

TEST(AlignmentOnRealTerrain, DiamondFujiFromLakeYamanakaAsAnIndependentReductionHasIt) {
    if (!std::filesystem::exists(kRealDem / "gsi50") || !std::filesystem::exists(kRealDem / "fuji_dem.tif"))
        GTEST_SKIP() << "no real elevation data beside the project";
    ASSERT_GT(Skyline().raster.width, 0) << "the GeoTIFF is read";
    fixtures::TempFolder work;
    const std::string log = work.Path() + "/planner.log";
    ASSERT_EQ(fixtures::RunProgramInFolder(work.Path(), KESTAL_ENGINE_EXE,
                                           PlannerArguments("2026-01-01", "2026-12-31", false), log),
              0)
        << ReadFile(log);
    const auto rows = CsvRows(ReadFile(work.Path() + "/YAMANAKA.csv"));
    CivilDate first, last;
    ASSERT_TRUE(ParseCivilDate("2026-01-01", first));
    ASSERT_TRUE(ParseCivilDate("2027-01-01", last));
    const std::vector<Crossing> expected = IndependentCrossings(false, LocalMidnight(first), LocalMidnight(last));

    // Every crossing within a degree, in both, at the same minute; the disc on the summit in both
    // wherever its edge is not within 2' of it.
    int onSummit = 0;
    for (const Crossing& c : expected) {
        const LocalMoment when = LocalMomentOf(c.dayNumber);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<std::string>& r) {
            return std::abs(DayNumberOfRow(r) - c.dayNumber) * 86400 < 60;
        });
        if (std::abs(c.offset) > 58 * kArcminute && row == rows.end()) continue; // at the window's edge
        ASSERT_NE(row, rows.end()) << "no crossing near " << FormatCivilDate(when.date) << " " << when.hour << ":"
                                   << when.minute << ":" << when.second << ", offset " << c.offset / kArcminute;
        EXPECT_EQ((*row)[3], c.rise ? "rise" : "set");
        EXPECT_NEAR(std::stod((*row)[6]), c.offset / kArcminute, 1.5) << (*row)[0];
        const double margin = std::abs(c.offset) - c.radius;
        if (std::abs(margin) > 2 * kArcminute) {
            EXPECT_EQ((*row)[9] == "1", margin < 0) << (*row)[0];
        }
        if (margin < 0) ++onSummit;
    }
    for (const std::vector<std::string>& row : rows) {
        const double t = DayNumberOfRow(row);
        const bool matched = std::any_of(expected.begin(), expected.end(),
                                         [&](const Crossing& c) { return std::abs(c.dayNumber - t) * 86400 < 60; });
        EXPECT_TRUE(matched || std::abs(std::stod(row[6])) > 58) << row[0] << " " << row[1] << " is not independent";
    }
    // Mt Fuji's Diamond seasons at the lake: the setting sun in February and in October.
    EXPECT_EQ(onSummit, 2);
    for (const std::vector<std::string>& row : rows) EXPECT_EQ(row[3], "set");
}

TEST(AlignmentOnRealTerrain, PearlFujiNearFullMoonAsAnIndependentReductionHasIt) {
    if (!std::filesystem::exists(kRealDem / "gsi50") || !std::filesystem::exists(kRealDem / "fuji_dem.tif"))
        GTEST_SKIP() << "no real elevation data beside the project";
    fixtures::TempFolder work;
    const std::string log = work.Path() + "/planner.log";
    ASSERT_EQ(fixtures::RunProgramInFolder(work.Path(), KESTAL_ENGINE_EXE,
                                           PlannerArguments("2028-07-09", "2028-07-11", true), log),
              0)
        << ReadFile(log);
    const auto rows = CsvRows(ReadFile(work.Path() + "/YAMANAKA.csv"));
    const auto pearl =
        std::find_if(rows.begin(), rows.end(), [](const std::vector<std::string>& r) { return r[9] == "1"; });
    ASSERT_NE(pearl, rows.end()) << ReadFile(work.Path() + "/YAMANAKA.csv");
    EXPECT_EQ((*pearl)[0], "2028-07-10");
    EXPECT_GT(std::stod((*pearl)[8]), 0.85) << "the moon is near full";

    const double t = DayNumberOfRow(*pearl);
    const std::vector<Crossing> expected = IndependentCrossings(true, t - 0.5, t + 0.5);
    const auto same = std::find_if(expected.begin(), expected.end(),
                                   [&](const Crossing& c) { return std::abs(c.dayNumber - t) * 86400 < 60; });
    ASSERT_NE(same, expected.end()) << (*pearl)[0] << " " << (*pearl)[1];
    EXPECT_FALSE(same->rise);
    EXPECT_NEAR(std::stod((*pearl)[6]), same->offset / kArcminute, 1.5);
    EXPECT_NEAR(std::stod((*pearl)[7]), same->radius / kArcminute, 0.1);
    EXPECT_LT(std::abs(same->offset), same->radius);
    EXPECT_NEAR(std::stod((*pearl)[8]), ln_get_lunar_disk(JulianDayOf(t)), 0.01);
}

} // namespace
} // namespace kestal
