#pragma once
// The GSI mesh readers: 250 m ".SEM" with the 1 km ".TEM"/"AV.TEM" fallback, and 50 m ".MEM" with
// the LANDSAT colour pictures beside them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_state.h"

namespace kestal {

// Which first-level meshes have 250 m data: 0 none, 2 full files, 1 or 9 compact files.
int GsiMeshForm(int latitudeCode, int longitudeCode);

// Fills the 320 columns of mesh (a, c), from (c - L) * 320 on, for 250 m grid row r.
void ReadGsiRow(Engine& engine, int r, int a, int c, int L, HeightRow& row);
// A record of a kept 50 m height file that a grid row reads, listed to be read apart from the rest
// of the row: row u of the file into the 200 columns of row from first on.
struct ListedRecord {
    std::shared_ptr<KeptDataFile> file;
    HeightRow* row = nullptr;
    int u = 0, first = 0;
};
// Fills the 1600 columns of mesh (a, c), from (c - L) * 1600 on, for 50 m grid row r; for the
// LANDSAT scene also those columns of the colour row (3 bytes per column: blue, green, red). With
// listed, the records of kept height files are not read but added to it (ReadListedRecord reads
// them).
void ReadMemRow(Engine& engine, int r, int a, int c, int L, const std::string& folder, HeightRow& row,
                std::vector<std::uint8_t>* colourRow, std::vector<ListedRecord>* listed = nullptr);
// Reads a listed record into its row. It touches only the record's file and columns: records of
// different files may be read on different threads at once, those of one file in the order listed.
void ReadListedRecord(const ListedRecord& record);
// Closes the kept 50 m files that grid row r did not read (the fast path keeps a file open while
// the rows one after the other read it).
void CloseDataFilesNotRead(TerrainState& terrain, int r);
// Closes every kept file.
void ForgetKeptFiles(TerrainState& terrain);

} // namespace kestal
