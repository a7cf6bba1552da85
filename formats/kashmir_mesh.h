#pragma once
// The Kashmir mesh data: an index file of second-level mesh codes, one a line, and a data file
// of one record per indexed mesh (its line number), each 40 x 40 heights at the 250 m grid's
// nodes, 12 bits each, packed in pairs into 3 bytes; a stored value s is s - 1 metres, 0 no data.

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "formats/height_function.h"
#include "platform/block_file.h"

namespace kestal {

// The data file: a 3-byte header, then records of 40 rows (from the south) of 60 bytes.
constexpr int kKashmirHeaderBytes = 3, kKashmirRecordBytes = 2400, kKashmirRowBytes = 60;
// Entries of the index per first-level latitude code: longitude code, row digit, column digit.
constexpr std::size_t kKashmirIndexEntries = static_cast<std::size_t>(kLonCodes) * 8 * 8;
// [latitude code - 30] -> the record number (index line, from 1) of each second-level mesh, 0 none.
using KashmirIndex = std::vector<std::vector<std::uint16_t>>;

// The data and index names of a Kashmir reference name ("SEM.MSH" and "SEM.IDX" when none is given).
struct KashmirNames {
    std::string data, index;
};
KashmirNames KashmirNamesOf(const std::string& referenceName);

// An index of every latitude code with no entries.
void ClearKashmirIndex(KashmirIndex& index);
// Opens and reads the index file; returns the platform's open result (0 read). Lines that do not
// start with a mesh code inside the readers' ranges are skipped.
int ReadKashmirIndex(const std::string& path, KashmirIndex& index);
// Opens the data file into the block file (the block file's open result).
int OpenKashmirData(BlockFile& file, MissingFiles& missing, const std::string& path);
// Fills the 320 columns of first-level mesh (a, c), from (c - L) * 320 on, for 250 m grid row r
// from the data file open in file.
void ReadKashmirRow(BlockFile& file, const KashmirIndex& index, int r, int a, int c, int L, HeightRow& row);

// A data file and its index (dataName like "SEM.MSH"; the index gets the extension "IDX") for
// the given second-level meshes, each a six-digit code LLMMRC.
struct KashmirFiles {
    std::string data, index;
};
KashmirFiles WriteKashmirFiles(const std::string& folder, const std::string& dataName,
                               const std::vector<std::string>& meshCodes, const HeightFunction& height);

} // namespace kestal
