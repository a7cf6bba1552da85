#pragma once
// The engine's buffered reader of 4096-byte blocks, and the list of files known to be missing.

#include <cstdint>
#include <string>

#include "engine/engine_state.h"

namespace kestal {

// 0 when open with its first block in the buffer; 15 when the name is in missing; else the
// platform's open result (2, 3, 5, 32).
int OpenBlockFile(BlockFile& file, MissingFiles& missing, const std::string& name);
void SeekBlockFile(BlockFile& file, std::int64_t position);
std::uint8_t GetByte(BlockFile& file);
void CloseBlockFile(BlockFile& file);
void ClearMissingFiles(MissingFiles& missing);

} // namespace kestal
