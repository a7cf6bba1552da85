// kestal-convert-dem over GSI's DEM files: a DEM10B file of one secondary mesh made from the Mt
// Fuji GeoTIFF that ships with Kestal, on its own and in its ZIP archive, against the GeoTIFF's
// own conversion.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include "tests/fixtures/child_process.h"
#include "tests/fixtures/temp_folder.h"
#include "tools/tests/gsi_dem_fixture.h"
#include "tools/tests/tool_test_support.h"

namespace kestal::tools {
namespace {

namespace fs = std::filesystem;

const std::string kShippedFuji = (fs::path(KESTAL_SOURCE_DIR) / "data" / "realdem" / "fuji_dem.tif.gz").string();

// Secondary mesh 5338-05 (35°20′ to 35°25′ N, 138°37′30″ to 138°45′ E), which holds Mt Fuji's
// summit; DEM10B cells of 0.4″, 1125 by 750.
constexpr double kSouth = 35 + 20 / 60.0, kNorth = 35 + 25 / 60.0, kWest = 138.625, kEast = 138.75;
constexpr int kColumns = 1125, kRows = 750;

// The DEM10B file of that mesh: the GeoTIFF sampled bilinearly between its pixel centres at each
// cell's centre, to the centimetre, as the survey would give it.
std::string FujiDem10b() {
    GDALAllRegister();
    GDALDatasetUniquePtr tif(GDALDataset::Open(("/vsigzip/" + kShippedFuji).c_str(), GDAL_OF_RASTER));
    if (!tif) return {};
    double geo[6];
    tif->GetGeoTransform(geo);
    const int width = tif->GetRasterXSize(), height = tif->GetRasterYSize();
    std::vector<float> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (tif->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, width, height, pixels.data(), width, height, GDT_Float32, 0,
                                        0) != CE_None)
        return {};
    testing::DemFixture f;
    f.mesh = "533805";
    f.kind = "10mメッシュ（標高）";
    f.south = kSouth, f.west = kWest, f.north = kNorth, f.east = kEast;
    f.columns = kColumns, f.rows = kRows;
    f.tuples.reserve(static_cast<std::size_t>(kColumns) * kRows);
    const double dx = (kEast - kWest) / kColumns, dy = (kNorth - kSouth) / kRows;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const double x = (kWest + (column + 0.5) * dx - geo[0]) / geo[1] - 0.5;
            const double y = (kNorth - (row + 0.5) * dy - geo[3]) / geo[5] - 0.5;
            const int i = static_cast<int>(x), j = static_cast<int>(y);
            const double fx = x - i, fy = y - j;
            auto at = [&](int a, int b) {
                return pixels[static_cast<std::size_t>(b) * width + static_cast<std::size_t>(a)];
            };
            const double h = (1 - fy) * ((1 - fx) * at(i, j) + fx * at(i + 1, j)) +
                             fy * ((1 - fx) * at(i, j + 1) + fx * at(i + 1, j + 1));
            char tuple[48];
            std::snprintf(tuple, sizeof tuple, "地表面,%.2f", h);
            f.tuples.emplace_back(tuple);
        }
    return testing::DemXml(f);
}

int RunIn(const std::string& folder, const std::string& program, const std::vector<std::string>& arguments,
          std::string& output) {
    const std::string file = folder + "/output.txt";
    const int status = fixtures::RunProgramInFolder(folder, program, arguments, file);
    output = testing::ReadBytes(file);
    return status;
}

std::vector<std::string> MemFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".MEM") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(GsiDemCommand, ADem10bMeshAndItsArchiveConvertAsTheGeoTiffDoes) {
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string xmlName = "FG-GML-5338-05-DEM10B-20161001.xml";
    const std::string xml = testing::WriteText(folder.Path() + "/" + xmlName, FujiDem10b());
    ASSERT_GT(fs::file_size(xml), 10000000u) << "a whole secondary mesh";
    const std::string zip =
        testing::WriteZip(folder.Path() + "/FG-GML-5338-05-DEM10B.zip", {{xmlName, testing::ReadBytes(xml)}});
    ASSERT_FALSE(zip.empty());

    std::string output;
    ASSERT_EQ(RunIn(folder.Path(), KESTAL_CONVERT_EXE, {"--mem", "-o", "from-xml", xml}, output), 0) << output;
    ASSERT_EQ(RunIn(folder.Path(), KESTAL_CONVERT_EXE, {"--mem", "-o", "from-zip", zip}, output), 0) << output;
    char region[96];
    std::snprintf(region, sizeof region, "%.9f,%.9f,%.9f,%.9f", kSouth, kWest, kNorth, kEast);
    ASSERT_EQ(
        RunIn(folder.Path(), KESTAL_CONVERT_EXE, {"--mem", "--region", region, "-o", "from-tif", kShippedFuji}, output),
        0)
        << output;

    const std::string fromXml = folder.Path() + "/from-xml", fromZip = folder.Path() + "/from-zip";
    const std::string fromTif = folder.Path() + "/from-tif";
    const std::vector<std::string> names = MemFiles(fromXml);
    ASSERT_EQ(names, MemFiles(fromZip));
    ASSERT_EQ(names, MemFiles(fromTif)) << "the same 50 m meshes: the mesh on the Tokyo-datum grid and its neighbours";
    for (const std::string& name : names)
        EXPECT_TRUE(testing::ReadBytes(std::string(fromXml).append("/").append(name)) ==
                    testing::ReadBytes(std::string(fromZip).append("/").append(name)))
            << name << ": the archive gives the file's own conversion";

    // Heights: the 10 m cells are the GeoTIFF sampled once, the 50 m nodes sample them again. The
    // two samplings agree to a few centimetres where the ground is smooth; where the slope bends
    // sharply between two of the GeoTIFF's 1″ pixels (the crater's rim, the ravines) a 10 m cell
    // across the bend is up to a metre or two off the GeoTIFF's own interpolation.
    testing::ReaderRig tif(fromTif), dem(fromXml);
    double largest = 0, sum = 0;
    int compared = 0, onlyOne = 0, aboveOneMetre = 0;
    for (const std::string& name : names) {
        const int a = std::stoi(name.substr(0, 2)), c = std::stoi(name.substr(2, 2));
        const int R = name[4] - '0', C = name[5] - '0';
        for (int u = 0; u < 200; ++u) {
            const int r = testing::FirstMemRow(a) + 200 * R + u;
            const std::vector<float> expected = tif.Mem(r, a, c), got = dem.Mem(r, a, c);
            for (int j = 200 * C; j < 200 * C + 200; ++j) {
                const float e = expected[static_cast<std::size_t>(j)], g = got[static_cast<std::size_t>(j)];
                if (testing::IsNoData(e) || testing::IsNoData(g)) {
                    if (testing::IsNoData(e) != testing::IsNoData(g)) ++onlyOne;
                    continue;
                }
                largest = std::max(largest, static_cast<double>(std::abs(e - g)));
                if (std::abs(e - g) > 1) ++aboveOneMetre;
                sum += std::abs(e - g);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 30000) << "most of the mesh's 50 m nodes";
    EXPECT_LT(largest, 3.0) << "metres";
    EXPECT_LT(aboveOneMetre, compared / 1000) << "nodes more than 1 m apart";
    EXPECT_LT(sum / compared, 0.1) << "metres on average";
    EXPECT_LT(onlyOne, compared / 50) << "nodes with data in one conversion only, at the mesh's edges";

    // A drawing over each: from the mesh's south-west, 8 km from Mt Fuji's summit, up its west face.
    const std::vector<std::string> view = {"MEM",  "/*MEM", "/Rx/", "/WGS84", "/B35.2100", "/L138.3900", "/C2",
                                           "/O80", "/Z60",  "/T12", "/P12",   "/X640",     "/Y200",      "/V3"};
    std::string pictures[2];
    const std::string sources[2] = {fromTif, fromXml};
    for (int k = 0; k < 2; ++k) {
        fs::remove(folder.Path() + "/x");
        fs::create_directory_symlink(sources[k], folder.Path() + "/x");
        ASSERT_EQ(RunIn(folder.Path(), KESTAL_ENGINE_EXE, view, output), 0) << output;
        pictures[k] = testing::ReadBytes(folder.Path() + "/MEM.BMP");
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    ASSERT_GT(pictures[0].size(), 54u);
    // The relief shading follows every centimetre, so many dots differ by a shade or two; a dot
    // further apart is a different place of the ground (or ground against sky) in it.
    std::size_t unlike = 0, land = 0;
    for (std::size_t at = 54; at + 2 < pictures[0].size(); at += 3) {
        int difference = 0;
        for (std::size_t k = 0; k < 3; ++k)
            difference = std::max(difference, std::abs(static_cast<unsigned char>(pictures[0][at + k]) -
                                                       static_cast<unsigned char>(pictures[1][at + k])));
        if (difference > 8) ++unlike;
        // The sky is blue over green and red; the terrain is not.
        if (static_cast<unsigned char>(pictures[0][at]) < static_cast<unsigned char>(pictures[0][at + 2])) ++land;
    }
    const std::size_t dots = (pictures[0].size() - 54) / 3;
    EXPECT_GT(land, dots / 4) << "the drawing shows the mountain";
    EXPECT_LT(unlike, dots / 500) << unlike << " of " << dots << " dots differ by more than 8 in a colour";
}

TEST(GsiDemCommand, FailsWithAClearMessage) {
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string other = testing::WriteZip(folder.Path() + "/other.zip", {{"readme.txt", "no DEM here"}});
    ASSERT_FALSE(other.empty());
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"a GeoTIFF beside DEM files", {"--mem", kShippedFuji, other}, 2, "more than one input"},
        {"an archive that is not there", {"--mem", "none.zip"}, 1, "none.zip: no such file"},
        {"an archive without DEM files", {"--mem", other}, 1, "holds no DEM file"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(RunIn(folder.Path(), KESTAL_CONVERT_EXE, c.arguments, output), c.status) << c.what << "\n" << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.what << "\n" << output;
    }
}

} // namespace
} // namespace kestal::tools
