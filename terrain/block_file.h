#pragma once
// The engine's buffered reader of 4096-byte blocks, and the list of files known to be missing.
//
// A seek or a read beyond the end of the file does not stop the program: GetByte then returns 0
// and the record's beyondEnd is set, so that a reader can treat what it read as no data.
// beyondEnd is cleared by every open and by every seek to a position inside the file.

#include <cstdint>
#include <string>

#include "core/engine_state.h"
#include "platform/files.h"

namespace kestal {

// The result of OpenBlockFile for a name that is in the list of missing files.
constexpr int kKnownMissing = 15;

// 0 when open with its first block in the buffer; 15 when the name is in missing; else the
// platform's open result (2, 3, 5, 32). A failed open enters the name, cut to 31 bytes, into
// missing. An access-denied open is tried once more.
int OpenBlockFile(BlockFile& file, MissingFiles& missing, const std::string& name, FolderIndex* folders = nullptr);
void SeekBlockFile(BlockFile& file, std::int64_t position);
std::uint8_t GetByte(BlockFile& file);
void CloseBlockFile(BlockFile& file);
void ClearMissingFiles(MissingFiles& missing);

} // namespace kestal
