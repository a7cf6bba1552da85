#pragma once
// Small pieces shared by the terrain readers: height fields and row maps of the GSI files.

#include <cstdint>

#include "core/engine_state.h"
#include "core/height_columns.h"
#include "platform/block_file.h"

namespace kestal {

// Every GSI mesh file starts with a 1020-byte header; the row map lies at offset 225.
constexpr int kMeshHeaderBytes = 1020;
constexpr int kRowMapOffset = 225;

// A 5-character height field: "-" first is no data; otherwise d1 d2 d3 d4 d5 give
// d1 * 1000 + d2 * 100 + d3 * 10 + d4 + d5 / 10 metres (each digit its character code - 48).
inline float ReadHeightField(BlockFile& file) {
    int digits[5];
    for (int& d : digits) d = GetByte(file);
    if (digits[0] == '-') return kNoData;
    for (int& d : digits) d -= 48;
    const double metres = digits[0] * 1000.0 + digits[1] * 100.0 + digits[2] * 10.0 + digits[3] + digits[4] / 10.0;
    return static_cast<float>(metres);
}

// The row map of a GSI file: one character per mesh row from the north, "0" not stored; the
// stored rows occupy records 0, 1, 2, ... in order. Gives -1 for every row when the map cannot
// be read.
inline void ReadRowMap(BlockFile& file, int rows, std::int16_t* records) {
    if (!SeekRecord(file, kRowMapOffset, rows)) {
        for (int k = 0; k < rows; ++k) records[k] = -1;
        return;
    }
    std::int16_t next = 0;
    for (int k = 0; k < rows; ++k) records[k] = (GetByte(file) == '0') ? std::int16_t{-1} : next++;
}

} // namespace kestal
