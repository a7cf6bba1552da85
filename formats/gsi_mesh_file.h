#pragma once
// The GSI mesh files: 250 m "LLMM.SEM", 1 km "LLMM.TEM" / "LLMMAV.TEM", 50 m "LLMMRC.MEM" and the
// LANDSAT colour pictures "LLMMRC.BMP" beside the 50 m files; the pieces of them the readers
// share, the node positions of each grid and the writers of each file.
//
// A mesh file is a 1020-byte header holding the row map at offset 225 (one character per mesh row
// from the north, "0" not stored), then one record per stored row of 5-character height fields
// ending in CR LF. Full files store every row, compact ones only the rows that hold data.

#include <cstdint>
#include <string>

#include "formats/height_function.h"
#include "platform/block_file.h"

namespace kestal {

constexpr int kMeshHeaderBytes = 1020;
constexpr int kRowMapOffset = 225;
// Record bytes and rows (= values per row) of each file.
constexpr int kSemRecordBytes = 1611, kTemRecordBytes = 411, kMemRecordBytes = 1011;
constexpr int kSemRows = 320, kTemRows = 80, kMemRows = 200;
// The LANDSAT picture: a 24-bit BMP of 200 x 200 dots, its rows from the south.
constexpr int kLandsatPixelOffset = 54, kLandsatRowBytes = 600;

// The code as two digits ("05").
std::string TwoDigits(int code);
// "LLMM" of the first-level mesh (latitude code a, longitude code c).
std::string MeshCode(int a, int c);
// "LLMM" followed by the extension (".SEM", "AV.TEM", ...).
std::string MeshFileName(int a, int c, const std::string& extension);

// A 5-character height field: "-" first is no data; otherwise d1 d2 d3 d4 d5 give
// d1 * 1000 + d2 * 100 + d3 * 10 + d4 + d5 / 10 metres (each digit its character code - 48).
float ReadHeightField(BlockFile& file);
// What count calls of ReadHeightField give, into heights.
void ReadHeightFields(BlockFile& file, int count, float* heights);
// The row map: records[k] is the record of mesh row k, the stored rows occupying records 0, 1, 2,
// ... in order, -1 not stored. Gives -1 for every row when the map cannot be read.
void ReadRowMap(BlockFile& file, int rows, std::int16_t* records);

// Position (decimal degrees, Tokyo datum) of the node of mesh row t (from the north, 0..319) and
// column j (from the west) of the first-level mesh (a, c) on the 250 m grid.
double Grid250Latitude(int a, int t);
double Grid250Longitude(int c, int j);
// The same on the 50 m grid of a second-level mesh (row digit R, column digit C; 200 x 200 nodes;
// u counted from the south).
double Grid50Latitude(int a, int R, int u);
double Grid50Longitude(int c, int C, int j);
// The centre of 1 km cell k (row from the north, 0..79), i (column from the west) of the mesh.
double Grid1kmLatitude(int a, int k);
double Grid1kmLongitude(int c, int i);

// The writers: folder ends without a separator or with "/"; each returns the path written, or an
// empty text when the file could not be written whole (it is then removed).
// Heights are clamped to 0..9999.9 m; NaN writes "no data".
enum class MeshForm { Full, Compact };
std::string WriteSemFile(const std::string& folder, int a, int c, MeshForm form, const HeightFunction& height);
// The 1 km file "LLMM.TEM", or "LLMMAV.TEM" when average is set.
std::string WriteTemFile(const std::string& folder, int a, int c, MeshForm form, bool average,
                         const HeightFunction& height);
// The 50 m file "LLMMRC.MEM", always compact.
std::string WriteMemFile(const std::string& folder, int a, int c, int R, int C, const HeightFunction& height);
// The LANDSAT colour picture "LLMMRC.BMP".
std::string WriteLandsatBmp(const std::string& folder, int a, int c, int R, int C, const ColourFunction& colour);

} // namespace kestal
