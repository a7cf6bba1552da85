#pragma once
// The BMP writer.

#include <atomic>
#include <cstdint>
#include <string>

#include "core/engine_state.h"

namespace kestal {

// Writes the picture planes as a BMP file in the layout of the drawing mode (1-bit line drawing,
// 8-bit grey, 24-bit colour), or as a PNG file of the same picture (8-bit grey, or colour in the
// colour modes) when the file name ends in ".png", under settings.outputName (read from the console
// when empty), counting the rows on the console; returns at once when a stop is requested. The
// outcome is left in outcome.
void WritePicture(EngineConsole& console, const std::atomic<std::uint8_t>& stopRequested,
                  const EngineSettings& settings, const ImagePlanes& picture, PictureOutcome& outcome);

// The name WritePicture creates: the output name with ".BMP" appended when it has no ".", cut to
// 63 CP932 bytes.
std::string PictureFileName(const std::string& outputName);
// Bytes of one row of the file and of its header, for a picture W dots wide in that mode.
int PictureRowBytes(DrawMode mode, int W);
int PictureHeaderBytes(DrawMode mode);

} // namespace kestal
