/*
 * Keeps the console as a grid of cells and places written text at the cursor. Write splits the
 * text into characters with their CP932 widths, Put stores each one, and NewLine moves down or
 * scrolls. The first output after Close clears the grid through Open, while queued keys and lines
 * survive. Between calls the cursor stays inside the grid, which the unchecked indexing relies on.
 */
#include "platform/screen_console.h"

#include <algorithm>

#include "platform/cp932.h"

namespace kestal {

ScreenConsole::ScreenConsole() = default;

void ScreenConsole::Clear() {
    for (Row& row : screen_) row.fill(Cell{});
    cursorX_ = 0;
    cursorY_ = 0;
    scrolledOff_.clear();
    open_ = true;
}

// The first output after Close opens a fresh window.
void ScreenConsole::Open() {
    if (!open_) Clear();
}

void ScreenConsole::NewLine() {
    cursorX_ = 0;
    if (cursorY_ < kLines - 1) {
        ++cursorY_;
        return;
    }
    scrolledOff_.push_back(RowText(screen_[0]));
    // The old top row lands at the bottom and is blanked there; the cursor stays on the last line.
    std::rotate(screen_.begin(), screen_.begin() + 1, screen_.end());
    screen_[kLines - 1].fill(Cell{});
}

// Blanks column x, and the other half of a double-byte character that covers it.
void ScreenConsole::Blank(int x) {
    Row& row = screen_[static_cast<std::size_t>(cursorY_)];
    const CellKind kind = row[static_cast<std::size_t>(x)].kind;
    row[static_cast<std::size_t>(x)] = Cell{};
    if (kind == CellKind::Lead && x + 1 < kColumns) row[static_cast<std::size_t>(x + 1)] = Cell{};
    if (kind == CellKind::Trail && x > 0) row[static_cast<std::size_t>(x - 1)] = Cell{};
}

void ScreenConsole::Put(std::string_view glyph, std::size_t width) {
    // A double-byte character that would start in the last column goes to the next line whole.
    if (width == 2 && cursorX_ == kColumns - 1) NewLine();
    // Taken after the possible NewLine, which changes cursorY_.
    Row& row = screen_[static_cast<std::size_t>(cursorY_)];
    Blank(cursorX_);
    if (width == 2) {
        // The second column may hold the first half of another pair: writing over columns 10 and
        // 11 also clears column 12 if a pair began at 11.
        Blank(cursorX_ + 1);
        row[static_cast<std::size_t>(cursorX_)] = Cell{std::string(glyph), CellKind::Lead};
        // The empty glyph lets RowText add a double-byte character once.
        row[static_cast<std::size_t>(cursorX_ + 1)] = Cell{"", CellKind::Trail};
    } else {
        row[static_cast<std::size_t>(cursorX_)] = Cell{std::string(glyph), CellKind::Single};
    }
    cursorX_ += static_cast<int>(width);
    // Wraps at once, so 80 columns of text followed by EndLine leave an empty line after them.
    if (cursorX_ >= kColumns) NewLine();
}

void ScreenConsole::Write(std::string_view text) {
    Open();
    for (const Cp932Char& c : SplitCp932Chars(text)) {
        const auto first = static_cast<unsigned char>(c.utf8[0]);
        if (first == '\n') {
            NewLine();
        } else if (first == '\r') {
            cursorX_ = 0;
        } else if (first >= 0x20 && first != 0x7F) {
            Put(c.utf8, c.width);
        }
    }
}

void ScreenConsole::EndLine() {
    Open();
    NewLine();
}

void ScreenConsole::GoTo(int x, int y) {
    Open();
    cursorX_ = std::clamp(x, 1, kColumns) - 1;
    cursorY_ = std::clamp(y, 1, kLines) - 1;
}

bool ScreenConsole::KeyPressed() { return !keys_.empty(); }

int ScreenConsole::ReadKey() {
    if (keys_.empty()) return 0;
    const int key = keys_.front();
    keys_.pop_front();
    return key;
}

std::string ScreenConsole::ReadLine() {
    std::string line;
    if (!lines_.empty()) {
        line = std::move(lines_.front());
        lines_.pop_front();
    }
    Write(line);
    EndLine();
    return line;
}

// The cells stay readable through Line until the next output clears them.
void ScreenConsole::Close() { open_ = false; }

std::string ScreenConsole::RowText(const Row& row) const {
    std::string text;
    for (const Cell& cell : row) text += cell.glyph;
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string ScreenConsole::Line(int y) const {
    if (y < 1 || y > kLines) return {};
    return RowText(screen_[static_cast<std::size_t>(y - 1)]);
}

} // namespace kestal
