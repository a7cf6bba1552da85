// The format writers the tools use make, byte for byte, the files of the tests' own fixture
// writers (which are written independently from the byte layout of each format), names included.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formats/gsi_mesh_file.h"
#include "formats/kashmir_mesh.h"
#include "formats/usgs_dcw.h"
#include "tests/fixtures/format_writers.h"
#include "tests/fixtures/temp_folder.h"

using namespace kestal;

namespace {

// Reads in binary mode so that no byte is changed. A file that cannot be opened gives an empty
// string, which the test below must rule out.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Heights that reach every case of the fields: no data in a band and a corner, below sea level,
// fractions of metres, above what a field holds.
double Relief(double latitude, double longitude) {
    // Both run from 0 to 40 within each degree, so the same relief repeats in every mesh. The
    // floor keeps this true for the negative longitudes of the USGS window: -72.75 lies 0.25 above
    // -73 and gives x = 10.
    const double x = (longitude - std::floor(longitude)) * 40, y = (latitude - std::floor(latitude)) * 40;
    if (y > 20 && y < 22) return NAN;
    if (x < 3 && y < 3) return NAN;
    // The wave swings by up to 5000 m around about 800 m, which reaches below sea level. The 8000
    // m added in the eastern eighth of a degree lifts some heights above 9999.9 m.
    return 5000 * std::sin(x) * std::cos(0.7 * y) + 800 + 1.37 * x + (x > 35 ? 8000 : 0);
}

fixtures::Bgr FixtureColour(double latitude, double longitude) {
    // The remainder stays below 256, so it fits the byte and 255 - v cannot wrap. With v = 100 the
    // colour is 100, 155, 50, so channels written in the wrong order would show in the bytes.
    const auto v = static_cast<std::uint8_t>(std::fmod(std::fabs(latitude * 977 + longitude * 331), 256));
    return {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 2)};
}
Bgr Colour(double latitude, double longitude) {
    // The two writers have separate colour types. Deriving one colour from the other gives both
    // the same values, so a difference in the files comes from the writing.
    const fixtures::Bgr c = FixtureColour(latitude, longitude);
    return {c.blue, c.green, c.red};
}

struct WriterCase {
    const char* what;
    // Both take the folder to write into and return the path of the file to compare. The Kashmir
    // writers make a data file and an index, so each of these has its own case.
    std::function<std::string(const std::string&folder)> production, fixture;
};

TEST(FormatWriters, WriteTheBytesOfTheIndependentFixtures) {
    // clang-format off
    const WriterCase cases[] = {
        {"250 m full", [](const std::string& f) { return WriteSemFile(f, 53, 38, MeshForm::Full, Relief); },
         [](const std::string& f) { return fixtures::WriteSemFile(f, 53, 38, fixtures::MeshForm::Full, Relief); }},
        {"250 m compact", [](const std::string& f) { return WriteSemFile(f, 54, 39, MeshForm::Compact, Relief); },
         [](const std::string& f) {
             return fixtures::WriteSemFile(f, 54, 39, fixtures::MeshForm::Compact, Relief);
         }},
        {"1 km", [](const std::string& f) { return WriteTemFile(f, 53, 38, MeshForm::Compact, false, Relief); },
         [](const std::string& f) {
             return fixtures::WriteTemFile(f, 53, 38, fixtures::MeshForm::Compact, false, Relief);
         }},
        {"1 km average", [](const std::string& f) { return WriteTemFile(f, 53, 38, MeshForm::Full, true, Relief); },
         [](const std::string& f) {
             return fixtures::WriteTemFile(f, 53, 38, fixtures::MeshForm::Full, true, Relief);
         }},
        {"50 m", [](const std::string& f) { return WriteMemFile(f, 53, 38, 4, 5, Relief); },
         [](const std::string& f) { return fixtures::WriteMemFile(f, 53, 38, 4, 5, Relief); }},
        {"LANDSAT", [](const std::string& f) { return WriteLandsatBmp(f, 53, 38, 4, 5, Colour); },
         [](const std::string& f) { return fixtures::WriteLandsatBmp(f, 53, 38, 4, 5, FixtureColour); }},
        {"Kashmir data",
         [](const std::string& f) { return WriteKashmirFiles(f, "SEM.MSH", {"533845", "533900"}, Relief).data; },
         [](const std::string& f) {
             return fixtures::WriteKashmirFiles(f, "SEM.MSH", {"533845", "533900"}, Relief).data;
         }},
        {"Kashmir index",
         [](const std::string& f) { return WriteKashmirFiles(f, "MY.MSH", {"533845", "533900"}, Relief).index; },
         [](const std::string& f) {
             return fixtures::WriteKashmirFiles(f, "MY.MSH", {"533845", "533900"}, Relief).index;
         }},
        {"USGS window",
         [](const std::string& f) { return WriteDcwFile(f + "/HAITI.BIL", 4, Relief, {18, 19.5, -73, -70}); },
         [](const std::string& f) {
             return fixtures::WriteDcwFile(f + "/HAITI.BIL", 4, Relief, fixtures::DcwWindow{18, 19.5, -73, -70});
         }},
    };
    // clang-format on
    for (const WriterCase& c : cases) {
        // Two folders, because both writers use the same file name; in one folder the second would
        // replace the first and the file would be compared with itself.
        fixtures::TempFolder production, fixture;
        const std::string written = c.production(production.Path());
        const std::string expected = c.fixture(fixture.Path());
        EXPECT_EQ(std::filesystem::path(written).filename(), std::filesystem::path(expected).filename()) << c.what;
        const std::string bytes = Bytes(written);
        // Two unreadable files would both come back empty and compare equal.
        ASSERT_FALSE(bytes.empty()) << c.what;
        // Compared inside EXPECT_TRUE, so a mismatch prints the case's name and not two whole
        // binary files.
        EXPECT_TRUE(bytes == Bytes(expected)) << c.what;
    }
}

// The names and node positions the readers and the writers share.
TEST(FormatWriters, NameAndPlaceTheNodesAsTheReadersDo) {
    // A mesh number of one digit is padded with a zero, so 5 and 38 give 0538.
    EXPECT_EQ(MeshFileName(5, 38, "AV.TEM"), "0538AV.TEM");
    EXPECT_EQ(KashmirNamesOf("").data, "SEM.MSH");
    EXPECT_EQ(KashmirNamesOf("").index, "SEM.IDX");
    EXPECT_EQ(KashmirNamesOf("JAPAN.MSH").index, "JAPAN.IDX");
    // Either file of the pair may be named, and the other name follows from it; an empty name
    // falls back to the SEM pair.
    EXPECT_EQ(KashmirNamesOf("JAPAN.IDX").data, "JAPAN.MSH");
    // The steps differ by grid: k runs from 0 to 79, 4k + 1 reaches 317 and 2k reaches 158, which
    // spreads the samples over each index range.
    for (int k = 0; k < 80; ++k) {
        EXPECT_DOUBLE_EQ(Grid1kmLatitude(53, k), fixtures::Grid1kmLatitude(53, k));
        EXPECT_DOUBLE_EQ(Grid250Latitude(53, 4 * k + 1), fixtures::Grid250Latitude(53, 4 * k + 1));
        EXPECT_DOUBLE_EQ(Grid50Longitude(38, 3, 2 * k), fixtures::Grid50Longitude(38, 3, 2 * k));
    }
}

} // namespace
