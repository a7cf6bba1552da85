#pragma once
// The engine's console as a window of its own: the 80 x 25 screen in a fixed-width font with CJK
// glyphs. Its key check lets Qt deliver waiting events, so the form stays usable while a drawing
// runs on the same thread. The engine checks for a key at every sky dot and terrain sample, so the
// events are served by the clock, not per check: at most once every kServeInterval, and only the
// screen lines that changed since the last turn are repainted.

#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <string>

#include "platform/screen_console.h"

namespace kestal {

class ConsoleWindow : public QWidget, public EngineConsole {
    Q_OBJECT
public:
    explicit ConsoleWindow(QWidget* parent = nullptr);

    void Clear() override;
    void Write(std::string_view text) override;
    void EndLine() override;
    void GoTo(int x, int y) override;
    bool KeyPressed() override;
    int ReadKey() override;
    std::string ReadLine() override;
    void Close() override;

    // The screen as the engine left it.
    const ScreenConsole& Screen() const { return screen_; }
    QSize sizeHint() const override;

    // Wall time between two turns of the event loop from the key check, milliseconds.
    static constexpr int kServeInterval = 25;
    // How often the key check has let Qt deliver events since the window was made.
    long long EventTurns() const { return eventTurns_; }
    // With no user to answer (a drawing from a settings file), a key read returns Escape at once
    // and a line read returns an empty line.
    void SetUnattended(bool unattended) { unattended_ = unattended; }

signals:
    // The user closed the window while no input was awaited.
    void closedByUser();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FollowScreen();
    // Lets Qt deliver events until a key or a line is waiting or the window is closed.
    void WaitForInput();
    // Asks for a repaint of the lines whose text differs from what was last scheduled.
    void UpdateChangedLines();
    // One turn of the event loop, with the changed lines repainted.
    void ServeEvents();
    QRect LineRect(int line) const; // 0-based

    ScreenConsole screen_;
    QFont font_;
    int cellWidth_ = 8, cellHeight_ = 16;
    bool readingLine_ = false;
    bool waiting_ = false;
    bool unattended_ = false;
    QString pendingLine_;                                       // typed while a line is read, not yet entered
    std::array<std::string, ScreenConsole::kLines> shownLines_; // as last scheduled for painting
    int shownCursorColumn_ = 0, shownCursorLine_ = 0;           // 0-based, as last scheduled
    QElapsedTimer sinceServed_;
    long long eventTurns_ = 0;
    unsigned keyChecks_ = 0;
};

} // namespace kestal
