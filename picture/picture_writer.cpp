#include "picture/picture_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include <png.h>

#include "platform/cp932.h"
#include "platform/files.h"

namespace kestal {
namespace {

// Grey and Sketch share the 8-bit header and row length; they differ only in how each byte is
// computed.
enum class Layout { OneBit, Grey, Sketch, TrueColour };

Layout LayoutOf(DrawMode mode) {
    switch (mode) {
    case DrawMode::LineDrawing: return Layout::OneBit;
    case DrawMode::Monochrome:
    case DrawMode::Infrared: return Layout::Grey;
    case DrawMode::Sketch: return Layout::Sketch;
    case DrawMode::Colour:
    case DrawMode::Dawn: break;
    }
    return Layout::TrueColour;
}

// The byte of one plane at row y, column x; rows that were never allocated read as 0.
std::uint8_t PlaneByte(const std::array<std::vector<std::uint8_t>, kMaxHeight + 1>& plane, int y, int x) {
    if (y < 0 || y > kMaxHeight) return 0;
    const std::vector<std::uint8_t>& row = plane[static_cast<std::size_t>(y)];
    return static_cast<std::size_t>(x) < row.size() ? row[static_cast<std::size_t>(x)] : 0;
}

void PutLittleEndian(std::vector<std::uint8_t>& header, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        header[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The header template of the layout with file size, width and height filled in: the file size
// from its low three bytes, width and height from their low two bytes.
std::vector<std::uint8_t> HeaderOf(Layout layout, int W, int H, std::uint32_t fileSize) {
    const int bits = layout == Layout::OneBit ? 1 : layout == Layout::TrueColour ? 24 : 8;
    // 54 is BMP's 14-byte file header plus its 40-byte info header; a palette adds 4 bytes an
    // entry: 54 + 2 * 4 = 62, 54 + 256 * 4 = 1078.
    const int size = layout == Layout::OneBit ? 62 : layout == Layout::TrueColour ? 54 : 1078;
    std::vector<std::uint8_t> header(static_cast<std::size_t>(size), 0);
    header[0] = 'B';
    header[1] = 'M';
    PutLittleEndian(header, 2, fileSize, 3);
    PutLittleEndian(header, 10, static_cast<std::uint32_t>(size), 4);
    PutLittleEndian(header, 14, 40, 4);
    PutLittleEndian(header, 18, static_cast<std::uint32_t>(W), 2);
    PutLittleEndian(header, 22, static_cast<std::uint32_t>(H), 2);
    PutLittleEndian(header, 26, 1, 2);
    PutLittleEndian(header, 28, static_cast<std::uint32_t>(bits), 2);
    if (layout == Layout::OneBit) {
        // entry 0 black, entry 1 white (blue, green, red, reserved)
        for (std::size_t i = 58; i < 61; ++i) header[i] = 255;
    } else if (layout != Layout::TrueColour) {
        // Entry i is the grey of brightness i, so a plane byte can be written unchanged as its own
        // palette index.
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t k = 0; k < 3; ++k) header[54 + 4 * i + k] = static_cast<std::uint8_t>(i);
    }
    return header;
}

void PutPadding(BlockFile& file, int from, int rowBytes) {
    for (int i = from; i < rowBytes; ++i) PutByte(file, 0);
}

// The row counter: "  1/160" at the start of line 14, overwriting itself.
void ShowRowCounter(EngineConsole& console, const std::atomic<std::uint8_t>& stopRequested, int r, int H) {
    if (stopRequested == 0 && console.KeyPressed()) console.ReadKey();
    console.GoTo(1, 14);
    console.WriteInt(r + 1, 3);
    console.Write("/");
    console.WriteInt(H, 3);
    console.Write("\r");
}

void PutRow(BlockFile& file, const ImagePlanes& p, Layout layout, int r, int W, int rowBytes) {
    switch (layout) {
    case Layout::OneBit: {
        // Plane byte 0 is a drawn line: bit 1, palette entry 1 (white).
        std::uint8_t bits = 0;
        for (int x = 0; x < rowBytes * 8; ++x) {
            bits = static_cast<std::uint8_t>(bits << 1);
            if (x < W && PlaneByte(p.blue, r, x) == 0) bits |= 1;
            if (x % 8 == 7) {
                PutByte(file, bits);
                bits = 0;
            }
        }
        break;
    }
    case Layout::Grey:
        for (int x = 0; x < W; ++x) PutByte(file, PlaneByte(p.green, r, x));
        PutPadding(file, W, rowBytes);
        break;
    case Layout::Sketch:
        for (int x = 0; x < W; ++x) {
            if (r == 0) {
                PutByte(file, 255);
                continue;
            }
            const int e = 2 * std::abs(PlaneByte(p.green, r, x) - PlaneByte(p.green, r - 1, x)) +
                          std::abs(PlaneByte(p.blue, r, x) - PlaneByte(p.blue, r - 1, x)) / 2 +
                          std::abs(PlaneByte(p.red, r, x) - PlaneByte(p.red, r - 1, x));
            PutByte(file, e > 255 ? 0 : static_cast<std::uint8_t>(255 - e));
        }
        PutPadding(file, W, rowBytes);
        break;
    case Layout::TrueColour:
        for (int x = 0; x < W; ++x) {
            PutByte(file, PlaneByte(p.blue, r, x));
            PutByte(file, PlaneByte(p.green, r, x));
            PutByte(file, PlaneByte(p.red, r, x));
        }
        PutPadding(file, 3 * (W > 0 ? W : 0), rowBytes);
        break;
    }
}

// Whether the picture is written as PNG: its file name ends in ".png" (in any case).
bool IsPngName(const std::string& fileName) {
    if (fileName.size() < 4) return false;
    std::string extension = fileName.substr(fileName.size() - 4);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".png";
}

// Row r of the picture as the BMP shows it, in PNG samples: grey (a drawn line white on black in a
// line drawing, 255 and 0) or red, green, blue. W samples of grey or 3 W of colour.
void PngRow(const ImagePlanes& p, Layout layout, int r, int W, std::uint8_t* out) {
    for (int x = 0; x < W; ++x) {
        switch (layout) {
        case Layout::OneBit: out[x] = PlaneByte(p.blue, r, x) == 0 ? 255 : 0; break;
        case Layout::Grey: out[x] = PlaneByte(p.green, r, x); break;
        case Layout::Sketch: {
            if (r == 0) {
                out[x] = 255;
                break;
            }
            const int e = 2 * std::abs(PlaneByte(p.green, r, x) - PlaneByte(p.green, r - 1, x)) +
                          std::abs(PlaneByte(p.blue, r, x) - PlaneByte(p.blue, r - 1, x)) / 2 +
                          std::abs(PlaneByte(p.red, r, x) - PlaneByte(p.red, r - 1, x));
            out[x] = e > 255 ? 0 : static_cast<std::uint8_t>(255 - e);
            break;
        }
        case Layout::TrueColour:
            out[3 * x] = PlaneByte(p.red, r, x);
            out[3 * x + 1] = PlaneByte(p.green, r, x);
            out[3 * x + 2] = PlaneByte(p.blue, r, x);
            break;
        }
    }
}

// The picture as a PNG file into the block file's open temporary file: 8-bit grey, or 8-bit
// colour in the colour modes, top row first.
void WritePng(EngineConsole& console, const std::atomic<std::uint8_t>& stopRequested, const ImagePlanes& picture,
              BlockFile& file, Layout layout, int W, int H) {
    const int channels = layout == Layout::TrueColour ? 3 : 1;
    const auto stride = static_cast<std::size_t>(channels) * static_cast<std::size_t>(W);
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(H));
    for (int r = 0; r < H; ++r) {
        ShowRowCounter(console, stopRequested, r, H);
        PngRow(picture, layout, r, W, pixels.data() + stride * static_cast<std::size_t>(H - 1 - r));
    }
    if (file.file == nullptr) return;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(W);
    image.height = static_cast<png_uint_32>(H);
    image.format = channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    errno = 0;
    if (png_image_write_to_stdio(&image, file.file, 0, pixels.data(), static_cast<png_int_32>(stride), nullptr) == 0) {
        file.writeFailed = true;
        file.systemError = errno != 0 ? errno : EIO;
    }
    png_image_free(&image);
}

} // namespace

// Rounds the row up to a multiple of 4 bytes, as BMP requires: a 24-bit row of 5 dots needs 15
// bytes and gets 16. Width 0 still gives 4, since the division truncates -1 to 0.
int PictureRowBytes(DrawMode mode, int W) {
    W = std::clamp(W, 0, kMaxWidth); // no row is wider than a picture can be
    switch (LayoutOf(mode)) {
    case Layout::OneBit: return ((W - 1) / 32 + 1) * 4;
    case Layout::Grey:
    case Layout::Sketch: return ((W - 1) / 4 + 1) * 4;
    case Layout::TrueColour: break;
    }
    return ((3 * W - 1) / 4 + 1) * 4;
}

// Must match the sizes HeaderOf builds, because the file size is worked out from this value.
int PictureHeaderBytes(DrawMode mode) {
    switch (LayoutOf(mode)) {
    case Layout::OneBit: return 62;
    case Layout::TrueColour: return 54;
    default: return 1078;
    }
}

std::string PictureFileName(const std::string& outputName) {
    std::string name = outputName;
    // The extension is looked for in the file's name, not in a folder in front of it ("../view").
    // A name without a file part ("/", "out/") names a folder: it gets no ".BMP" and is refused
    // when the picture is created, instead of becoming the hidden file "/.BMP".
    const std::size_t folderEnd = name.find_last_of("/\\");
    const bool fileNamed = folderEnd == std::string::npos || folderEnd + 1 < name.size();
    if (fileNamed && name.find('.', folderEnd == std::string::npos ? 0 : folderEnd + 1) == std::string::npos)
        name += ".BMP";
    return CutToCp932Bytes(name, 63);
}

void WritePicture(EngineConsole& console, const std::atomic<std::uint8_t>& stopRequested,
                  const EngineSettings& settings, const ImagePlanes& picture, PictureOutcome& outcome) {
    if (stopRequested != 0) {
        if (outcome.reason == NoPictureReason::None) outcome.reason = NoPictureReason::Stopped;
        return;
    }
    std::string outputName = settings.outputName;
    if (outputName.empty()) outputName = CutToCp932Bytes(console.ReadLine(), 63);
    const std::string fileName = PictureFileName(outputName);

    // A warning of the set-up still stands for the picture now written.
    std::string warning = std::move(outcome.warning);
    outcome = PictureOutcome{};
    outcome.warning = std::move(warning);
    outcome.fileName = fileName;
    BlockFile file;
    outcome.createResult = CreateBlockFile(file, fileName);

    const int W = settings.W;
    const int H = settings.H;
    const Layout layout = LayoutOf(settings.drawMode);
    if (IsPngName(fileName)) {
        WritePng(console, stopRequested, picture, file, layout, W, H);
        FinishBlockFile(file);
        console.EndLine();
        outcome.systemError = file.systemError;
        outcome.written = outcome.createResult == kOpenOk && !file.writeFailed;
        return;
    }
    const int rowBytes = PictureRowBytes(settings.drawMode, W);
    const int headerBytes = PictureHeaderBytes(settings.drawMode);
    const long long fileSize = headerBytes + static_cast<long long>(rowBytes) * (H > 0 ? H : 0);
    for (std::uint8_t b : HeaderOf(layout, W, H, static_cast<std::uint32_t>(fileSize))) PutByte(file, b);
    for (int r = 0; r < H; ++r) {
        ShowRowCounter(console, stopRequested, r, H);
        PutRow(file, picture, layout, r, W, rowBytes);
    }
    FinishBlockFile(file);
    console.EndLine();

    outcome.systemError = file.systemError;
    outcome.written = outcome.createResult == kOpenOk && !file.writeFailed;
}

} // namespace kestal
