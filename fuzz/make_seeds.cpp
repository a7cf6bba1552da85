// kestal-fuzz-seeds FOLDER: writes the first inputs of every fuzz target, one folder per target,
// from the fixture writers the tests use (small, valid files of each format).

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/usgs_dcw.h"
#include "platform/cp932.h"
#include "terrain/row_assembly.h"
#include "tests/fixtures/format_writers.h"

namespace {

namespace fs = std::filesystem;
using namespace kestal;

double Hills(double latitude, double longitude) {
    return 800 + 700 * std::sin(latitude * 50) * std::cos(longitude * 40);
}
// With no data in the northern half, so that compact files leave rows out.
double HalfHills(double latitude, double longitude) {
    return std::fmod(latitude * 1.5, 1.0) > 0.5 ? std::nan("") : Hills(latitude, longitude);
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Split(const std::string& first, const std::string& second) {
    std::string bytes;
    bytes += static_cast<char>(first.size() & 0xFF);
    bytes += static_cast<char>((first.size() >> 8) & 0xFF);
    return bytes + first + second;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestal-fuzz-seeds FOLDER\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path scratch = out / "scratch";
    fs::create_directories(scratch);
    const std::string s = scratch.string();

    const std::vector<std::string> optionSeeds = {
        "AUTO",
        "AUTO\n/X64\n/Y16\n/B35.4017\n/L138.4336\n/C2\n/O45\n/Z60",
        "SPRING\n/V1\n/P150\n/T-1.5\n/A3192",
        "MEM\n/*MEM\n/X32\n/Y8\n/V6",
        "DCW\n/*USGS\n/RJN_DEM.BIL",
        "TUNNEL\n/+0912251530\n/X40\n/Y10",
        "/X-5\n/Y0",
        "sub/view\n/Dout\n/%2.0\n/!15\n/@100\n/$2000\n/K0.2\n/Q-1",
        "LANDSAT\n/BESSEL\n/NOW\n/#8824.5\n/F50\n/G4",
        // Views over the option target's small terrain, one per grid, and the faults found there.
        "VIEW\n/*GSI\n/B35.3000\n/L138.3000\n/C20\n/X64\n/Y32\n/P30",
        "VIEW\n/*MEM\n/B35.1000\n/L138.1000\n/C20\n/X64\n/Y32",
        "LANDSAT\n/*MEM\n/B35.1000\n/L138.1000\n/C2\n/X64\n/Y32",
        "VIEW\n/*SEM\n/B35.0700\n/L138.1000\n/C20",
        "DCW\n/*USGS\n/RJN_DEM.BIL\n/B35.1000\n/L138.4100\n/C20\n/X64\n/Y32\n/P30",
        "VIEW\n/*GSI\n/B35.3000\n/L138.3000\n/%99999999999999999999999\n/X64\n/Y32",
        "VIEW\n/*GSI\n/B35.3000\n/L138.3000\n/C0\n/A-1\n/K1.5\n/P5000",
    };
    for (std::size_t i = 0; i < optionSeeds.size(); ++i)
        Put(out / "engine_options", "seed" + std::to_string(i), optionSeeds[i]);

    // 250 m and 1 km files, in the order fuzz_gsi_mesh names them.
    const std::string meshFiles[] = {
        ReadWhole(fixtures::WriteSemFile(s, 53, 39, fixtures::MeshForm::Full, Hills)),
        ReadWhole(fixtures::WriteSemFile(s, 52, 39, fixtures::MeshForm::Compact, HalfHills)),
        ReadWhole(fixtures::WriteTemFile(s, 53, 39, fixtures::MeshForm::Full, false, Hills)),
        ReadWhole(fixtures::WriteTemFile(s, 52, 39, fixtures::MeshForm::Compact, false, HalfHills)),
        ReadWhole(fixtures::WriteTemFile(s, 53, 39, fixtures::MeshForm::Full, true, Hills)),
    };
    for (int i = 0; i < 5; ++i)
        Put(out / "gsi_mesh", "seed" + std::to_string(i), std::string{char(i), char(100), char(0)} + meshFiles[i]);

    const std::string mem = ReadWhole(fixtures::WriteMemFile(s, 53, 39, 4, 5, HalfHills));
    const std::string bmp = ReadWhole(fixtures::WriteLandsatBmp(s, 53, 39, 4, 5, [](double, double) {
        return fixtures::Bgr{10, 120, 200};
    }));
    // The split length has 16 bits: the 50 m seed keeps the file's first rows only.
    Put(out / "mem_mesh", "seed0", Split(mem.substr(0, 65535), std::string(1, char(7)) + bmp));
    Put(out / "mem_mesh", "seed1", Split(mem.substr(0, 20000), std::string(1, char(150)) + bmp.substr(0, 3000)));

    const fixtures::KashmirFiles kashmir =
        fixtures::WriteKashmirFiles(s, "SEM.MSH", {"533900", "533945", "533877"}, Hills);
    Put(out / "kashmir", "seed0", Split(ReadWhole(kashmir.index), ReadWhole(kashmir.data)));

    // USGS files of two table rows, their northern rows only.
    for (const int row : {4, 6}) {
        const std::string dcw = ReadWhole(fixtures::WriteDcwFile(s + "/dem.bil", row, Hills));
        const std::size_t rowBytes = 2 * static_cast<std::size_t>(kDcwFiles[static_cast<std::size_t>(row)].columns);
        Put(out / "usgs", "seed" + std::to_string(row), std::string(1, char(row)) + dcw.substr(0, 3 * rowBytes + 17));
    }
    // Settings files: a whole one, one that ends after line 15, and one that orders a drawing.
    // clang-format off
    const std::vector<std::string> settings = {
        "FUJI", "150", "35.2138", "138.4339", "2", "-1.5", "60", "1.0", "2.0", "10", "640", "160", "AUTO",
        "3.フルカラー", "ON", "600", "800", "北緯", "東経", "地上", "10", "20", "YAMA.YMD", "SEM.MSH", "JN_DEM.BIL",
        "3", "OFF", "OFF", "OFF", "OFF", "0", "2900", "0.133", "ON", "/%1.25", "OFF", "OFF", " 5月", "31", "12",
        "30", "OFF", "C:\\GSI50\\533945.MEM", "data/5339.SEM"};
    auto settingsText = [&settings](std::size_t lines, const std::string& line42) {
        std::string text;
        for (std::size_t i = 0; i < lines; ++i) text += Utf8ToCp932(i == 41 ? line42 : settings[i]) + "\r\n";
        return text;
    };
    // clang-format on
    Put(out / "settings_file", "seed0", settingsText(44, "OFF"));
    Put(out / "settings_file", "seed1", settingsText(15, "OFF"));
    Put(out / "settings_file", "seed2", settingsText(42, "ON"));

    // Peak lists: two files of the format, the second continuing a peak the first leaves open.
    const std::string peaksA = Utf8ToCp932("; 山の一覧\r\n富士山 35.2138 138.4339 3776 静岡県\r\n"
                                           "北岳　35.4028 138.1410 3193\r\n-1 ignored\r\nMEMOS here\r\n"
                                           "南の山 -12.3045 -45.0100 1200\r\n間ノ岳 35.3846\r\n");
    const std::string peaksB = Utf8ToCp932("138.1412 3190\r\nabcdefghijklmnopq 36.0000 139.0000 100\r\n");
    Put(out / "peak_file", "seed0", Split(peaksA, peaksB));

    fs::remove_all(scratch);
    return 0;
}
