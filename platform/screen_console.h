#pragma once
// The engine console as an 80 x 25 screen held in memory: the desktop program shows it in a
// window, and tests read it. Text is measured in CP932 columns; a double-byte character takes two
// columns and is never split across lines.

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine_console.h"

namespace kestal {

class ScreenConsole : public EngineConsole {
public:
    static constexpr int kColumns = 80;
    static constexpr int kLines = 25;

    ScreenConsole();

    void Clear() override;
    void Write(std::string_view text) override;
    void EndLine() override;
    void GoTo(int x, int y) override;
    // A key is waiting when one was queued with QueueKey.
    bool KeyPressed() override;
    // The oldest queued key, or 0 when none is waiting.
    int ReadKey() override;
    // The oldest queued line, or "" when none is waiting; the line is echoed on the screen.
    std::string ReadLine() override;
    void Close() override;

    // Input as if typed into the window.
    void QueueKey(int key) { keys_.push_back(key); }
    void QueueLine(std::string line) { lines_.push_back(std::move(line)); }

    // Line y (1-based) as UTF-8 text without its trailing blanks.
    std::string Line(int y) const;
    // Column and line of the cursor, 1-based.
    int CursorColumn() const { return cursorX_ + 1; }
    int CursorLine() const { return cursorY_ + 1; }
    bool IsOpen() const { return open_; }
    // The lines that scrolled off the top since the last Clear, oldest first.
    const std::vector<std::string>& ScrolledOff() const { return scrolledOff_; }

private:
    enum class CellKind { Single, Lead, Trail };
    struct Cell {
        std::string glyph = " ";
        CellKind kind = CellKind::Single;
    };
    using Row = std::array<Cell, kColumns>;

    void Open();
    void NewLine();
    void Put(std::string_view glyph, std::size_t width);
    void Blank(int x);
    std::string RowText(const Row& row) const;

    std::array<Row, kLines> screen_{};
    int cursorX_ = 0, cursorY_ = 0; // 0-based
    bool open_ = false;
    std::deque<int> keys_;
    std::deque<std::string> lines_;
    std::vector<std::string> scrolledOff_;
};

} // namespace kestal
