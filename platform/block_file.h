#pragma once
// The engine's block-buffered file: terrain data read in 4096-byte blocks, the picture written in
// them, and the list of files known to be missing. A BlockFile is closed only through its functions
// (CloseBlockFile, FinishBlockFile, or its destructor).
//
// Reading: a seek or a read beyond the end of the file does not stop the program: GetByte then returns 0
// and the record's beyondEnd is set, so that a reader can treat what it read as no data.
// beyondEnd is cleared by every open and by every seek to a position inside the file.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"

namespace kestal {

constexpr int kBlockSize = 4096;
struct BlockFile {
    std::string name; // as opened, at most 255 bytes
    std::array<std::uint8_t, kBlockSize> buffer{};
    std::FILE* file = nullptr;   // the open file, or null
    std::int32_t position = 0;   // next byte in the buffer; the writer's fill count
    std::int32_t block = 0;      // block in the buffer; the writer's block count
    std::int32_t blockTotal = 0; // whole 4096-byte blocks in the file
    std::int32_t byteSize = 0;   // length of the file in bytes
    bool beyondEnd = false;      // a seek went past the file: reads give no data
    bool writeFailed = false;    // writing: a block or the final write did not reach the file
    std::string temporaryName;   // writing: the file being written, renamed to name when complete
    int systemError = 0;         // writing: errno of the failed create or write
    // Reading a file kept open for many reads (KeepSpans): its length is the one it had when
    // opened, and its blocks come kSpanBlocks at a time from one read into span, which starts at
    // byte spanStart of the file.
    bool keepsSpans = false;
    std::vector<std::uint8_t> span;
    std::int64_t spanStart = 0;

    BlockFile() = default;
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;
    ~BlockFile();
};

// Names of files that failed to open: a ring of 100 names cut to 31 bytes. Lives for the program.
struct MissingFiles {
    std::array<std::string, 100> entries;
    int count = 0;
};

// The result of OpenBlockFile for a name that is in the list of missing files.
constexpr int kKnownMissing = 15;

// 0 when open with its first block in the buffer; 15 when the name is in missing; else the
// platform's open result (2, 3, 5, 32). A failed open enters the name, cut to 31 bytes, into
// missing. An access-denied open is tried once more.
int OpenBlockFile(BlockFile& file, MissingFiles& missing, const std::string& name, FolderIndex* folders = nullptr);
void SeekBlockFile(BlockFile& file, std::int64_t position);
// For an open file read again and again while it does not change (the data files a drawing keeps
// open): a seek no longer asks the system for the file's length, and the blocks are read in spans
// of kSpanBlocks. What GetByte gives is the same.
constexpr int kSpanBlocks = 16;
void KeepSpans(BlockFile& file);
std::uint8_t GetByte(BlockFile& file);
// Positions the file at position when length bytes from there lie inside the file; a damaged or
// truncated file gives false, and the caller reads no data instead.
bool SeekRecord(BlockFile& file, std::int64_t position, std::int64_t length);
// Closes the file if one is open (reading; a file being written is finished by FinishBlockFile).
void CloseBlockFile(BlockFile& file);
// Closes the file and forgets where it stood, ready for the next open.
void ResetBlockFile(BlockFile& file);
void ClearMissingFiles(MissingFiles& missing);

// Writing: CreateBlockFile returns the I/O result code (0 success); the file holds exactly the
// bytes put once FinishBlockFile has run.
int CreateBlockFile(BlockFile& file, const std::string& name);
void PutByte(BlockFile& file, std::uint8_t value);
void FinishBlockFile(BlockFile& file);

} // namespace kestal
