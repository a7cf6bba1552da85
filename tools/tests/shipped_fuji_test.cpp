// The real terrain that ships with Kestal: the SRTM GeoTIFF of Mt Fuji, converted by the converter
// as "./build.sh sample" converts it, and the view of Mt Fuji from Fuji city with its peaks named.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <cpl_vsi.h>
#include <gtest/gtest.h>

#include "tests/fixtures/child_process.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal::tools {
namespace {

namespace fs = std::filesystem;

const fs::path kShipped = fs::path(KESTAL_SOURCE_DIR) / "data" / "realdem" / "fuji_dem.tif.gz";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The lines of a CSV file split at its commas (the peak table quotes no field of these names).
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields(1);
        for (char c : line) {
            if (c == ',') fields.emplace_back();
            else fields.back().push_back(c);
        }
        rows.push_back(fields);
    }
    return rows;
}

TEST(ShippedFuji, IsTheSrtmGeoTiffByteForByte) {
    const fs::path original = fs::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "realdem" / "fuji_dem.tif";
    if (!fs::exists(original)) GTEST_SKIP() << "no original GeoTIFF beside the project";
    VSILFILE* packed = VSIFOpenL(("/vsigzip/" + kShipped.string()).c_str(), "rb");
    ASSERT_NE(packed, nullptr);
    std::string bytes;
    char chunk[65536];
    for (std::size_t got; (got = VSIFReadL(chunk, 1, sizeof chunk, packed)) > 0;) bytes.append(chunk, got);
    VSIFCloseL(packed);
    EXPECT_TRUE(bytes == ReadAll(original)) << "data/realdem/fuji_dem.tif.gz unpacks to " << bytes.size() << " bytes";
}

TEST(ShippedFuji, ConvertsToMtFujiSeenFromFujiCityWithItsPeaksNamed) {
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string output = folder.Path() + "/output.txt";
    ASSERT_EQ(fixtures::RunProgramInFolder(folder.Path(), KESTAL_CONVERT_EXE,
                                           {"--sem", "--mem", "-o", "fuji", kShipped.string()}, output),
              0)
        << ReadAll(output);
    EXPECT_TRUE(fs::exists(folder.Path() + "/fuji/5338.SEM"));
    EXPECT_TRUE(fs::exists(folder.Path() + "/fuji/533805.MEM")) << "the 50 m mesh of the summit";

    // The view "./build.sh sample" draws, with Kestal's own peak list found beside the engine.
    const int status = fixtures::RunProgramInFolder(folder.Path(), KESTAL_ENGINE_EXE,
                                                    {"--peaks", "--labels", "MEM", "/*MEM", "/Rfuji/", "/WGS84",
                                                     "/B35.1000", "/L138.4100", "/C10", "/O14", "/Z80", "/T5", "/P60",
                                                     "/X1280", "/Y400", "/V3", "/DFUJI.png"},
                                                    output);
    ASSERT_EQ(status, 0) << ReadAll(output);
    EXPECT_NE(ReadAll(output).find("出典：国土地理院ウェブサイト（日本の主な山岳一覧）"), std::string::npos);
    EXPECT_GT(fs::file_size(folder.Path() + "/FUJI.png"), 10000u);
    const std::string table = ReadAll(folder.Path() + "/FUJI.csv");
    struct Seen {
        const char* name;
        double km;
    };
    const Seen named[] = {{"富士山<剣ヶ峯>", 22.2}, {"毛無山", 30.5}, {"愛鷹山<越前岳>", 12.9}};
    for (const Seen& peak : named) {
        bool seen = false;
        for (const auto& row : CsvRows(table))
            if (row.size() == 10 && row[0] == peak.name)
                seen = row[9] == "1" && std::abs(std::stod(row[4]) - peak.km) < 0.5;
        EXPECT_TRUE(seen) << peak.name << " is seen " << peak.km << " km away\n" << table;
    }
}

} // namespace
} // namespace kestal::tools
