// The compass picture and the engine's console window.

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QtTest>
#include <clocale>
#include <cmath>
#include <numbers>

#include "frontend/compass.h"
#include "frontend/console_window.h"

using kestal::ConsoleWindow;

namespace {

// The alpha byte is ff because QImage::pixel returns opaque colours for an RGB32 image; without it
// the comparisons would never match.
constexpr QRgb kBackground = 0xffc0c0c0, kWhite = 0xffffffff, kBlue = 0xff0000ff;

// The dot at the bearing (degrees from north, clockwise) and radius (dots) from the centre of a
// 59 x 60 compass.
QPoint At(double bearing, double radius) {
    // Sine goes to x and cosine is subtracted from y because image rows grow downwards. Bearing 90
    // at radius 15 gives (30 + 15, 30 - 0) = (45, 30), a dot right of the centre.
    const double b = bearing * std::numbers::pi / 180;
    return {static_cast<int>(std::lround(30 + radius * std::sin(b))),
            static_cast<int>(std::lround(30 - radius * std::cos(b)))};
}

} // namespace

// Each test builds its own canvas or console, so the tests can run in any order and share no
// state.
class CompassConsoleTest : public QObject {
    Q_OBJECT

private slots:
    // On Unix QApplication takes the locale from the environment. Setting the numeric part back to
    // "C" afterwards keeps the point as the decimal sign for C number functions.
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void compassShowsTheViewAsABlueWedge_data() {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QList<double>>("blueBearings"); // at 15 dots from the centre
        QTest::addColumn<QList<double>>("whiteBearings");
        QTest::newRow("north, 60 degrees") << 0 << 60 << QList<double>{0, 20, -20} << QList<double>{45, -45, 100, 200};
        QTest::newRow("east, 60 degrees") << 90 << 60 << QList<double>{90, 70, 110} << QList<double>{45, 135, 200, 300};
        // A bearing of -135 is the same as 225. With an angle of 120 the wedge spans 165 to 285,
        // so 180 and 270 lie inside it while 20 and 100 lie outside.
        QTest::newRow("south-west, wide") << -135 << 120 << QList<double>{225, 180, 270} << QList<double>{20, 100};
        QTest::newRow("full circle") << 0 << 360 << QList<double>{0, 45, 100, 200, 300} << QList<double>{};
        // The empty blue list also makes the count at the end of the test demand that no dot of
        // the whole canvas is blue.
        QTest::newRow("one degree is not filled") << 0 << 1 << QList<double>{} << QList<double>{45, 100, 200, 300};
        QTest::newRow("no angle is not filled") << 30 << 0 << QList<double>{} << QList<double>{45, 100, 200, 300};
    }

    void compassShowsTheViewAsABlueWedge() {
        QFETCH(int, direction);
        QFETCH(int, angle);
        QFETCH(QList<double>, blueBearings);
        QFETCH(QList<double>, whiteBearings);
        // The size must stay 59 x 60, since At() works from the fixed centre (30, 30).
        QImage canvas(59, 60, QImage::Format_RGB32);
        kestal::PaintCompass(canvas, direction, angle, kBackground);
        for (double bearing : blueBearings)
            QVERIFY2(canvas.pixel(At(bearing, 15)) == kBlue, qPrintable(QString("bearing %1").arg(bearing)));
        for (double bearing : whiteBearings)
            QVERIFY2(canvas.pixel(At(bearing, 15)) == kWhite, qPrintable(QString("bearing %1").arg(bearing)));
        // Outside the disc the box keeps its colour.
        for (const QPoint corner : {QPoint(1, 1), QPoint(57, 1), QPoint(1, 58), QPoint(57, 58)})
            QVERIFY2(canvas.pixel(corner) == kBackground,
                     qPrintable(QString("corner %1, %2").arg(corner.x()).arg(corner.y())));
        // Counting over the whole canvas finds blue that the sampled bearings would miss, such as
        // a thin line drawn for a one-degree view.
        int blue = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) blue += canvas.pixel(x, y) == kBlue;
        QCOMPARE(blue > 0, !blueBearings.isEmpty());
    }

    void floodFillStopsAtTheBorder() {
        QImage canvas(10, 10, QImage::Format_RGB32);
        canvas.fill(kWhite);
        // The black column x = 5 runs from top to bottom without a gap and parts the canvas into
        // two white halves.
        for (int i = 0; i < 10; ++i) canvas.setPixel(5, i, 0xff000000);
        kestal::FloodFillToBorder(canvas, QPoint(1, 1), 0xff000000, kBlue);
        // The fill began at (1, 1), so (4, 9) shows that it reached the far end of its own half,
        // and (6, 0) that it did not cross the column.
        QCOMPARE(canvas.pixel(4, 9), kBlue);
        QCOMPARE(canvas.pixel(6, 0), kWhite);
        // Starting on the border fills nothing.
        kestal::FloodFillToBorder(canvas, QPoint(5, 5), 0xff000000, 0xffff0000);
        QCOMPARE(canvas.pixel(5, 5), QRgb{0xff000000});
    }

    void consoleWindowOpensWithOutputAndClosesWhenTheEngineSays() {
        ConsoleWindow console;
        QVERIFY(!console.isVisible());
        console.Clear();
        console.WriteLine("視点の位置.高さ : 3192");
        QVERIFY(console.isVisible());
        // Screen lines count from 1, and the text written after Clear() stands on the first.
        QCOMPARE(QString::fromStdString(console.Screen().Line(1)), QString("視点の位置.高さ : 3192"));
        console.Close();
        QVERIFY(!console.isVisible());
        // Closing is not final: the next output brings the window back.
        console.Write("x");
        QVERIFY(console.isVisible());
    }

    // The window holds the 80 x 25 screen and little more: the 80th column and the 25th line are
    // shown, and the text reaches close to the window's right and bottom edges.
    void consoleWindowIsTheSizeOfItsScreen() {
        // The -1 stands for a picture with no lit dot, so a blank window fails the checks below.
        struct Extent {
            int right = -1, bottom = -1;
        };
        auto litExtent = [](const QImage& shot) {
            Extent extent;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (qGray(shot.pixel(x, y)) > 128) {
                        extent.right = std::max(extent.right, x);
                        extent.bottom = std::max(extent.bottom, y);
                    }
            return extent;
        };
        // Each shot uses a fresh console: a row of M on the first line, then a single M at column
        // 1 of the last line, which marks the lower edge.
        auto shotOf = [](int columns) {
            ConsoleWindow console;
            console.Clear();
            console.Write(std::string(static_cast<std::size_t>(columns), 'M'));
            console.GoTo(1, kestal::ScreenConsole::kLines);
            console.Write("M");
            return console.grab().toImage();
        };
        const QImage full = shotOf(kestal::ScreenConsole::kColumns);
        const Extent wide = litExtent(full);
        // If the window cut off the 80th column, rows of 80 and 79 letters would end at the same
        // dot, so comparing the two shots needs no knowledge of the font's width.
        const Extent narrower = litExtent(shotOf(kestal::ScreenConsole::kColumns - 1));
        QVERIFY2(wide.right > narrower.right, "the 80th column is not shown");
        QVERIFY2(wide.right >= full.width() * 9 / 10,
                 qPrintable(QString("text ends at %1 of a window %2 wide").arg(wide.right).arg(full.width())));
        QVERIFY2(wide.bottom >= full.height() * 9 / 10,
                 qPrintable(QString("text ends at %1 of a window %2 high").arg(wide.bottom).arg(full.height())));
    }

    void keyCheckLetsTheFormHandleEvents() {
        ConsoleWindow console;
        console.Clear();
        bool delivered = false;
        // A zero timer fires only when events are processed, so the flag can be set only if
        // KeyPressed() lets them through while finding no key.
        QTimer::singleShot(0, [&] { delivered = true; });
        QVERIFY(!console.KeyPressed());
        QVERIFY(delivered);
    }

    void keysTypedIntoTheWindowReachTheEngine() {
        ConsoleWindow console;
        console.Clear();
        QTest::keyClick(&console, Qt::Key_Q, Qt::NoModifier);
        QVERIFY(console.KeyPressed());
        QCOMPARE(console.ReadKey(), int('q'));
        // ReadKey() takes the key out of the queue, so nothing is left waiting.
        QVERIFY(!console.KeyPressed());
    }

    void readLineTakesTheTypedLine() {
        ConsoleWindow console;
        console.Clear();
        console.Write("出力ファイル名: ");
        QTimer::singleShot(0, [&] {
            QTest::keyClicks(&console, "FUJX");
            QTest::keyClick(&console, Qt::Key_Backspace);
            QTest::keyClicks(&console, "I");
            QTest::keyClick(&console, Qt::Key_Return);
        });
        QCOMPARE(QString::fromStdString(console.ReadLine()), QString("FUJI"));
    }
};

// Makes the QApplication that the widgets need. The .moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(CompassConsoleTest)
#include "compass_console_test.moc"
