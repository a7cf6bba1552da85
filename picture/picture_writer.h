#pragma once
// The BMP writer and the release of the drawing's buffers.

#include <cstdint>
#include <string>

#include "engine/engine_state.h"

namespace kestal {

void WritePicture(Engine& engine);
void ReleaseEngineBuffers(Engine& engine);
int CreateBlockFile(BlockFile& file, const std::string& name);
void PutByte(BlockFile& file, std::uint8_t value);
void FinishBlockFile(BlockFile& file);

} // namespace kestal
