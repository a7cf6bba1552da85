#pragma once
// What the drawing's workers write: the picture in a band of its dot columns (or of its rows). The
// fast path draws the picture in vertical bands side by side, one thread at a time on each; every
// band takes the same quads in the same order and writes only its own columns, so the bands
// together give the one-thread picture. The natural scene's sky and ground are painted a row, and
// their edges blended a column, at a time on each thread. A worker reads what it draws from (the
// settings, the view, the sky, the terrain's rows) through a const Engine or the records it needs,
// and writes through its canvas only: the colour planes, the depth plane, the natural scene's
// ground places and the line drawing's background rows, each in the canvas's columns and rows. A
// write outside them is not made.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/depth_plane.h"
#include "core/engine_state.h"
#include "core/natural_state.h"

namespace kestal {

// The height rows of the quads a sweep draws (null: the terrain's far and near row).
struct QuadRows {
    const HeightRow* far = nullptr;
    const HeightRow* near = nullptr;
};

class BandCanvas {
public:
    // Dot columns first..last (0 = the picture's left edge, held to the picture) of the picture
    // planes and the ground places of a drawing with these settings, as they are allocated when
    // the canvas is made. backgroundRows (null: none kept): line drawing, for each dot column of
    // the picture, how many of its rows from the bottom are known to hold only background, so that
    // an edge erasing the ground below it writes only the rows above those; the bands share the
    // array, each keeping its columns.
    BandCanvas(ImagePlanes& picture, NaturalScene& natural, const EngineSettings& settings, int first, int last,
               int* backgroundRows = nullptr)
        : picture_(&picture), natural_(&natural), W_(settings.W), H_(settings.H), mode_(settings.drawMode),
          keepsDepth_(kestal::KeepsDepth(picture)), keepsPlaces_(!natural.gridRow.empty()),
          backgroundRows_(backgroundRows) {
        SetColumns(first, last);
    }

    int First() const { return first_; }
    int Last() const { return last_; }
    // Moves the band's bounds; only while no worker draws with it.
    void SetColumns(int first, int last) {
        first_ = std::max(first, 0);
        last_ = std::min(last, W_ - 1);
    }
    // The part of the canvas in rows first..last: a canvas is narrowed, never widened.
    BandCanvas Rows(int first, int last) const {
        BandCanvas part = *this;
        part.rowFirst_ = std::max(first, rowFirst_);
        part.rowLast_ = std::min(last, rowLast_);
        return part;
    }
    // The part of the canvas in columns first..last.
    BandCanvas Columns(int first, int last) const {
        BandCanvas part = *this;
        part.first_ = std::max(first, first_);
        part.last_ = std::min(last, last_);
        return part;
    }

    // One terrain dot: row 0..H-1 from the bottom, column in the band. Monochrome and infrared
    // write the green plane only; the other painting modes all three planes. Channels are held to
    // 0..255.
    // Written for every dot of every triangle: kept inline in the painters' loops.
    [[gnu::always_inline]] void PutPixel(int row, int column, int red, int green, int blue) {
        if (row < rowFirst_ || row > rowLast_ || column < first_ || column > last_) return;
        const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
        auto byteOf = [](int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); };
        ImagePlanes& picture = *picture_;
        switch (mode_) {
        case DrawMode::Monochrome:
        case DrawMode::Infrared:
            if (!picture.green[r].empty()) picture.green[r][c] = byteOf(green);
            break;
        case DrawMode::LineDrawing: break;
        default:
            if (picture.red[r].empty() || picture.green[r].empty() || picture.blue[r].empty()) return;
            picture.red[r][c] = byteOf(red);
            picture.green[r][c] = byteOf(green);
            picture.blue[r][c] = byteOf(blue);
            break;
        }
    }

    // The natural scene's dot, its bytes as they stand (red, green, blue), in every colour mode.
    void PutColour(int row, int column, const std::array<std::uint8_t, 3>& bytes) {
        if (row < rowFirst_ || row > rowLast_ || column < first_ || column > last_) return;
        const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
        ImagePlanes& picture = *picture_;
        if (picture.red[r].size() <= c || picture.green[r].size() <= c || picture.blue[r].size() <= c) return;
        picture.red[r][c] = bytes[0];
        picture.green[r][c] = bytes[1];
        picture.blue[r][c] = bytes[2];
    }

    // Line drawing: the blue plane's dot (0 a line dot, 255 the background), and its dots of
    // rows from..to - 1 of a column.
    void PutLineDot(int row, int column, std::uint8_t value) {
        if (row < rowFirst_ || row > rowLast_ || column < first_ || column > last_) return;
        std::vector<std::uint8_t>& blue = picture_->blue[static_cast<std::size_t>(row)];
        if (!blue.empty()) blue[static_cast<std::size_t>(column)] = value;
    }
    void PutLineDots(int from, int to, int column, std::uint8_t value) {
        if (column < first_ || column > last_) return;
        const auto c = static_cast<std::size_t>(column);
        for (int row = std::max(from, rowFirst_); row < std::min(to, rowLast_ + 1); ++row) {
            std::vector<std::uint8_t>& blue = picture_->blue[static_cast<std::size_t>(row)];
            if (!blue.empty()) blue[c] = value;
        }
    }
    // Line drawing: the rows of dot column known to hold only background, or null when none are
    // kept or the column lies outside the band.
    int* KnownBackground(int column) {
        if (backgroundRows_ == nullptr || column < first_ || column > last_) return nullptr;
        return backgroundRows_ + column;
    }
    bool KeepsBackground() const { return backgroundRows_ != nullptr; }

    // Whether the picture keeps a depth plane, and the distance of the ground drawn at a dot.
    bool KeepsDepth() const { return keepsDepth_; }
    void KeepDepth(int row, int column, double metres) {
        if (row < rowFirst_ || row > rowLast_ || column < first_ || column > last_) return;
        kestal::KeepDepth(*picture_, row, column, metres);
    }

    // The natural scene: whether the drawing keeps the ground's places, and the place (gridRow,
    // gridColumn) of the ground drawn at a dot, edgeTop the upper edge, in dot rows, of the
    // triangle (or curtain) that drew it in this column.
    bool KeepsGroundPlaces() const { return keepsPlaces_; }
    void KeepGroundPlace(int row, int column, float gridRow, float gridColumn, float edgeTop) {
        if (row < rowFirst_ || row > rowLast_ || column < first_ || column > last_) return;
        NaturalScene& natural = *natural_;
        if (row < 0 || row >= natural.height || column >= natural.width) return;
        const std::size_t dot =
            static_cast<std::size_t>(row) * static_cast<std::size_t>(natural.width) + static_cast<std::size_t>(column);
        natural.gridRow[dot] = gridRow;
        natural.gridColumn[dot] = gridColumn;
        natural.edgeTop[dot] = edgeTop;
    }

private:
    ImagePlanes* picture_;
    NaturalScene* natural_;
    int W_, H_;
    DrawMode mode_;
    int first_ = 0, last_ = -1;           // dot columns, inclusive
    int rowFirst_ = 0, rowLast_ = H_ - 1; // dot rows from the bottom, inclusive
    bool keepsDepth_, keepsPlaces_;
    int* backgroundRows_;
};

// The canvas of dot columns first..last (every row) of the engine's picture: where a drawing's
// planes are handed to the workers that draw it.
inline BandCanvas PictureCanvas(Engine& engine, int first, int last, int* backgroundRows = nullptr) {
    return {engine.picture, engine.natural, engine.settings, first, last, backgroundRows};
}
// The whole width of the picture.
inline BandCanvas WholePictureCanvas(Engine& engine) { return PictureCanvas(engine, 0, engine.settings.W - 1); }

} // namespace kestal
