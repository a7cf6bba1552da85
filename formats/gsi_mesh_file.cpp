#include "formats/gsi_mesh_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/engine_state.h"
#include "formats/data_path.h"
#include "platform/files.h"

namespace kestal {

namespace {

// The five characters of a height field: tenths of metres, or "-9999" for no data.
void PutHeightField(std::string& out, double height) {
    if (std::isnan(height)) {
        out += "-9999";
        return;
    }
    const long tenths = std::clamp(std::lround(height * 10.0), 0L, 99999L);
    char text[8];
    std::snprintf(text, sizeof text, "%05ld", tenths);
    out += text;
}

// Writes the file whole or not at all, through a temporary file renamed when complete, so that an
// interrupted or failed write leaves an earlier file of the name as it was. What is not a regular
// file (a link, a FIFO, a folder) is not replaced.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    return !IsNonRegularEntry(path) && WriteFileWhole(path, bytes, false) == 0;
}

// rows[k] holds the values of mesh row k from the north (NaN: no data).
bool WriteMeshFile(const std::string& path, const std::vector<std::vector<double>>& rows, int recordBytes,
                   bool compact) {
    const int rowCount = static_cast<int>(rows.size());
    std::string header(kMeshHeaderBytes, ' ');
    header.replace(0, 8, "KESTAL  ");
    std::string body;
    for (int k = 0; k < rowCount; ++k) {
        const bool hasData = std::any_of(rows[k].begin(), rows[k].end(), [](double h) { return !std::isnan(h); });
        const bool stored = !compact || hasData;
        header[static_cast<std::size_t>(kRowMapOffset + k)] = stored ? '1' : '0';
        if (!stored) continue;
        std::string record;
        for (double h : rows[k]) PutHeightField(record, h);
        record.resize(static_cast<std::size_t>(recordBytes), ' ');
        record[record.size() - 2] = '\r';
        record[record.size() - 1] = '\n';
        body += record;
    }
    return WriteWholeFile(path, header + body);
}

std::string SecondLevelName(int a, int c, int R, int C, const char* extension) {
    return MeshCode(a, c) + std::to_string(R) + std::to_string(C) + extension;
}

} // namespace

std::string TwoDigits(int code) {
    if (code >= 0 && code <= 99) return {static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10)};
    char text[8];
    std::snprintf(text, sizeof text, "%02d", code);
    return text;
}

std::string MeshCode(int a, int c) { return TwoDigits(a) + TwoDigits(c); }

std::string MeshFileName(int a, int c, const std::string& extension) { return MeshCode(a, c) + extension; }

namespace {

// The height of the five field bytes.
float HeightOfField(const std::uint8_t* bytes) {
    if (bytes[0] == '-') return kNoData;
    // The tenths digit's share, d / 10.0, taken from a table for the digits (the same values).
    static constexpr std::array<double, 10> kTenths = {0 / 10.0, 1 / 10.0, 2 / 10.0, 3 / 10.0, 4 / 10.0,
                                                       5 / 10.0, 6 / 10.0, 7 / 10.0, 8 / 10.0, 9 / 10.0};
    const int last = bytes[4] - 48;
    const double tenths = last >= 0 && last <= 9 ? kTenths[static_cast<std::size_t>(last)] : last / 10.0;
    // The whole metres, d1 * 1000.0 + d2 * 100.0 + d3 * 10.0 + d4, are whole numbers far below 2^53
    // at every step: summed in integers they are the same, and the one rounding is at the tenths.
    const int whole = (bytes[0] - 48) * 1000 + (bytes[1] - 48) * 100 + (bytes[2] - 48) * 10 + (bytes[3] - 48);
    return static_cast<float>(static_cast<double>(whole) + tenths);
}

// How many whole fields from the file's position on lie in the buffer and in the file (at most count).
int FieldsInBuffer(const BlockFile& file, int count) {
    if (file.beyondEnd || file.file == nullptr) return 0;
    const long long at = static_cast<long long>(file.block) * kBlockSize + file.position;
    const long long inBuffer = (kBlockSize - file.position) / 5;
    const long long inFile = (file.byteSize - at) / 5;
    return static_cast<int>(std::max(0LL, std::min({static_cast<long long>(count), inBuffer, inFile})));
}

} // namespace

float ReadHeightField(BlockFile& file) {
    if (FieldsInBuffer(file, 1) == 1) {
        // The five bytes lie in the buffer and in the file: what five GetByte calls give.
        const float height = HeightOfField(file.buffer.data() + file.position);
        file.position += 5;
        return height;
    }
    std::uint8_t bytes[5];
    for (std::uint8_t& b : bytes) b = GetByte(file);
    return HeightOfField(bytes);
}

void ReadHeightFields(BlockFile& file, int count, float* heights) {
    while (count > 0) {
        const int whole = FieldsInBuffer(file, count);
        const std::uint8_t* field = file.buffer.data() + file.position;
        for (int n = 0; n < whole; ++n, field += 5) *heights++ = HeightOfField(field);
        file.position += 5 * whole;
        count -= whole;
        // A field across the end of the buffer, or one at or past the end of the file.
        if (count > 0) {
            *heights++ = ReadHeightField(file);
            --count;
        }
    }
}

void ReadRowMap(BlockFile& file, int rows, std::int16_t* records) {
    if (!SeekRecord(file, kRowMapOffset, rows)) {
        for (int k = 0; k < rows; ++k) records[k] = -1;
        return;
    }
    std::int16_t next = 0;
    for (int k = 0; k < rows; ++k) records[k] = (GetByte(file) == '0') ? std::int16_t{-1} : next++;
}

double Grid250Latitude(int a, int t) { return a / 1.5 + (319.5 - t) / 480.0; }
double Grid250Longitude(int c, int j) { return 100.0 + c + (j + 0.5) / 320.0; }
double Grid50Latitude(int a, int R, int u) { return a / 1.5 + (200.0 * R + u + 0.5) / 2400.0; }
double Grid50Longitude(int c, int C, int j) { return 100.0 + c + (200.0 * C + j + 0.5) / 1600.0; }
double Grid1kmLatitude(int a, int k) { return a / 1.5 + (318.0 - 4.0 * k) / 480.0; }
double Grid1kmLongitude(int c, int i) { return 100.0 + c + (4.0 * i + 2.0) / 320.0; }

std::string WriteSemFile(const std::string& folder, int a, int c, MeshForm form, const HeightFunction& height) {
    std::vector<std::vector<double>> rows(kSemRows, std::vector<double>(kSemRows));
    for (int t = 0; t < kSemRows; ++t)
        for (int j = 0; j < kSemRows; ++j) rows[t][j] = height(Grid250Latitude(a, t), Grid250Longitude(c, j));
    const std::string path = WrittenFilePath(folder, MeshFileName(a, c, ".SEM"));
    return WriteMeshFile(path, rows, kSemRecordBytes, form == MeshForm::Compact) ? path : std::string();
}

std::string WriteTemFile(const std::string& folder, int a, int c, MeshForm form, bool average,
                         const HeightFunction& height) {
    std::vector<std::vector<double>> rows(kTemRows, std::vector<double>(kTemRows));
    for (int k = 0; k < kTemRows; ++k)
        for (int i = 0; i < kTemRows; ++i) rows[k][i] = height(Grid1kmLatitude(a, k), Grid1kmLongitude(c, i));
    const std::string path = WrittenFilePath(folder, MeshFileName(a, c, average ? "AV.TEM" : ".TEM"));
    return WriteMeshFile(path, rows, kTemRecordBytes, form == MeshForm::Compact) ? path : std::string();
}

std::string WriteMemFile(const std::string& folder, int a, int c, int R, int C, const HeightFunction& height) {
    // Records run from the north: record row k is u = 199 - k.
    std::vector<std::vector<double>> rows(kMemRows, std::vector<double>(kMemRows));
    for (int k = 0; k < kMemRows; ++k)
        for (int j = 0; j < kMemRows; ++j)
            rows[k][j] = height(Grid50Latitude(a, R, kMemRows - 1 - k), Grid50Longitude(c, C, j));
    const std::string path = WrittenFilePath(folder, SecondLevelName(a, c, R, C, ".MEM"));
    return WriteMeshFile(path, rows, kMemRecordBytes, true) ? path : std::string();
}

std::string WriteLandsatBmp(const std::string& folder, int a, int c, int R, int C, const ColourFunction& colour) {
    constexpr int side = kMemRows;
    std::string file(static_cast<std::size_t>(kLandsatPixelOffset + kLandsatRowBytes * side), '\0');
    auto put32 = [&file](std::size_t at, std::uint32_t v) {
        for (int b = 0; b < 4; ++b) file[at + static_cast<std::size_t>(b)] = static_cast<char>((v >> (8 * b)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, kLandsatPixelOffset);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    file[26] = 1;
    file[28] = 24;
    put32(34, kLandsatRowBytes * side);
    for (int u = 0; u < side; ++u)
        for (int j = 0; j < side; ++j) {
            const Bgr p = colour(Grid50Latitude(a, R, u), Grid50Longitude(c, C, j));
            const std::size_t at = static_cast<std::size_t>(kLandsatPixelOffset + kLandsatRowBytes * u + 3 * j);
            file[at] = static_cast<char>(p.blue);
            file[at + 1] = static_cast<char>(p.green);
            file[at + 2] = static_cast<char>(p.red);
        }
    const std::string path = WrittenFilePath(folder, SecondLevelName(a, c, R, C, ".BMP"));
    return WriteWholeFile(path, file) ? path : std::string();
}

} // namespace kestal
