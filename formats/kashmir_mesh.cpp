#include "formats/kashmir_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/height_columns.h"
#include "formats/data_path.h"
#include "formats/gsi_mesh_file.h"
#include "platform/files.h"

namespace kestal {

namespace {

constexpr std::size_t kIndexLineBytes = 63;

int DigitOf(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

// One index line: the six digits of a second-level mesh code (latitude code, longitude code, row
// and column digits).
void EnterIndexLine(KashmirIndex& index, const std::string& line, int lineNumber) {
    // A rejected line enters nothing but has still used up its number, so the lines after it stay
    // matched with their records.
    if (line.size() < 6) return;
    int digits[6];
    for (std::size_t i = 0; i < 6; ++i) {
        digits[i] = DigitOf(line[i]);
        if (digits[i] < 0) return;
    }
    const int latitudeCode = digits[0] * 10 + digits[1];
    const int longitudeCode = digits[2] * 10 + digits[3];
    const int row = digits[4], column = digits[5];
    if (longitudeCode < kLonCodeFirst || longitudeCode > kLonCodeLast) return;
    if (latitudeCode < kLatCodeFirst || latitudeCode > kLatCodeLast) return;
    // Only digits 0 to 7 exist in the 8 x 8 division; a column of 8 would land on column 0 of the
    // next row in the flat table.
    if (row > 7 || column > 7) return;
    auto& table = index[static_cast<std::size_t>(latitudeCode - kLatCodeFirst)];
    // Each longitude code has 64 entries: row 4, column 6 is entry 4 * 8 + 6 = 38 of its block. A
    // code listed twice keeps the later line.
    table[static_cast<std::size_t>(((longitudeCode - kLonCodeFirst) * 8 + row) * 8 + column)] =
        static_cast<std::uint16_t>(lineNumber);
}

// The index is read in blocks, and only as far as its 16-bit record numbers reach: a line beyond
// line 65535 could not be stored, so an index of gigabytes is not read to its end. Lines are read
// as short strings of at most 255 bytes: a usable line 65535 ends within the first 65535 lines of
// 255 bytes and their CR LF, and nothing after that byte is read (an index of gigabytes without a
// line end, a sparse file, is not read to its end either).
constexpr int kMaxIndexLines = 65535; // the largest record number an index entry holds
constexpr long long kMaxIndexBytes = static_cast<long long>(kMaxIndexLines) * (255 + 2);

void ReadIndexLines(KashmirIndex& index, std::FILE* file) {
    index.resize(kLatCodes);
    for (auto& table : index) table.resize(kKashmirIndexEntries, 0);
    std::string line;
    int lineNumber = 0;
    auto endLine = [&] {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        EnterIndexLine(index, line, lineNumber);
        line.clear();
    };
    bool pending = false;
    std::vector<char> block(1 << 16);
    long long read = 0;
    while (lineNumber < kMaxIndexLines && read < kMaxIndexBytes) {
        const auto wanted =
            static_cast<std::size_t>(std::min<long long>(kMaxIndexBytes - read, static_cast<long long>(block.size())));
        const std::size_t got = std::fread(block.data(), 1, wanted, file);
        if (got == 0) break;
        read += static_cast<long long>(got);
        for (std::size_t i = 0; i < got && lineNumber < kMaxIndexLines; ++i) {
            const char c = block[i];
            if (c == '\n') {
                endLine();
                pending = false;
                continue;
            }
            pending = true;
            if (line.size() < kIndexLineBytes + 1) line.push_back(c);
        }
    }
    if (pending && lineNumber < kMaxIndexLines) endLine();
}

// Swaps the last three characters whatever they are, so the name must end in a three-letter
// extension.
std::string WithExtension(const std::string& name, const char* extension) {
    return name.substr(0, name.size() >= 3 ? name.size() - 3 : 0) + extension;
}

} // namespace

KashmirNames KashmirNamesOf(const std::string& referenceName) {
    if (referenceName.empty()) return {"SEM.MSH", "SEM.IDX"};
    return {WithExtension(referenceName, "MSH"), WithExtension(referenceName, "IDX")};
}

void ClearKashmirIndex(KashmirIndex& index) {
    index.assign(kLatCodes, std::vector<std::uint16_t>(kKashmirIndexEntries, 0));
}

int ReadKashmirIndex(const std::string& path, KashmirIndex& index) {
    std::FILE* handle = nullptr;
    const int result = OpenReadOnly(path, handle);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(handle, [](std::FILE* f) { return std::fclose(f); });
    if (file) ReadIndexLines(index, file.get());
    return result;
}

int OpenKashmirData(BlockFile& file, MissingFiles& missing, const std::string& path) {
    return OpenBlockFile(file, missing, path);
}

void ReadKashmirRow(BlockFile& file, const KashmirIndex& index, int r, int a, int c, int L, HeightRow& row) {
    const int base = (c - L) * 320;
    const int R = ((r + 16000) % 320) / 40; // second-level row digit
    const int u = (r + 16000) % 40;         // row inside the second-level mesh, from the south
    for (int C = 0; C < 8; ++C) {
        const int b = base + 40 * C;
        int record = 0;
        if (c >= kLonCodeFirst && c <= kLonCodeLast && a >= kLatCodeFirst && a <= kLatCodeLast && R >= 0 && u >= 0) {
            const auto latitude = static_cast<std::size_t>(a - kLatCodeFirst);
            const auto entry = static_cast<std::size_t>(((c - kLonCodeFirst) * 8 + R) * 8 + C);
            if (latitude < index.size() && entry < index[latitude].size()) record = index[latitude][entry];
        }
        const std::int64_t position =
            kKashmirHeaderBytes + static_cast<std::int64_t>(kKashmirRecordBytes) * (record - 1) + kKashmirRowBytes * u;
        if (record <= 0 || !SeekRecord(file, position, kKashmirRowBytes)) {
            for (int j = 0; j < 40; ++j) SetColumn(row, b + j, kNoData);
            continue;
        }
        for (int g = 0; g < 20; ++g) {
            const int x = GetByte(file), y = GetByte(file), z = GetByte(file);
            const int first = x + 256 * (y % 16) - 1;
            const int second = 16 * z + y / 16 - 1;
            SetColumn(row, b + 2 * g, first == -1 ? kNoData : static_cast<float>(first));
            SetColumn(row, b + 2 * g + 1, second == -1 ? kNoData : static_cast<float>(second));
        }
    }
}

KashmirFiles WriteKashmirFiles(const std::string& folder, const std::string& dataName,
                               const std::vector<std::string>& meshCodes, const HeightFunction& height) {
    std::string data(static_cast<std::size_t>(kKashmirHeaderBytes), ' ');
    data.replace(0, 3, "KSH");
    std::string index;
    for (const std::string& code : meshCodes) {
        const int a = std::stoi(code.substr(0, 2)), c = std::stoi(code.substr(2, 2));
        const int R = code[4] - '0', C = code[5] - '0';
        for (int u = 0; u < 40; ++u) {
            const double latitude = a / 1.5 + (40.0 * R + u + 0.5) / 480.0;
            for (int j = 0; j < 40; j += 2) {
                unsigned stored[2];
                for (int half = 0; half < 2; ++half) {
                    const double h = height(latitude, Grid250Longitude(c, 40 * C + j + half));
                    stored[half] =
                        std::isnan(h) ? 0u : static_cast<unsigned>(std::clamp(std::lround(h) + 1, 1L, 4095L));
                }
                data += static_cast<char>(stored[0] & 0xFF);
                data += static_cast<char>(((stored[0] >> 8) & 0x0F) | ((stored[1] & 0x0F) << 4));
                data += static_cast<char>((stored[1] >> 4) & 0xFF);
            }
        }
        index += code + "\r\n";
    }
    KashmirFiles files;
    files.data = WrittenFilePath(folder, dataName);
    const std::size_t dot = dataName.rfind('.');
    files.index = WrittenFilePath(folder, (dot == std::string::npos ? dataName : dataName.substr(0, dot)) + ".IDX");
    // Each whole or not at all; a name taken by something other than a regular file is left alone.
    for (const auto& [path, bytes] : {std::pair{files.data, &data}, std::pair{files.index, &index}})
        if (!IsNonRegularEntry(path)) WriteFileWhole(path, *bytes, false);
    return files;
}

} // namespace kestal
