/*
 * Writes pictures into a temporary folder, reads the bytes back and compares them with offsets and
 * values worked out by hand. The fixture's Write fills the three planes from a function, calls
 * WritePicture and returns whatever the disk then holds under that name. Settings, planes, stop
 * flag and outcome sit in one engine object that lasts for the whole test, so a second Write
 * starts from the state the first one left. The PNG test takes a BMP of the same planes as its
 * reference and so rests on the BMP layout checked before it. File naming and the 4096-byte block
 * output are tested last, without the fixture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <png.h>

#include "picture/picture_writer.h"
#include "platform/block_file.h"
#include "platform/screen_console.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty result, the same as an empty file, so a test that
// must tell the two apart has to open the file itself.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads a little-endian number by starting at its highest byte and shifting down to the lowest.
// The bytes 36 B0 04 00 (hex) give 0x4B036 = 307254, the size of the 640 x 160 colour file.
// Reading past the end throws from at() and fails the test instead of returning a stray value.
std::uint32_t Field(const Bytes& file, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | file.at(at + static_cast<std::size_t>(i));
    return value;
}

// A picture of W x H with every plane byte given by a function of (plane, row, column); plane
// 0 blue, 1 green, 2 red.
using PlaneFunction = std::function<std::uint8_t(int plane, int row, int column)>;

class PictureWriting : public ::testing::Test {
protected:
    // The engine keeps a pointer to the fixture's own console, so the key, line and cursor checks
    // look at the same console that WritePicture is given.
    void SetUp() override {
        engine_.console = &console_;
        console_.Clear();
        engine_.stopRequested = 0;
    }

    std::string Path(const std::string& name) const { return folder_.Path() + "/" + name; }

    // Fills the planes (1281 bytes a row, beyond W too) and writes the picture under name.
    Bytes Write(DrawMode mode, int W, int H, const PlaneFunction& plane, const std::string& name = "P.BMP") {
        // W and H are not checked here: H must not exceed the rows that the picture's planes hold.
        // The stop flag is left as the test set it.
        engine_.settings.W = W;
        engine_.settings.H = H;
        engine_.settings.drawMode = mode;
        engine_.settings.outputName = Path(name);
        for (int y = 0; y < H; ++y) {
            auto& rows = engine_.picture;
            for (auto* p : {&rows.blue, &rows.green, &rows.red})
                (*p)[static_cast<std::size_t>(y)].assign(kPlaneRowBytes, 0);
            // The bytes beyond W get pattern values as well, so a writer that copies too much of a
            // row puts something other than 0 into the padding.
            for (int x = 0; x < kPlaneRowBytes; ++x) {
                rows.blue[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = plane(0, y, x);
                rows.green[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = plane(1, y, x);
                rows.red[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = plane(2, y, x);
            }
        }
        // The returned bytes alone do not prove a write: after a refused or failed one they are
        // the older file's bytes, or none at all. Tests of those paths look at the outcome too.
        WritePicture(console_, engine_.stopRequested, engine_.settings, engine_.picture, engine_.outcome);
        return ReadFile(Path(name));
    }

    // The folder is declared first and so destroyed last, and the console outlives the engine that
    // points to it.
    fixtures::TempFolder folder_;
    ScreenConsole console_;
    Engine engine_;
};

// The sum wraps at 256: plane 2, row 3, column 100 gives 160 + 9 + 100 = 269, stored as 13. The
// steps of 80 keep the three planes different at any one dot, so a writer that takes the wrong
// plane is noticed.
std::uint8_t Gradient(int plane, int row, int column) {
    return static_cast<std::uint8_t>(plane * 80 + row * 3 + column);
}

// The header count covers everything in front of the first row, palette included; bits is the
// depth of one dot, and rowBytes includes the padding.
struct LayoutCase {
    DrawMode mode;
    int W, H;
    std::uint32_t header, bits, rowBytes;
    const char* what;
};

TEST_F(PictureWriting, EachModeWritesItsLayout) {
    // The header is 14 + 40 = 54 bytes, plus 4 for each palette entry: 256 entries make 1078 and 2
    // make 62. A row is rounded up to whole 32-bit words, (bits x W + 31) / 32 x 4: for 24 bits
    // and W = 3 that is 103 / 32 = 3 words or 12 bytes, for 1 bit and W = 33 it is 64 / 32 = 2
    // words or 8 bytes.
    const LayoutCase cases[] = {
        {DrawMode::Colour, 640, 160, 54, 24, 1920, "colour: 640 x 3 bytes a row"},
        {DrawMode::Dawn, 3, 2, 54, 24, 12, "dawn: 9 bytes padded to 12"},
        {DrawMode::Colour, 1280, 650, 54, 24, 3840, "the largest picture"},
        {DrawMode::Monochrome, 101, 3, 1078, 8, 104, "monochrome: three padding bytes"},
        {DrawMode::Infrared, 4, 1, 1078, 8, 4, "infrared: no padding"},
        {DrawMode::Sketch, 5, 2, 1078, 8, 8, "sketch"},
        {DrawMode::LineDrawing, 100, 2, 62, 1, 16, "line drawing: 100 bits in 16 bytes"},
        {DrawMode::LineDrawing, 640, 160, 62, 1, 80, "line drawing of the default size"},
        {DrawMode::LineDrawing, 33, 1, 62, 1, 8, "33 bits take two 32-bit words"},
    };
    // The cases share one file name, so a small picture written after the largest one also shows
    // that the older file is replaced and not just overwritten at its start.
    for (const LayoutCase& c : cases) {
        const Bytes file = Write(c.mode, c.W, c.H, Gradient);
        const std::uint32_t size = c.header + c.rowBytes * static_cast<std::uint32_t>(c.H);
        // This has to stop the test on a mismatch, because the checks below index the file without
        // a bounds check of their own.
        ASSERT_EQ(file.size(), size) << c.what;
        EXPECT_EQ(file[0], 'B') << c.what;
        EXPECT_EQ(file[1], 'M') << c.what;
        EXPECT_EQ(Field(file, 2, 4), size) << c.what;
        EXPECT_EQ(Field(file, 6, 4), 0u) << c.what;
        EXPECT_EQ(Field(file, 10, 4), c.header) << c.what;
        EXPECT_EQ(Field(file, 14, 4), 40u) << c.what;
        EXPECT_EQ(Field(file, 18, 4), static_cast<std::uint32_t>(c.W)) << c.what;
        // In a BMP a positive height means that the rows are stored from the bottom up.
        EXPECT_EQ(Field(file, 22, 4), static_cast<std::uint32_t>(c.H)) << c.what;
        EXPECT_EQ(Field(file, 26, 2), 1u) << c.what;
        EXPECT_EQ(Field(file, 28, 2), c.bits) << c.what;
        // Six fields, at 30, 34, 38, 42, 46 and 50. Zero stands for no compression and, in the
        // colour count at 46, for the full palette of the bit depth, which is why the grey files
        // need no 256 there.
        for (std::size_t at = 30; at < 54; at += 4) EXPECT_EQ(Field(file, at, 4), 0u) << c.what << " field " << at;
        // The two size functions must agree with the file as written, since both describe the same
        // layout.
        EXPECT_EQ(PictureRowBytes(c.mode, c.W), static_cast<int>(c.rowBytes)) << c.what;
        EXPECT_EQ(PictureHeaderBytes(c.mode), static_cast<int>(c.header)) << c.what;
    }
}

TEST_F(PictureWriting, TheColourFileHoldsBlueGreenRedFromTheBottomRowUp) {
    const int W = 5, H = 3;
    const Bytes file = Write(DrawMode::Colour, W, H, Gradient);
    // Five dots take 15 bytes, padded to 16, so offset 15 of a row is its only padding byte.
    const std::size_t rowBytes = 16;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // Plane row y is file row y: the planes are already ordered from the bottom up, so the
            // writer does not flip them.
            const std::size_t at = 54 + static_cast<std::size_t>(y) * rowBytes + 3 * static_cast<std::size_t>(x);
            EXPECT_EQ(file[at], Gradient(0, y, x)) << "blue of " << x << "," << y;
            EXPECT_EQ(file[at + 1], Gradient(1, y, x)) << "green of " << x << "," << y;
            EXPECT_EQ(file[at + 2], Gradient(2, y, x)) << "red of " << x << "," << y;
        }
        EXPECT_EQ(file[54 + static_cast<std::size_t>(y) * rowBytes + 15], 0) << "padding is 0";
    }
}

TEST_F(PictureWriting, GreyFilesHoldTheGreenPlaneWithAGreyPalette) {
    for (const DrawMode mode : {DrawMode::Monochrome, DrawMode::Infrared}) {
        const int W = 101, H = 2;
        const Bytes file = Write(mode, W, H, Gradient);
        // Entry i is the grey i in blue, green and red with a fourth byte of 0. With this palette
        // a dot's byte is its own brightness, so the green plane can be stored without conversion.
        for (std::size_t i = 0; i < 256; ++i) {
            ASSERT_EQ(file[54 + 4 * i], i);
            ASSERT_EQ(file[54 + 4 * i + 1], i);
            ASSERT_EQ(file[54 + 4 * i + 2], i);
            ASSERT_EQ(file[54 + 4 * i + 3], 0);
        }
        // The step of 104 is W = 101 plus three padding bytes.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(file[1078 + static_cast<std::size_t>(y) * 104 + static_cast<std::size_t>(x)],
                          Gradient(1, y, x))
                    << x << "," << y;
    }
}

TEST_F(PictureWriting, ALineDrawingIsWhiteLinesOnBlack) {
    // Plane byte 0 is a drawn line; columns 3, 50 and 99 are drawn in every row.
    const auto lines = [](int, int, int x) -> std::uint8_t { return x == 3 || x == 50 || x == 99 ? 0 : 255; };
    const Bytes file = Write(DrawMode::LineDrawing, 100, 2, lines);
    const Bytes black{0, 0, 0, 0}, white{255, 255, 255, 0};
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 58), black) << "palette entry 0";
    EXPECT_EQ(Bytes(file.begin() + 58, file.begin() + 62), white) << "palette entry 1";
    for (std::size_t row = 0; row < 2; ++row) {
        const std::size_t start = 62 + row * 16;
        // Runs over all 16 bytes of the row, so columns 100 to 127 check that the padding bits are
        // 0. The leftmost dot is the highest bit: column 50 is in byte 6, shifted down by 7 - 2 =
        // 5.
        for (int x = 0; x < 128; ++x) {
            const int bit = file[start + static_cast<std::size_t>(x / 8)] >> (7 - x % 8) & 1;
            EXPECT_EQ(bit, x == 3 || x == 50 || x == 99 ? 1 : 0) << "column " << x << " of row " << row;
        }
    }
    // A blue plane of all zeros beyond W must not leak into the padding bits.
    const Bytes all = Write(DrawMode::LineDrawing, 100, 1, [](int, int, int) -> std::uint8_t { return 0; });
    // Byte 12 covers columns 96 to 103, of which just the first four lie inside W = 100; the other
    // four must stay 0 although their plane bytes say drawn.
    EXPECT_EQ(all[62 + 12], 0xF0) << "columns 96 to 99 in the high bits";
    EXPECT_EQ(all[62 + 13], 0);
    EXPECT_EQ(all[62 + 15], 0);
}

// A sketch dot is 255 - e, not below 0, where e weighs the channel differences between a row and
// the row under it. Column 1 differs by 20, 10 and 5 in blue, green and red: e = 20 + 10 + 5 = 35,
// so the dot is 220. The bottom row has no row to compare with and stays white.
TEST_F(PictureWriting, ASketchShowsTheEdgesBetweenRows) {
    struct Pixel {
        std::uint8_t blue, green, red;
    };
    // Row 0, then row 1 whose column 0 differs by 255 in every channel, column 1 by 20/10/5.
    const Pixel row0[] = {{0, 0, 0}, {100, 100, 100}, {7, 7, 7}};
    const Pixel row1[] = {{255, 255, 255}, {120, 110, 105}, {7, 7, 7}};
    const auto plane = [&](int p, int y, int x) -> std::uint8_t {
        // Write asks for columns far beyond the three pixels given here, so this test keeps the
        // lookups inside the arrays.
        if (x > 2) return 0;
        const Pixel& px = y == 0 ? row0[x] : row1[x];
        return p == 0 ? px.blue : p == 1 ? px.green : px.red;
    };
    const Bytes file = Write(DrawMode::Sketch, 3, 2, plane);
    const std::size_t row0Start = 1078, row1Start = 1078 + 4;
    for (std::size_t x = 0; x < 3; ++x) EXPECT_EQ(file[row0Start + x], 255) << "the bottom row is white";
    EXPECT_EQ(file[row0Start + 3], 0) << "bottom row padding";
    EXPECT_EQ(file[row1Start + 0], 0) << "e = 510 + 127 + 255 is more than 255";
    EXPECT_EQ(file[row1Start + 1], 255 - (2 * 10 + 20 / 2 + 5)) << "e = 2 x green + blue / 2 + red";
    EXPECT_EQ(file[row1Start + 2], 255) << "no change, no edge";
}

TEST_F(PictureWriting, TheCounterShowsEachRowOnLine14) {
    // The key is queued before the write, so it can be gone afterwards only if the writer itself
    // took it.
    console_.QueueKey('x');
    Write(DrawMode::Colour, 4, 3, Gradient);
    EXPECT_EQ(console_.Line(14), "  3/  3");
    EXPECT_FALSE(console_.KeyPressed()) << "a key pressed during the write is consumed";
    EXPECT_EQ(console_.CursorLine(), 15) << "the writer ends with a line feed";
}

TEST_F(PictureWriting, AStopRequestWritesNothing) {
    const std::string path = Path("KEEP.BMP");
    std::ofstream(path) << "old";
    // Set before Write, which does not clear it, so it holds for both writes below.
    engine_.stopRequested = 1;
    Write(DrawMode::Colour, 4, 3, Gradient, "KEEP.BMP");
    EXPECT_EQ(ReadFile(path), Bytes({'o', 'l', 'd'}));
    EXPECT_FALSE(engine_.outcome.written);
    EXPECT_TRUE(engine_.outcome.fileName.empty());
    Write(DrawMode::Colour, 4, 3, Gradient, "NEW.BMP");
    // Opens the file directly, because ReadFile would return the same empty bytes for a missing
    // file as for one created empty.
    EXPECT_FALSE(std::ifstream(Path("NEW.BMP")).good());
}

TEST_F(PictureWriting, AnEmptyOutputNameIsReadFromTheConsole) {
    {
        // The typed name has no folder in front, so the picture goes to the current folder. That
        // has to be the temporary one while WritePicture runs, and the block ends the change
        // before the checks.
        fixtures::InFolder inFolder(folder_);
        ASSERT_TRUE(inFolder.Entered());
        console_.QueueLine("TYPED");
        engine_.settings.W = 2;
        engine_.settings.H = 1;
        engine_.settings.drawMode = DrawMode::Colour;
        // Write cannot be used here because it always sets a name; an empty one is what makes the
        // writer ask the console.
        engine_.settings.outputName.clear();
        for (auto* p : {&engine_.picture.blue, &engine_.picture.green, &engine_.picture.red})
            (*p)[0].assign(kPlaneRowBytes, 0);
        WritePicture(console_, engine_.stopRequested, engine_.settings, engine_.picture, engine_.outcome);
    }
    EXPECT_EQ(engine_.outcome.fileName, "TYPED.BMP");
    // Two dots take 6 bytes, padded to 8.
    EXPECT_EQ(ReadFile(Path("TYPED.BMP")).size(), 54u + 8);
}

TEST_F(PictureWriting, APictureThatCannotBeCreatedIsReportedInTheOutcome) {
    // The folder \"none\" does not exist, so creation fails before any byte is written. The good
    // write that follows shows that the outcome is set anew and keeps no old failure.
    Write(DrawMode::Colour, 4, 3, Gradient, "none/P.BMP");
    EXPECT_FALSE(engine_.outcome.written);
    EXPECT_NE(engine_.outcome.createResult, 0);
    EXPECT_NE(engine_.outcome.systemError, 0);
    Write(DrawMode::Colour, 4, 3, Gradient, "P.BMP");
    EXPECT_TRUE(engine_.outcome.written);
    EXPECT_EQ(engine_.outcome.createResult, 0);
}

// The colour (red, green, blue) of dot (x, y), y counted from the bottom, of a BMP file as the
// writer lays it out: 24-bit colour, 8-bit grey through its grey palette, 1-bit through its palette.
std::array<std::uint8_t, 3> BmpDot(const Bytes& file, int x, int y) {
    // Offset, width and depth come from the file's own header, so one function serves the colour,
    // grey and line files that the PNG is compared with.
    const auto offset = static_cast<std::size_t>(Field(file, 10, 4));
    const int W = static_cast<int>(Field(file, 18, 4));
    const int bits = static_cast<int>(Field(file, 28, 2));
    const auto rowBytes = static_cast<std::size_t>(((bits * W + 31) / 32) * 4);
    const std::size_t row = offset + rowBytes * static_cast<std::size_t>(y);
    if (bits == 24) {
        const std::size_t at = row + 3 * static_cast<std::size_t>(x);
        return {file.at(at + 2), file.at(at + 1), file.at(at)};
    }
    // An 8-bit row has one palette index a byte. A 1-bit row has eight, so the byte is x / 8 and
    // the next line picks the dot's bit from it, leftmost dot highest.
    std::size_t entry = file.at(row + static_cast<std::size_t>(bits == 8 ? x : x / 8));
    if (bits == 1) entry = entry >> (7 - x % 8) & 1;
    const std::size_t palette = 54 + 4 * entry;
    return {file.at(palette + 2), file.at(palette + 1), file.at(palette)};
}

TEST_F(PictureWriting, APngNameWritesTheSamePictureAsPng) {
    struct Case {
        DrawMode mode;
        const char* name;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {DrawMode::Colour, "P.png", "colour"},        {DrawMode::Dawn, "P.PNG", "dawn, the name in capitals"},
        {DrawMode::Monochrome, "P.png", "monochrome"}, {DrawMode::Infrared, "P.png", "infrared"},
        {DrawMode::Sketch, "P.png", "sketch"},         {DrawMode::LineDrawing, "P.Png", "line drawing"},
    };
    // clang-format on
    const int W = 37, H = 5;
    const auto plane = [](int p, int row, int column) {
        // a line drawing's lines (blue 0) in every third column
        return static_cast<std::uint8_t>(column % 3 == 0 && p == 0 ? 0 : Gradient(p, row, column));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference BMP is written again for each mode, from the same planes as the PNG.
        const Bytes bmp = Write(c.mode, W, H, plane, "P.BMP");
        const Bytes file = Write(c.mode, W, H, plane, c.name);
        ASSERT_TRUE(engine_.outcome.written);
        EXPECT_EQ(engine_.outcome.fileName, Path(c.name)) << "the name as given";
        ASSERT_GT(file.size(), 8u);
        EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 4), "PNG");
        // libpng's simplified reader wants the structure zeroed and the version set before the
        // first call.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0) << image.message;
        EXPECT_EQ(image.width, static_cast<png_uint_32>(W));
        EXPECT_EQ(image.height, static_cast<png_uint_32>(H));
        // The format must be chosen between the two read calls: PNG_IMAGE_SIZE depends on it, and
        // the finishing call converts grey and palette files to it. Three bytes a dot in red,
        // green, blue order match what BmpDot returns.
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> dots(PNG_IMAGE_SIZE(image));
        ASSERT_NE(png_image_finish_read(&image, nullptr, dots.data(), 0, nullptr), 0) << image.message;
        int differing = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The PNG's rows run from the top down. With H = 5, the bottom row y = 0 is row 4
                // of the PNG and starts at 3 x 4 x 37 = 444.
                const std::size_t at = 3 * (static_cast<std::size_t>(H - 1 - y) * W + static_cast<std::size_t>(x));
                const std::array<std::uint8_t, 3> png = {dots[at], dots[at + 1], dots[at + 2]};
                if (png != BmpDot(bmp, x, y)) ++differing;
            }
        EXPECT_EQ(differing, 0) << "dots of the PNG unlike the BMP's (the PNG's top row is the BMP's last)";
    }
    Write(DrawMode::Colour, W, H, plane, "none/P.png");
    EXPECT_FALSE(engine_.outcome.written) << "a PNG that cannot be created is reported";
    EXPECT_NE(engine_.outcome.createResult, 0);
}

struct NameCase {
    std::string outputName;
    std::string fileName;
    const char* what;
};

// The limit counts CP932 bytes and not those of the UTF-8 string: 31 kanji are 93 bytes in UTF-8
// but 62 in CP932, so they still fit.
TEST(PictureFileName, AddsTheExtensionAndCutsTo63Bytes) {
    const std::string name61(61, 'N');
    const std::string kanji31 = [] {
        std::string s;
        for (int i = 0; i < 31; ++i) s += "視";
        return s;
    }(); // 62 bytes in CP932
    // The extension is added first and the cut comes after it. 61 letters and \".BMP\" are 65
    // bytes, and 63 of them leave \".B\". With 32 kanji, byte 63 would be the first half of the
    // last one, so the result stops at 62 bytes and has no extension at all.
    const NameCase cases[] = {
        {"VIEW", "VIEW.BMP", "a name without a full stop gets .BMP"},
        {"VIEW.PIC", "VIEW.PIC", "a name with one is used unchanged"},
        {"out", "out.BMP", "the case is kept"},
        {"../view", "../view.BMP", "a full stop in a folder in front of the name is no extension"},
        {"my.dir/view", "my.dir/view.BMP", "nor one in the folder's own name"},
        {"my.dir/view.pic", "my.dir/view.pic", "the name's own extension is kept"},
        {"fuji.png", "fuji.png", "a PNG name is kept as given"},
        {"/", "/", "a folder without a file name gets no extension (it is refused, not written as \"/.BMP\")"},
        {"out/", "out/", "nor does a folder in front of no name"},
        {"out\\", "out\\", "whichever separator ends it"},
        {name61, name61 + ".B", "61 characters and the extension cut to 63"},
        {kanji31, kanji31 + ".", "62 bytes of kanji leave room for the full stop"},
        {kanji31 + "視", kanji31, "a double-byte character is not split at the cut"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(PictureFileName(c.outputName), c.fileName) << c.what;
}

TEST(BlockOutput, TheFileHoldsExactlyTheBytesPut) {
    // The counts lie on both sides of the 4096-byte block limit, where a block is full, just short
    // of full or just begun.
    for (const int count : {0, 1, 4095, 4096, 4097, 8192, 10000}) {
        fixtures::TempFolder folder;
        const std::string path = folder.Path() + "/OUT.BIN";
        // The temporary stream is closed at the end of this statement, so the old content is on
        // disk before the block file is created.
        std::ofstream(path) << std::string(20000, 'x'); // an older, longer file is replaced
        BlockFile file;
        ASSERT_EQ(CreateBlockFile(file, path), 0);
        for (int i = 0; i < count; ++i) PutByte(file, static_cast<std::uint8_t>(i * 13));
        // A last block that is not full reaches the file only here, so reading has to wait for
        // this call.
        FinishBlockFile(file);
        const Bytes written = ReadFile(path);
        ASSERT_EQ(written.size(), static_cast<std::size_t>(count)) << count << " bytes put";
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(written[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(i * 13)) << "byte " << i;
        // Finishing leaves both counters as they were: 10000 bytes are 2 full blocks and 1808
        // bytes of a third, while 4096 bytes are block 1 at position 0.
        EXPECT_EQ(file.block, count / 4096);
        EXPECT_EQ(file.position, count % 4096);
        EXPECT_FALSE(file.writeFailed);
    }
}

TEST(BlockOutput, ABadNameGivesANonZeroResult) {
    fixtures::TempFolder folder;
    BlockFile file;
    EXPECT_NE(CreateBlockFile(file, folder.Path() + "/none/OUT.BMP"), 0);
    PutByte(file, 1); // writing into a file that was not created does nothing harmful
    // The failure is read from the flag after finishing; neither putting nor finishing returns a
    // result that is looked at here.
    FinishBlockFile(file);
    EXPECT_TRUE(file.writeFailed);
}

} // namespace
} // namespace kestal
