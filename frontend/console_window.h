#pragma once
// The engine's console as a window of its own: the 80 x 25 screen in a fixed-width font with CJK
// glyphs. Its key check lets Qt deliver waiting events, so the form stays usable while a drawing
// runs on the same thread.

#include <QWidget>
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FollowScreen();
    // Lets Qt deliver events until a key or a line is waiting or the window is closed.
    void WaitForInput();

    ScreenConsole screen_;
    QFont font_;
    int cellWidth_ = 8, cellHeight_ = 16;
    bool readingLine_ = false;
    bool waiting_ = false;
    QString pendingLine_; // typed while a line is read, not yet entered
};

} // namespace kestal
