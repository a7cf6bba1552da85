/*
 * Puts a text screen in a window and lets the engine and Qt share one thread. The engine's calls
 * change screen_, FollowScreen then shows or hides the window, and UpdateChangedLines compares the
 * screen with shownLines_ to schedule the repaints that paintEvent carries out. Typed keys travel
 * the other way: keyPressEvent puts them in the screen's queue, or in pendingLine_ while a line is
 * read, and ReadKey and ReadLine run the event loop until input is there. waiting_ marks such a
 * wait, and closeEvent clears it to end the wait.
 */
#include "frontend/console_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/cp932.h"

namespace kestal {

namespace {

constexpr int kMargin = 4;

// Splits UTF-8 text into its characters.
template <typename Visit> void ForEachCharacter(const std::string& text, Visit visit) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xe3, which starts a kana, means 3 bytes. The cap on the
        // next line keeps a character cut off at the end from reaching past the text.
        std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        length = std::min(length, text.size() - i);
        visit(std::string_view(text).substr(i, length));
        i += length;
    }
}

} // namespace

ConsoleWindow::ConsoleWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("EngineConsoleWindow");
    setWindowTitle("Kestal");
    font_ = QFont("Noto Sans Mono CJK JP");
    font_.setStyleHint(QFont::TypeWriter);
    font_.setPixelSize(15);
    const QFontMetrics metrics(font_);
    // The cell must be measured before the size is fixed below, since sizeHint multiplies it by
    // the columns and lines: cells of 8 by 16 give 648 by 408 with the margins.
    cellWidth_ = metrics.horizontalAdvance(QLatin1Char('M'));
    cellHeight_ = metrics.height();
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent has to fill the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // This class's own size: no derived class is made yet.
    setFixedSize(ConsoleWindow::sizeHint());
}

QSize ConsoleWindow::sizeHint() const {
    return {ScreenConsole::kColumns * cellWidth_ + 2 * kMargin, ScreenConsole::kLines * cellHeight_ + 2 * kMargin};
}

// Shows the window when the screen opens and hides it when the engine closes it; what was written
// is painted at the next turn of the event loop.
void ConsoleWindow::FollowScreen() {
    if (screen_.IsOpen() && !isVisible()) {
        show();
        raise();
    } else if (!screen_.IsOpen() && isVisible()) {
        hide();
    }
}

QRect ConsoleWindow::LineRect(int line) const { return {0, kMargin + line * cellHeight_, width(), cellHeight_}; }

void ConsoleWindow::UpdateChangedLines() {
    for (int y = 0; y < ScreenConsole::kLines; ++y) {
        std::string text = screen_.Line(y + 1);
        if (text != shownLines_[static_cast<std::size_t>(y)]) {
            shownLines_[static_cast<std::size_t>(y)] = std::move(text);
            update(LineRect(y));
        }
    }
    const int column = screen_.CursorColumn() - 1, line = screen_.CursorLine() - 1;
    if (column != shownCursorColumn_ || line != shownCursorLine_) {
        // The cursor's old line is repainted too, or its bar would stay there.
        update(LineRect(shownCursorLine_));
        update(LineRect(line));
        shownCursorColumn_ = column;
        shownCursorLine_ = line;
    }
}

void ConsoleWindow::ServeEvents() {
    UpdateChangedLines();
    ++eventTurns_;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Started after the events are handled, so a slow turn does not use up the engine's next
    // interval.
    sinceServed_.start();
}

void ConsoleWindow::Clear() {
    screen_.Clear();
    FollowScreen();
}

void ConsoleWindow::Write(std::string_view text) {
    screen_.Write(text);
    FollowScreen();
}

void ConsoleWindow::EndLine() {
    screen_.EndLine();
    FollowScreen();
}

void ConsoleWindow::GoTo(int x, int y) {
    screen_.GoTo(x, y);
    FollowScreen();
}

// The first question serves events at once, because the timer is not yet valid; that turn starts
// it, before any 16th question asks whether it has expired.
bool ConsoleWindow::KeyPressed() {
    // The engine asks millions of times in a drawing, microseconds apart: the clock is read at
    // every 16th question only.
    if ((++keyChecks_ % 16 == 0 && sinceServed_.hasExpired(kServeInterval)) || !sinceServed_.isValid()) ServeEvents();
    return screen_.KeyPressed();
}

void ConsoleWindow::WaitForInput() {
    waiting_ = true;
    // A key already queued ends the loop before it can block.
    while (waiting_ && !screen_.KeyPressed()) {
        UpdateChangedLines();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    waiting_ = false;
}

int ConsoleWindow::ReadKey() {
    // A queued key still comes first; Escape only replaces the wait.
    if (!screen_.KeyPressed() && unattended_) return 0x1b;
    if (!screen_.KeyPressed()) {
        if (!isVisible()) FollowScreen();
        activateWindow();
        WaitForInput();
    }
    return screen_.ReadKey();
}

std::string ConsoleWindow::ReadLine() {
    if (unattended_) {
        screen_.QueueLine({});
        return screen_.ReadLine();
    }
    readingLine_ = true;
    pendingLine_.clear();
    activateWindow();
    waiting_ = true;
    bool entered = false;
    // Keys typed into the window build the line; Return enters it.
    while (waiting_ && !entered) {
        UpdateChangedLines();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // While a line is read keyPressEvent queues nothing but Return; other keys still queued
        // from before are dropped here.
        while (screen_.KeyPressed()) {
            const int key = screen_.ReadKey();
            if (key == '\r') {
                entered = true;
                break;
            }
        }
    }
    waiting_ = false;
    readingLine_ = false;
    screen_.QueueLine(pendingLine_.toStdString());
    pendingLine_.clear();
    std::string read = screen_.ReadLine();
    FollowScreen();
    return read;
}

void ConsoleWindow::Close() {
    screen_.Close();
    FollowScreen();
}

void ConsoleWindow::keyPressEvent(QKeyEvent* event) {
    if (readingLine_) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            screen_.QueueKey('\r');
        } else if (event->key() == Qt::Key_Backspace) {
            pendingLine_.chop(1);
        } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
            pendingLine_ += event->text();
        }
        // pendingLine_ is not part of screen_, so UpdateChangedLines would not notice the change.
        update();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty()) {
        screen_.QueueKey(text.at(0).unicode());
    } else {
        QWidget::keyPressEvent(event);
    }
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    // Closing the window while the engine waits for input ends the wait with what was typed.
    if (waiting_) {
        waiting_ = false;
        // ReadKey goes on to read a key after its wait, so it is given an Escape; ReadLine needs
        // none, as it takes pendingLine_.
        if (!readingLine_) screen_.QueueKey(0x1b);
    } else {
        emit closedByUser();
    }
    event->accept();
}

void ConsoleWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, QColor(0, 0, 0));
    painter.setFont(font_);
    painter.setPen(QColor(220, 220, 220));
    const QFontMetrics metrics(font_);
    // Places each character by its cell, whatever the font's own advance: one of two CP932 bytes
    // takes two cells. "A山" from column 0 puts 山 at column 1 and returns 3, which is where the
    // cursor bar goes while a line is typed.
    auto drawRow = [&](const std::string& text, int row, int firstColumn) {
        int column = firstColumn;
        const int baseline = kMargin + row * cellHeight_ + metrics.ascent();
        ForEachCharacter(text, [&](std::string_view glyph) {
            const int width = static_cast<int>(Cp932Length(glyph));
            painter.drawText(kMargin + column * cellWidth_, baseline,
                             QString::fromUtf8(glyph.data(), static_cast<qsizetype>(glyph.size())));
            column += width < 1 ? 1 : width;
        });
        return column;
    };
    for (int y = 1; y <= ScreenConsole::kLines; ++y)
        if (LineRect(y - 1).intersects(area)) drawRow(screen_.Line(y), y - 1, 0);
    int cursorColumn = screen_.CursorColumn() - 1;
    const int cursorRow = screen_.CursorLine() - 1;
    if (readingLine_) cursorColumn = drawRow(pendingLine_.toStdString(), cursorRow, cursorColumn);
    painter.fillRect(kMargin + cursorColumn * cellWidth_, kMargin + (cursorRow + 1) * cellHeight_ - 2, cellWidth_, 2,
                     QColor(200, 200, 200));
}

} // namespace kestal
