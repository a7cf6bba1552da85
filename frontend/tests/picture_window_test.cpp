// The picture window: a finished drawing shown inside the program with where its file went, the
// readout of the dot under the mouse (the engine's own figures over ground and over a peak), zoom
// and 100 %, the last drawings as tabs, saving as PNG and BMP, copying, and the live view that
// follows the aim off the interface thread.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>
#include <clocale>
#include <cmath>
#include <memory>

#include "core/engine_state.h"
#include "engine/run_engine.h"
#include "engine/terrain_map.h"
#include "frontend/Ryxunit1.h"
#include "frontend/map_window.h"
#include "frontend/picture_window.h"
#include "frontend/tests/qt_test_support.h"
#include "platform/cp932.h"
#include "render/ground_point.h"
#include "render/peak_sight.h"
#include "terrain/gsi_mesh.h"
#include "tests/fixtures/format_writers.h"

using kestal::Engine;
using kestal::TForm1;
using kestal::TFormPicture;

namespace {

// A plain at 400 m with one summit of 3000 m at 35°42' N 138°33' E (decimal 35.7, 138.55).
double Summit(double latitude, double longitude) {
    const double north = (latitude - 35.7) * 111000, east = (longitude - 138.55) * 90000;
    return 400 + 2600 * std::exp(-(north * north + east * east) / (3000.0 * 3000.0));
}

} // namespace

class PictureWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<kestal::qt_test::CurrentTestFolder> folder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TForm1> form;

    template <typename T> T* Control(QWidget* parent, const QString& name) {
        return kestal::qt_test::FindControl<T>(parent, name);
    }
    QLineEdit* Edit(const QString& name) { return Control<QLineEdit>(form.get(), name); }
    void LeaveEdit(const QString& name, const QString& text) { kestal::qt_test::SetAndLeave(Edit(name), text); }

    // The view: 35°33' N 138°30' E, 900 m above sea level, facing north over the summit.
    void DrawTheSummit(const QString& name, const QString& direction = "10", const QString& distance = "40") {
        Edit("Edit1")->setText(name);
        Edit("Edit3")->setText("35");
        Edit("Edit17")->setText("33");
        Edit("Edit18")->setText("00");
        Edit("Edit4")->setText("138");
        Edit("Edit19")->setText("30");
        Edit("Edit20")->setText("00");
        Edit("Edit5")->setText("900");
        LeaveEdit("Edit2", distance);
        LeaveEdit("Edit10", direction);
        LeaveEdit("Edit6", "2");
        LeaveEdit("Edit11", "320");
        LeaveEdit("Edit12", "120");
        form->DrawStartClick();
    }

private slots:
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void init() {
        folder = std::make_unique<kestal::qt_test::CurrentTestFolder>();
        QVERIFY(folder->isValid());
        for (int c = 37; c <= 39; ++c) {
            const int meshForm = kestal::GsiMeshForm(53, c);
            kestal::fixtures::WriteSemFile(
                folder->path().toStdString(), 53, c,
                meshForm == 2 ? kestal::fixtures::MeshForm::Full : kestal::fixtures::MeshForm::Compact, Summit);
        }
        QFile list("YAMA.YMD");
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(kestal::Utf8ToCp932("; 山名 緯度 経度 標高\r\n試験岳 35.4200 138.3300 3000 \r\n").c_str());
        list.close();
        engine = std::make_unique<Engine>();
        kestal::ClearMissingFiles(engine->missingFiles);
        form = std::make_unique<TForm1>(*engine);
        form->SetEngineRunner([](Engine& e) { kestal::RunEngine(e); });
        form->SetPictureOpener([](const QString&) {});
        form->LoadPeakList("YAMA.YMD");
        Control<QAction>(form.get(), "I5")->trigger(); // no outside viewer
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() {
        form.reset();
        engine.reset();
        folder.reset();
    }

    void aDrawingIsShownWithItsFile() {
        DrawTheSummit("SUMMIT");
        TFormPicture* window = form->PictureWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(window->DrawingCount(), 1);
        QCOMPARE(window->View()->image().size(), QSize(320, 120));
        const QString file = QDir(folder->path()).absoluteFilePath("SUMMIT.BMP");
        QVERIFY2(Control<QLabel>(window, "FileLabel")->text().contains(QDir::toNativeSeparators(file)),
                 qPrintable(Control<QLabel>(window, "FileLabel")->text()));
        QCOMPARE(Control<QTabBar>(window, "PictureTabs")->tabText(0), QString("SUMMIT.BMP"));
        QString opened;
        window->SetUrlOpener([&opened](const QString& path) { opened = path; });
        QTest::mouseClick(Control<QToolButton>(window, "ButtonFolder"), Qt::LeftButton);
        QCOMPARE(QDir(opened), QDir(folder->path()));
        QVERIFY(!Control<QLabel>(window, "WarningLabel")->isVisibleTo(window));

        // A drawing that misses a mesh in its view (facing east, to 60 km) says so under its picture.
        // The turn would draw live previews beside it; this test wants the drawings alone.
        Control<QCheckBox>(window, "LiveCheck")->setChecked(false);
        QVERIFY(QFile::remove(QString::fromStdString(kestal::fixtures::MeshFileName(53, 39, ".SEM"))));
        DrawTheSummit("MISSING", "80", "60");
        QCOMPARE(window->DrawingCount(), 2);
        QLabel* warning = Control<QLabel>(window, "WarningLabel");
        QVERIFY(warning->isVisibleTo(window));
        QVERIFY2(warning->text().contains("5339.SEM"), qPrintable(warning->text()));
    }

    // The readout gives the engine's figures: over the summit its name, height and distance as the
    // peak sighting has them, over the plain the ground point the engine's depth plane holds.
    void hoverReadsTheEnginesFigures() {
        DrawTheSummit("READ");
        TFormPicture* window = form->PictureWindow();
        const kestal::ShownDrawing* shown = window->Current();
        QVERIFY(shown != nullptr && shown->sight);
        const std::vector<kestal::PeakSight> peaks =
            kestal::SightPeaks(*shown->sight, {{"試験岳", 35.7, 138.55, 3000}});
        QCOMPARE(peaks.size(), std::size_t{1});
        QVERIFY(peaks[0].visible);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->View()->fitToWindow();
        QLabel* readout = Control<QLabel>(window, "ReadoutLabel");
        const QPointF summitDot(std::round(peaks[0].x), std::round(peaks[0].y) + 1);
        QTest::mouseMove(window->View(), window->View()->widgetPointOf(summitDot).toPoint());
        const QString overSummit = readout->text();
        QVERIFY2(overSummit.contains(QString("山：試験岳 3000 m %1 km").arg(peaks[0].distance / 1000, 0, 'f', 1)),
                 qPrintable(overSummit));

        // A dot of the plain below the summit, read by the engine directly.
        const QPointF plainDot(std::round(peaks[0].x), 110);
        const std::optional<kestal::DotReading> reading = kestal::ReadDot(*shown->sight, plainDot.x(), plainDot.y());
        QVERIFY(reading && reading->ground);
        QVERIFY2(std::abs(reading->height - 400) < 2, qPrintable(QString::number(reading->height)));
        QTest::mouseMove(window->View(), window->View()->widgetPointOf(plainDot).toPoint());
        const QString overPlain = readout->text();
        const QString height = QString("標高 %1 m").arg(std::llround(reading->height));
        QVERIFY2(overPlain.contains(height), qPrintable(overPlain));
        QVERIFY2(overPlain.contains(
                     QString("距離 %1 km").arg(reading->distance / 1000, 0, 'f', reading->distance < 10000 ? 2 : 1)),
                 qPrintable(overPlain));
        QVERIFY2(overPlain.contains("北緯 35°") && overPlain.contains("東経 138°"), qPrintable(overPlain));
        QVERIFY2(!overPlain.contains("山："), qPrintable(overPlain));

        // A click keeps the readout and copies it.
        QTest::mouseClick(window->View(), Qt::LeftButton, {}, window->View()->widgetPointOf(plainDot).toPoint());
        QVERIFY(QApplication::clipboard()->text().contains(height));
        QTest::mouseMove(window->View(), window->View()->widgetPointOf(summitDot).toPoint());
        QVERIFY2(readout->text().contains(height), qPrintable(readout->text()));
    }

    void zoomAndActualSize() {
        DrawTheSummit("ZOOM");
        TFormPicture* window = form->PictureWindow();
        window->resize(1000, 700);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        kestal::PictureView* view = window->View();
        QVERIFY(view->fitting());
        const double fit = view->scale();
        QVERIFY2(fit > 1, qPrintable(QString::number(fit))); // 320 dots in a wider window
        QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QVERIFY(std::abs(view->scale() - fit * 1.25) < 1e-9);
        QTest::mouseClick(Control<QToolButton>(window, "Button100"), Qt::LeftButton);
        QCOMPARE(view->scale(), 1.0);
        QTest::mouseClick(Control<QToolButton>(window, "ButtonFit"), Qt::LeftButton);
        QCOMPARE(view->scale(), fit);
    }

    void saveAndCopy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("PNG") << "saved.png" << QByteArray("\x89PNG", 4);
        QTest::newRow("BMP") << "saved.bmp" << QByteArray("BM");
    }

    void saveAndCopy() {
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        DrawTheSummit("SAVE");
        TFormPicture* window = form->PictureWindow();
        window->SetSaveDialogRunner([&] { return folder->filePath(name); });
        QTest::mouseClick(Control<QToolButton>(window, "ButtonSave"), Qt::LeftButton);
        QFile saved(folder->filePath(name));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.read(magic.size()), magic);
        saved.close();
        QImage back(folder->filePath(name));
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32),
                 window->View()->image().convertToFormat(QImage::Format_RGB32));
        QTest::mouseClick(Control<QToolButton>(window, "ButtonCopy"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 window->View()->image().convertToFormat(QImage::Format_RGB32));
    }

    void theLastDrawingsStayAtHand() {
        TFormPicture window;
        for (int i = 1; i <= 10; ++i) {
            QImage image(8, 4, QImage::Format_RGB32);
            image.fill(QColor(i * 20, 0, 0));
            window.AddDrawing({QString("/pictures/P%1.BMP").arg(i), image, nullptr, {}, {}, {}});
        }
        QTabBar* tabs = Control<QTabBar>(&window, "PictureTabs");
        QCOMPARE(tabs->count(), 8);
        QCOMPARE(tabs->tabText(0), QString("P10.BMP"));
        QCOMPARE(tabs->tabText(7), QString("P3.BMP"));
        tabs->setCurrentIndex(2);
        QCOMPARE(window.View()->image().pixelColor(0, 0), QColor(8 * 20, 0, 0));
    }

    // The map: the terrain around the viewpoint; a click there moves the viewpoint to the place
    // clicked, a drag of the wedge turns the view.
    void mapPlacesTheViewpoint() {
        DrawTheSummit("MAP");
        Control<QAction>(form.get(), "MapWindowItem")->trigger();
        kestal::TFormMap* window = form->MapWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        kestal::MapView* view = window->View();
        const kestal::TerrainMap& map = view->map();
        QCOMPARE(map.size, TForm1::kMapDots);
        QVERIFY(map.problem.empty());
        double latitude = 0, longitude = 0;
        const QPointF dot(300, 120);
        kestal::MapPlaceOf(map, dot.x(), dot.y(), latitude, longitude);
        // The boxes are on WGS84 (the new user's setting): the place is carried there.
        latitude += map.latitudeShift;
        longitude += map.longitudeShift;
        QTest::mouseClick(view, Qt::LeftButton, {}, view->widgetPointOf(dot).toPoint());
        const QPointF clickedAt = view->dotAt(QPointF(view->widgetPointOf(dot).toPoint()));
        const double tolerance = 1.5 * map.metresPerDot / 111000.0 + 1 / 3600.0; // a dot and a second
        const double shownLatitude = Edit("Edit3")->text().toDouble() + Edit("Edit17")->text().toDouble() / 60 +
                                     Edit("Edit18")->text().toDouble() / 3600;
        const double shownLongitude = Edit("Edit4")->text().toDouble() + Edit("Edit19")->text().toDouble() / 60 +
                                      Edit("Edit20")->text().toDouble() / 3600;
        QVERIFY2(std::abs(shownLatitude - latitude) < tolerance,
                 qPrintable(QString("%1 for %2 (dot %3)").arg(shownLatitude).arg(latitude).arg(clickedAt.y())));
        QVERIFY2(std::abs(shownLongitude - longitude) < 2 * tolerance,
                 qPrintable(QString("%1 for %2").arg(shownLongitude).arg(longitude)));
        // The map is centred on the new viewpoint.
        QVERIFY(std::abs(view->map().latitude + view->map().latitudeShift - latitude) < tolerance);

        // Dragging inside the wedge (facing 10 degrees) to due east of the viewpoint faces east.
        const double centre = (map.size - 1) / 2.0;
        const QPoint inWedge = view->widgetPointOf(QPointF(centre + 5, centre - 60)).toPoint();
        const QPoint east = view->widgetPointOf(QPointF(centre + 80, centre)).toPoint();
        QTest::mousePress(view, Qt::LeftButton, {}, inWedge);
        QMouseEvent move(QEvent::MouseMove, QPointF(east), view->mapToGlobal(QPointF(east)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, east);
        QVERIFY2(std::abs(Edit("Edit10")->text().toDouble() - 90) < 1, qPrintable(Edit("Edit10")->text()));
    }

    // Turning the view redraws it at once, off the interface thread: a reduced picture first,
    // then the whole one, both with their readout.
    void liveViewFollowsTheAim() {
        DrawTheSummit("LIVE");
        TFormPicture* window = form->PictureWindow();
        QSignalSpy shown(form.get(), &TForm1::livePictureShown);
        Control<QScrollBar>(form.get(), "ScrollBar6")->setValue(150);
        QVERIFY(shown.wait(20000));
        QCOMPARE(shown.first().first().toBool(), true);
        if (shown.size() < 2) QVERIFY(shown.wait(20000));
        QCOMPARE(shown.at(1).first().toBool(), false);
        QCOMPARE(Control<QTabBar>(window, "PictureTabs")->tabText(0), QString("ライブ"));
        QCOMPARE(window->View()->image().size(), QSize(320, 120));
        QVERIFY(!window->ReadoutText(QPointF(160, 60)).isEmpty());
        QCOMPARE(window->DrawingCount(), 2); // the live view and the drawing
        QVERIFY(!QFileInfo::exists("LIVE4.BMP"));
    }
};

QTEST_MAIN(PictureWindowTest)
#include "picture_window_test.moc"
