#include "terrain/gsi_mesh.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "core/height_columns.h"
#include "formats/data_path.h"
#include "formats/gsi_mesh_file.h"
#include "platform/block_file.h"
#include "platform/files.h"

namespace kestal {

namespace {

// 250 m data per first-level mesh, one line per longitude code 22..56, one digit per latitude
// code 30..76: 0 no data, 2 full files, 1 compact files, 9 compact files (read as 1).
constexpr std::array<std::string_view, kLonCodes> kGsiMeshMap{{
    "00000010000000000000000000000000000000000000000", // 22
    "00000010100000000000000000000000000000000000000", // 23
    "00000011100000000000000000000000000000000000000", // 24
    "00000011000000000000000000000000000000000000000", // 25
    "00000000010000000000000000000000000000000000000", // 26
    "00000000011000000000000000000000000000000000000", // 27
    "00000000011101000111000000000000000000000000000", // 28
    "00000000000111111121111000000000000000000000000", // 29
    "00000000000010011222210000000000000000000000000", // 30
    "00000010100000011222121001000000000000000000000", // 31
    "00000000000000000001222110000000000000000000000", // 32
    "00000000000000000001222110000000000000000000000", // 33
    "00000000000000000001222100000000000000000000000", // 34
    "00000000000000000000122110000000000000000000000", // 35
    "10000000000000000000122222100000000000000000000", // 36
    "00000000000000000000012229100000000000000000000", // 37
    "00000000000000000000112222210000000000000000000", // 38
    "00000000000000000111111222221111111000000000000", // 39
    "00000000001000110100001222222222222101100000000", // 40
    "00000011100000000000000001112222112222100000000", // 41
    "00000000011100000000000000001100012222100000000", // 42
    "00000000000000000000000000000000122210000000000", // 43
    "00000000000000000000000000000000001210000000000", // 44
    "00000000000000000000000000000000001210000000000", // 45
    "00000000000000000000000000000000000110000000000", // 46
    "00000000000000000000000000000000000012100000000", // 47
    "00000000000000000000000000000000000001100000000", // 48
    "00000000000000000000000000000000000000110000000", // 49
    "00000000000000000000000000000000000000110000000", // 50
    "00000000000000000000000000000000000000001000000", // 51
    "00000000000000000000000000000000000000001100000", // 52
    "00000010000000000000000000000000000000000111000", // 53
    "00000000000000000000000000000000000000000001100", // 54
    "00000000000000000000000000000000000000000000111", // 55
    "00000000000000000000000000000000000000000000011", // 56
}};

// What is known of a first-level mesh's files.
enum MeshStatus : std::uint8_t { kNotLookedFor = 0, kSemOpen = 2, kTemOpen = 3, kAvTemOpen = 4, kNoFile = 5 };

// The files of a first-level mesh, in the order they are looked for: the 250 m file, then the
// 1 km file and the 1 km average file.
struct MeshFileKind {
    const char* extension;
    MeshStatus status; // what is remembered once it is found
    int rows;          // mesh rows of its row map
};
constexpr MeshFileKind kMeshFiles[] = {
    {".SEM", kSemOpen, kSemRows},
    {".TEM", kTemOpen, kTemRows},
    {"AV.TEM", kAvTemOpen, kTemRows},
};

// The columns of first .. first + count - 1 that lie in the row.
void FillColumns(HeightRow& row, int first, int count, float height) {
    const int from = std::max(first, 0), to = std::min(first + count, kHeightRowSize - 1);
    if (from < to) std::fill(row.begin() + from + 1, row.begin() + to + 1, height);
}

void FillNoData(HeightRow& row, int first, int count) { FillColumns(row, first, count, kNoData); }

// A first-level mesh for which the data hold no land at all, or one outside the code ranges of
// Japan's meshes: the open sea.
void FillOpenSea(HeightRow& row, int first, int count) { FillColumns(row, first, count, kOpenSea); }

// Reads count height fields of the file (a record, at most kSemRows) into the columns first ..
// first + count - 1 of the row; fields of columns outside the row are read and let go.
void ReadFieldsIntoRow(BlockFile& file, HeightRow& row, int first, int count) {
    static_assert(kMemRows <= kSemRows);
    std::array<float, kSemRows> heights;
    count = std::clamp(count, 0, kSemRows);
    ReadHeightFields(file, count, heights.data());
    for (int j = 0; j < count; ++j) SetColumn(row, first + j, heights[static_cast<std::size_t>(j)]);
}

// A mesh file that is there and cannot be used, a FIFO or a device in its place, is entered with the
// missing ones, and why is kept for the drawing's report: it is drawn as no data, but not in
// silence.
void NoteFailedOpen(TerrainState& terrain, const std::string& path, int result) {
    terrain.absentFiles.insert(path);
    if (result == kAccessDenied && IsNonRegularEntry(ResolveDataPath(path, &terrain.dataFolders)))
        terrain.refusedFiles.emplace(path, "使えないファイル：" + path + "（通常のファイルではありません）");
}

// A mesh file shorter than its header and the records its form says it stores (the last one's
// heights at least) is damaged: its whole records are read and the rest is no data, and the
// drawing's report names it. records: rows stored.
void NoteDamage(TerrainState& terrain, const BlockFile& file, const std::string& path, int records, int recordBytes,
                int rowFields) {
    const std::int64_t needed =
        records <= 0 ? kRowMapOffset + 1
                     : kMeshHeaderBytes + static_cast<std::int64_t>(recordBytes) * (records - 1) + 5LL * rowFields;
    if (file.byteSize >= needed) return;
    terrain.refusedFiles.emplace(path, "壊れたファイル：" + path + "（" + std::to_string(file.byteSize) +
                                           " バイト、記録に " + std::to_string(needed) +
                                           " バイト必要。読める記録だけを描きました）");
}

int StoredRecords(const std::int16_t* records, int rows) {
    return static_cast<int>(std::count_if(records, records + rows, [](std::int16_t record) { return record >= 0; }));
}

bool OpenData(Engine& engine, const std::string& path) {
    TerrainState& terrain = engine.terrain;
    if (terrain.absentFiles.count(path) != 0) return false;
    const int result = OpenBlockFile(terrain.blockFile, engine.missingFiles, path, &terrain.dataFolders);
    if (result == 0) return true;
    NoteFailedOpen(terrain, path, result);
    return false;
}

// Reads the row map of a compact 250 m or 1 km file into the mesh's slot.
void FillRowMapSlot(Engine& engine, int slotIndex, int a, int rows) {
    if (slotIndex < 0 || slotIndex >= static_cast<int>(engine.terrain.meshRowMap.size())) return;
    MeshRowMapSlot& slot = engine.terrain.meshRowMap[static_cast<std::size_t>(slotIndex)];
    slot.latitudeCode = a;
    ReadRowMap(engine.terrain.blockFile, rows, slot.record.data());
}

// The record of mesh row k of a compact mesh, -1 when not stored.
int CompactRecord(Engine& engine, int slotIndex, int a, int rows, int k) {
    if (slotIndex < 0 || slotIndex >= static_cast<int>(engine.terrain.meshRowMap.size())) return -1;
    MeshRowMapSlot& slot = engine.terrain.meshRowMap[static_cast<std::size_t>(slotIndex)];
    if (slot.latitudeCode != a) FillRowMapSlot(engine, slotIndex, a, rows);
    return slot.record[static_cast<std::size_t>(k)];
}

// One 1 km row in slots -1..80 (stored at index slot + 1).
using KmBuffer = std::array<float, 82>;

void ReadKmRow(Engine& engine, int k, bool compact, int slotIndex, int a, int c, int L, int base, const HeightRow& row,
               KmBuffer& buffer) {
    int record = k;
    if (compact) {
        record = CompactRecord(engine, slotIndex, a, kTemRows, k);
        if (record == -1) {
            buffer.fill(-1.0f);
            return;
        }
    }
    BlockFile& file = engine.terrain.blockFile;
    if (SeekRecord(file, kMeshHeaderBytes + static_cast<std::int64_t>(kTemRecordBytes) * record, 5 * kTemRows)) {
        ReadHeightFields(file, kTemRows, buffer.data() + 1);
    } else {
        for (int i = 0; i < kTemRows; ++i) buffer[static_cast<std::size_t>(i + 1)] = kNoData;
    }
    buffer[0] = (c == L) ? buffer[1] : Column(row, base - 1);
    buffer[81] = buffer[80];
}

// The 1 km cells are interpolated between their centres at the centres of the 250 m cells: four
// 250 m cells per 1 km cell each way, so the first two 250 m rows of a mesh use the 1 km row to the
// north twice, and the last two the row to the south.
void InterpolateFromKm(Engine& engine, int t, bool compact, int slotIndex, int a, int c, int L, int base,
                       HeightRow& row) {
    const int k = (t + 2) / 4 - 1;
    const int m = (t + 2) % 4;
    KmBuffer north{}, south{};
    if (k != -1) ReadKmRow(engine, k, compact, slotIndex, a, c, L, base, row, north);
    if (k != kTemRows - 1) ReadKmRow(engine, k + 1, compact, slotIndex, a, c, L, base, row, south);
    CloseBlockFile(engine.terrain.blockFile);
    if (k == -1) north = south;
    if (k == kTemRows - 1) south = north;

    // Equal values in the last two columns of the western neighbour mark a mesh without data of
    // its own resolution; those two columns are refilled from this mesh.
    int first = 0;
    if (c != L && Column(row, base - 2) == Column(row, base - 1)) first = -2;
    const double wa = 0.875 - 0.25 * m;
    const double wb = 0.25 * m + 0.125;
    for (int i = first; i < kSemRows; ++i) {
        const int p = (i + 2) % 4;
        const int q = (i + 2) / 4; // slot q lies at buffer index q + 1
        const double w0 = 0.875 - 0.25 * p;
        const double w1 = 0.25 * p + 0.125;
        const std::size_t west = static_cast<std::size_t>(q), east = static_cast<std::size_t>(q + 1);
        const double value = wa * (w0 * north[west] + w1 * north[east]) + wb * (w0 * south[west] + w1 * south[east]);
        SetColumn(row, base + i, static_cast<float>(value));
    }
}

} // namespace

int GsiMeshForm(int latitudeCode, int longitudeCode) {
    if (latitudeCode < kLatCodeFirst || latitudeCode > kLatCodeLast) return 0;
    if (longitudeCode < kLonCodeFirst || longitudeCode > kLonCodeLast) return 0;
    return kGsiMeshMap[static_cast<std::size_t>(longitudeCode - kLonCodeFirst)]
                      [static_cast<std::size_t>(latitudeCode - kLatCodeFirst)] -
           '0';
}

void ReadGsiRow(Engine& engine, int r, int a, int c, int L, HeightRow& row) {
    const int base = (c - L) * 320;
    const int t = (a - 50) * 320 - 1 - r;
    const int form = GsiMeshForm(a, c);
    if (t < 0 || t >= kSemRows) {
        FillNoData(row, base, kSemRows);
        return;
    }
    if (form != 2 && form != 1 && form != 9) {
        FillOpenSea(row, base, kSemRows);
        return;
    }
    const bool compact = form != 2;
    const int slotIndex = c - L;
    std::uint8_t& status =
        engine.terrain
            .meshFileStatus[static_cast<std::size_t>(c - kLonCodeFirst)][static_cast<std::size_t>(a - kLatCodeFirst)];
    BlockFile& file = engine.terrain.blockFile;
    const std::string& folder = engine.settings.dataFolder;
    const std::string code = MeshCode(a, c);

    // The files of a mesh are looked for once, in the order of the table; the one found is
    // remembered, and opened again for each row.
    bool open = false;
    if (status == kNotLookedFor) {
        status = kNoFile;
        for (const MeshFileKind& kind : kMeshFiles) {
            const std::string path = DataFilePath(folder, code + kind.extension);
            if (!OpenData(engine, path)) continue;
            int records = kind.rows;
            if (compact) {
                FillRowMapSlot(engine, slotIndex, a, kind.rows);
                const auto slot = static_cast<std::size_t>(slotIndex);
                records = slot < engine.terrain.meshRowMap.size()
                              ? StoredRecords(engine.terrain.meshRowMap[slot].record.data(), kind.rows)
                              : 0;
            }
            const bool sem = kind.status == kSemOpen;
            NoteDamage(engine.terrain, file, path, records, sem ? kSemRecordBytes : kTemRecordBytes,
                       sem ? kSemRows : kTemRows);
            engine.terrain.usedFiles.insert(path);
            status = kind.status;
            open = true;
            break;
        }
    } else {
        for (const MeshFileKind& kind : kMeshFiles)
            if (status == kind.status) open = OpenData(engine, DataFilePath(folder, code + kind.extension));
    }
    if (status == kSemOpen) {
        int record = t;
        if (compact && open) record = CompactRecord(engine, slotIndex, a, kSemRows, t);
        if (!open || record == -1 ||
            !SeekRecord(file, kMeshHeaderBytes + static_cast<std::int64_t>(kSemRecordBytes) * record, 5 * kSemRows)) {
            FillNoData(row, base, kSemRows);
        } else {
            ReadFieldsIntoRow(file, row, base, kSemRows);
        }
        CloseBlockFile(file);
        return;
    }
    // The 1 km files are interpolated to the 250 m grid.
    if (status == kNoFile || !open) {
        // A file found earlier that no longer opens reads as no data, like a missing one.
        FillNoData(row, base, kSemRows);
        return;
    }
    InterpolateFromKm(engine, t, compact, slotIndex, a, c, L, base, row);
}

namespace {

// The record of row u of a 50 m height file, into columns first..first+199 of row.
void ReadMemRecord(KeptDataFile& data, int u, int first, HeightRow& row) {
    BlockFile& file = data.file;
    const int record = data.records[static_cast<std::size_t>(kMemRows - 1 - u)];
    if (record == -1 ||
        !SeekRecord(file, kMeshHeaderBytes + static_cast<std::int64_t>(kMemRecordBytes) * record, 5 * kMemRows)) {
        FillNoData(row, first, kMemRows);
    } else {
        ReadFieldsIntoRow(file, row, first, kMemRows);
    }
}

// Files kept open at most: a row of the widest grid reads 120 height files and as many pictures.
constexpr std::size_t kMostKeptFiles = 64;

// The 50 m file at path for grid row r, opened as OpenData opens it, with its row map read when
// rowMap is set; null when it does not open. Rows read in order (RowReading::KeepFiles) keep the
// file open for the rows that follow (as many as kMostKeptFiles); otherwise, and beyond that
// number, release closes it again.
class MemFile {
public:
    MemFile(Engine& engine, const std::string& path, int r, bool rowMap) {
        TerrainState& terrain = engine.terrain;
        const bool keep = terrain.reading == RowReading::KeepFiles;
        if (keep) {
            if (const auto found = terrain.keptFiles.find(path); found != terrain.keptFiles.end()) {
                found->second->lastRow = r;
                file_ = found->second;
                kept_ = true;
                return;
            }
        }
        if (terrain.absentFiles.count(path) != 0) return;
        auto opened = std::make_shared<KeptDataFile>();
        if (const int result = OpenBlockFile(opened->file, engine.missingFiles, path, &terrain.dataFolders);
            result != 0) {
            NoteFailedOpen(terrain, path, result);
            return;
        }
        if (rowMap) {
            ReadRowMap(opened->file, kMemRows, opened->records.data());
            NoteDamage(terrain, opened->file, path, StoredRecords(opened->records.data(), kMemRows), kMemRecordBytes,
                       kMemRows);
        }
        terrain.usedFiles.insert(path);
        const bool kept = keep && terrain.keptFiles.size() < kMostKeptFiles;
        // A kept file is read row after row while it stays open: in spans of blocks, its length
        // taken once.
        if (kept) KeepSpans(opened->file);
        opened->lastRow = r;
        if (kept) terrain.keptFiles.emplace(path, opened);
        file_ = std::move(opened);
        kept_ = kept;
    }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    bool Open() const { return file_ != nullptr; }
    // The file when it is one of the kept files, else null.
    std::shared_ptr<KeptDataFile> Kept() const { return kept_ ? file_ : nullptr; }
    BlockFile& File() const { return file_->file; }
    KeptDataFile& Data() const { return *file_; }

private:
    std::shared_ptr<KeptDataFile> file_; // a file not kept is closed with this
    bool kept_ = false;
};

} // namespace

void CloseDataFilesNotRead(TerrainState& terrain, int r) {
    for (auto entry = terrain.keptFiles.begin(); entry != terrain.keptFiles.end();) {
        if (entry->second->lastRow != r) {
            entry = terrain.keptFiles.erase(entry);
        } else {
            ++entry;
        }
    }
}

void ForgetKeptFiles(TerrainState& terrain) {
    terrain.keptFiles.clear();
    // What the mesh rows found is looked up anew, the files found missing too.
    for (TerrainState::MemRowFiles& files : terrain.memRowFiles) files = {};
}

void ReadListedRecord(const ListedRecord& record) { ReadMemRecord(*record.file, record.u, record.first, *record.row); }

void ReadMemRow(Engine& engine, int r, int a, int c, int L, const std::string& folder, HeightRow& row,
                std::vector<std::uint8_t>* colourRow, std::vector<ListedRecord>* listed) {
    const int base = (c - L) * 1600;
    if (c < kLonCodeFirst || c > kLonCodeLast || a < kLatCodeFirst || a > kLatCodeLast) {
        FillOpenSea(row, base, 1600);
        return;
    }
    const int R = ((r + 80000) % 1600) / 200;
    const int u = (r + 80000) % 200;
    const bool landsat = engine.settings.sceneKind == SceneKind::Landsat && colourRow != nullptr;
    std::string currentFolder = folder;

    auto readColours = [&](const std::string& name, int b) {
        MemFile picture(engine, DataFilePath(currentFolder, name + ".BMP"), r, false);
        if (!picture.Open()) return false;
        BlockFile& file = picture.File();
        const bool whole =
            SeekRecord(file, kLandsatPixelOffset + static_cast<std::int64_t>(kLandsatRowBytes) * u, kLandsatRowBytes);
        for (int j = 0; j < 200; ++j) {
            const std::size_t at = 3 * static_cast<std::size_t>(b + j);
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint8_t value = whole ? GetByte(file) : 240;
                if (at + k < colourRow->size()) (*colourRow)[at + k] = value;
            }
        }
        return true;
    };
    auto greyColours = [&](int b) {
        for (std::size_t at = 3 * static_cast<std::size_t>(b); at < 3 * static_cast<std::size_t>(b + 200); ++at)
            if (at < colourRow->size()) (*colourRow)[at] = 240;
    };

    // The record of row u of a height file, into columns b..b+199: read now, or listed when the
    // file is kept.
    auto readHeights = [&](const std::shared_ptr<KeptDataFile>& kept, KeptDataFile& data, int b) {
        if (listed != nullptr && kept != nullptr) {
            listed->push_back({kept, &row, u, b});
            return;
        }
        ReadMemRecord(data, u, b, row);
    };

    // The files this mesh row read for the grid row before, while they are all kept.
    TerrainState& terrain = engine.terrain;
    const std::size_t slot = static_cast<std::size_t>(c - L);
    TerrainState::MemRowFiles* known = nullptr;
    if (terrain.reading == RowReading::KeepFiles && !landsat && slot < terrain.memRowFiles.size()) {
        known = &terrain.memRowFiles[slot];
        std::array<std::shared_ptr<KeptDataFile>, 8> still{};
        bool same = known->a == a && known->c == c && known->R == R;
        for (std::size_t C = 0; same && C < still.size(); ++C) {
            still[C] = known->files[C].lock();
            same = known->stored[C] == (still[C] != nullptr);
        }
        if (same) {
            for (std::size_t C = 0; C < still.size(); ++C) {
                const int b = base + 200 * static_cast<int>(C);
                if (still[C]) {
                    still[C]->lastRow = r;
                    readHeights(still[C], *still[C], b);
                } else {
                    FillNoData(row, b, kMemRows);
                }
            }
            return;
        }
        known->a = -1; // filled below when every file is kept or absent
    }
    bool allKept = true;
    std::array<std::shared_ptr<KeptDataFile>, 8> found{};

    for (int C = 0; C < 8; ++C) {
        const int b = base + 200 * C;
        const std::string name = MeshCode(a, c) + static_cast<char>('0' + R) + static_cast<char>('0' + C);
        const std::string colourFolder = currentFolder;
        const bool coloured = landsat && readColours(name, b);
        if (landsat && !coloured) greyColours(b);

        auto heights = std::make_unique<MemFile>(engine, DataFilePath(currentFolder, name + ".MEM"), r, true);
        if (!heights->Open() && currentFolder.size() > 6) {
            // The 50 m files lie in one folder per first-level mesh, named by its code, side by side.
            // The mesh's folder, once found, serves the following columns; a folder where the file
            // is not found either does not replace the one given, so that a second-level mesh
            // missing from a folder of all meshes does not hide the ones after it.
            const char separator = currentFolder.back() == '/' ? '/' : '\\';
            const std::string meshFolder =
                currentFolder.substr(0, currentFolder.size() - 5) + name.substr(0, 4) + separator;
            heights = std::make_unique<MemFile>(engine, DataFilePath(meshFolder, name + ".MEM"), r, true);
            if (heights->Open()) currentFolder = meshFolder;
        }
        if (heights->Open()) {
            found[static_cast<std::size_t>(C)] = heights->Kept();
            if (!found[static_cast<std::size_t>(C)]) allKept = false;
            readHeights(found[static_cast<std::size_t>(C)], heights->Data(), b);
        } else {
            FillNoData(row, b, kMemRows);
        }
        // The colour picture lies beside the height file: when the height file was found in the
        // mesh's own folder, the picture is looked for there too.
        if (landsat && !coloured && currentFolder != colourFolder) readColours(name, b);
    }
    if (known != nullptr && allKept) {
        known->a = a;
        known->c = c;
        known->R = R;
        for (std::size_t C = 0; C < found.size(); ++C) {
            known->stored[C] = found[C] != nullptr;
            known->files[C] = found[C];
        }
    }
}

} // namespace kestal
