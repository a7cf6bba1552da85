// The main form's peak list: opening a list by the menu item, Ctrl+Y, the tool bar button and a
// double click; the combo filled once per load; a chosen peak filling the viewpoint and the
// picture file name; the status when peaks are left out; the sample's own list at start; the
// peaks of the list named in the picture with 山名を表示, also in a drawing ordered by a settings file.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <clocale>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/engine_state.h"
#include "engine/run_engine.h"
#include "frontend/Ryxunit1.h"
#include "frontend/console_window.h"
#include "frontend/settings_file.h"
#include "frontend/tests/qt_test_support.h"
#include "picture/text_raster.h"
#include "platform/cp932.h"
#include "platform/screen_console.h"
#include "terrain/gsi_mesh.h"
#include "tests/fixtures/format_writers.h"
#include "tests/fixtures/temp_folder.h"

using kestal::Engine;
using kestal::OpenDialog;
using kestal::TForm1;

class PeakListTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<kestal::fixtures::TempFolder> folder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TForm1> form;
    QStringList messages;
    int dialogsShown = 0;
    QString dialogAnswer; // the file the dialog returns; empty: the user cancels

    template <typename T> T* Control(const QString& name) { return kestal::qt_test::FindControl<T>(form.get(), name); }
    QString Text(const QString& edit) { return Control<QLineEdit>(edit)->text(); }
    QComboBox* Combo() { return Control<QComboBox>("ComboBox1"); }

    QString WriteList(const QString& name, const std::string& utf8) {
        const std::string path = folder->Path() + "/" + name.toStdString();
        std::ofstream(path, std::ios::binary) << kestal::Utf8ToCp932(utf8);
        return QString::fromStdString(path);
    }

    void WatchMessageBoxes() {
        auto* watch = new QTimer(form.get());
        connect(watch, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->accept();
            }
        });
        watch->start(5);
    }

    // Opens the combo as the user does and chooses the item.
    void Choose(int index) {
        form->ComboBox1Click();
        QVERIFY(index < Combo()->count());
        emit Combo()->activated(index);
    }

    // One 250 m mesh with a cone whose top stands at 35°40′00″ N 138°30′00″ E, 2000 m, in the
    // current folder.
    void WriteConeTerrain() {
        const auto cone = [](double latitude, double longitude) {
            const double km = std::hypot((latitude - 35 - 40 / 60.0) * 111, (longitude - 138.5) * 91);
            return std::max(200.0, 2000 - 150 * km);
        };
        kestal::fixtures::WriteSemFile(folder->Path(), 53, 38,
                                       kestal::GsiMeshForm(53, 38) == 2 ? kestal::fixtures::MeshForm::Full
                                                                        : kestal::fixtures::MeshForm::Compact,
                                       cone);
    }

    // The form looks north at the cone from 18.5 km south of it, 400 m above the sea (200 m above
    // the plain).
    void LookAtTheCone(TForm1& f) {
        auto edit = [&f](const char* name, const char* text) { f.findChild<QLineEdit*>(name)->setText(text); };
        edit("Edit3", "35");
        edit("Edit17", "30");
        edit("Edit18", "00");
        edit("Edit4", "138");
        edit("Edit19", "30");
        edit("Edit20", "00");
        edit("Edit5", "400");
        edit("Edit10", "0");
        edit("Edit7", "60");
        edit("Edit6", "5");
        edit("Edit2", "30");
        edit("Edit11", "240");
        edit("Edit12", "120");
        // The list's positions are on the data's datum, as the terrain's.
        f.findChild<QCheckBox*>("CheckBoxWgs84")->setChecked(false);
    }

    static QByteArray Bytes(const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QStringList Items() {
        QStringList items;
        for (int i = 0; i < Combo()->count(); ++i) items << Combo()->itemText(i);
        return items;
    }

private slots:
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void init() {
        folder = std::make_unique<kestal::fixtures::TempFolder>();
        engine = std::make_unique<Engine>();
        form = std::make_unique<TForm1>(*engine);
        messages.clear();
        dialogsShown = 0;
        dialogAnswer.clear();
        form->SetDialogRunner([this](OpenDialog& dialog) {
            ++dialogsShown;
            if (dialogAnswer.isEmpty()) return false;
            dialog.fileName = dialogAnswer;
            return true;
        });
    }

    void cleanup() {
        form.reset();
        engine.reset();
        folder.reset();
    }

    void theComboShowsItsTextAndIsEmptyBeforeAnyList() {
        QCOMPARE(Combo()->currentText(), QString("みねかごデータ"));
        form->ComboBox1Click();
        QCOMPARE(Combo()->count(), 0);
        emit Combo()->activated(0);
        QCOMPARE(Text("Edit3"), QString("35"));
    }

    void choosingAPeakFillsTheViewpoint_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("edits");    // Edit1, Edit3, Edit17, Edit18, Edit4, Edit19, Edit20, Edit5
        QTest::addColumn<QStringList>("captions"); // Button6, Button7, Button8
        QTest::newRow("the Fuji line") << 0 << QStringList{"富士山", "35", "21", "38", "138", "43", "39", "3776"}
                                       << QStringList{"北緯", "東経", "海抜"};
        QTest::newRow("south and west, minutes and seconds as plain numbers")
            << 1 << QStringList{"南峰", "12", "30", "45", "77", "5", "0"} + QStringList{"6768"}
            << QStringList{"南緯", "西経", "海抜"};
        QTest::newRow("a long name gives its first 6 bytes, never half a character")
            << 2 << QStringList{"南アル", "35", "40", "17", "138", "14", "31", "3192"}
            << QStringList{"北緯", "東経", "海抜"};
    }

    void choosingAPeakFillsTheViewpoint() {
        QFETCH(int, item);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, captions);
        dialogAnswer = WriteList("yama.ymd", "; 見本\r\n"
                                             "富士山 35.2138 138.4339 3776 静岡県\r\n"
                                             "南峰 -12.3045 -77.05 6768 \r\n"
                                             "南アルプス見本岳 35.4017 138.1431 3192 \r\n");
        // The height reference and the hemispheres start the other way round.
        Control<QPushButton>("Button8")->click();
        Control<QPushButton>("Button6")->click();
        Control<QPushButton>("Button7")->click();
        QCOMPARE(Control<QPushButton>("Button8")->text(), QString("地上"));
        form->f1Click();
        QCOMPARE(Combo()->currentText(), QString("みねかごデータ"));
        Choose(item);
        const QStringList names{"Edit1", "Edit3", "Edit17", "Edit18", "Edit4", "Edit19", "Edit20", "Edit5"};
        for (int i = 0; i < names.size(); ++i)
            QVERIFY2(Text(names[i]) == edits[i],
                     qPrintable(QString("%1: %2 instead of %3").arg(names[i], Text(names[i]), edits[i])));
        QCOMPARE(Control<QPushButton>("Button6")->text(), captions[0]);
        QCOMPARE(Control<QPushButton>("Button7")->text(), captions[1]);
        QCOMPARE(Control<QPushButton>("Button8")->text(), captions[2]);
        QCOMPARE(Control<QPushButton>("Button8")->toolTip(), QString("above the sea level"));
        QVERIFY(messages.isEmpty());
    }

    void theComboIsFilledOncePerLoadWithTheWholeNames() {
        dialogAnswer = WriteList("a.ymd", "富士山 35.2138 138.4339 3776 \nA南アルプス赤石 35.1 138.1 3120 \n");
        form->f1Click();
        QCOMPARE(Combo()->count(), 0);
        form->ComboBox1Click();
        form->ComboBox1Click();
        QCOMPARE(Items(), (QStringList{"富士山", "A南アルプス赤石"}));
        QCOMPARE(Combo()->currentText(), QString("みねかごデータ"));
        // Entering the combo fills it too.
        dialogAnswer = WriteList("b.ymd", "北岳 35.4028 138.1411 3193 \n");
        form->f1Click();
        QCOMPARE(Combo()->count(), 0);
        QFocusEvent focusIn(QEvent::FocusIn);
        QApplication::sendEvent(Combo(), &focusIn);
        QCOMPARE(Items(), QStringList{"北岳"});
    }

    void theOpenCommandIsBoundToTheMenuItemCtrlYTheButtonAndADoubleClick() {
        dialogAnswer = WriteList("a.ymd", "北岳 35.4028 138.1411 3193 \n");
        auto* item = form->findChild<QAction*>("f1");
        QVERIFY(item != nullptr);
        QCOMPARE(item->shortcut(), QKeySequence("Ctrl+Y"));
        item->trigger();
        QCOMPARE(dialogsShown, 1);
        Control<QToolButton>("SpeedButton3")->click();
        QCOMPARE(dialogsShown, 2);
        QTest::mouseDClick(Combo()->lineEdit(), Qt::LeftButton);
        QVERIFY(dialogsShown >= 3);
        QCOMPARE(form->OpenDialog1.fileName, dialogAnswer);
        QCOMPARE(form->OpenDialog1.title, QString("みねかごデータの読み込み"));
        QCOMPARE(form->Peaks().storedPeaks, 1);
    }

    void cancellingTheDialogKeepsTheListAndItsName() {
        const QString first = WriteList("a.ymd", "北岳 35.4028 138.1411 3193 \n");
        dialogAnswer = first;
        form->f1Click();
        form->ComboBox1Click();
        dialogAnswer.clear();
        form->f1Click();
        QCOMPARE(form->OpenDialog1.fileName, first);
        QCOMPARE(Items(), QStringList{"北岳"});
    }

    void twoFilesInOneListAreReadInOrder() {
        const QString a = WriteList("a.ymd", "A 35.1 138.1 100 \n");
        const QString b = WriteList("b.dat", "B 35.2 138.2 200 \n");
        form->LoadPeakList(b + "," + a);
        form->ComboBox1Click();
        QCOMPARE(Items(), (QStringList{"B", "A"}));
    }

    void aLatitudeThatIsNoNumberShowsTheConversionError() {
        form->LoadPeakList(WriteList("bad.ymd", "悪い山 N35.1 138.1 100 \n"));
        WatchMessageBoxes();
        Choose(0);
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains("'N35.1'"), qPrintable(messages[0]));
        // What was set before the error keeps its new value.
        QCOMPARE(Text("Edit1"), QString("悪い山"));
        QCOMPARE(Text("Edit4"), QString("138"));
    }

    void peaksBeyondTheListsCapacityAreNotStoredAndTheStatusSaysSo() {
        std::ostringstream text;
        for (int i = 1; i <= 5001; ++i) text << "P" << i << " 35.1 138.1 " << i << " \n";
        form->LoadPeakList(WriteList("many.ymd", text.str()));
        form->ComboBox1Click();
        QCOMPARE(Combo()->count(), 5000);
        QCOMPARE(Combo()->itemText(4999), QString("P5000"));
        // The whole message is shown: the status takes the lines it needs under the form.
        auto* label = form->findChild<QLabel*>("PeakListStatus");
        QVERIFY(label != nullptr);
        const QString status = label->text();
        QVERIFY2(status.contains("5000 座までです") && status.contains("5001 行目から後は読み込んでいません"),
                 qPrintable(status));
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QString("%1 high for %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
    }

    void aListWithoutNotesLeavesTheFormWithoutAStatusBar() {
        form->LoadPeakList(WriteList("a.ymd", "A 35.1 138.1 100 \n"));
        QVERIFY(form->findChild<QStatusBar*>() == nullptr);
    }

    void startedInTheProjectFolderTheSamplesPeaksAreOffered() {
        const kestal::fixtures::InFolder inside(folder->Path());
        QVERIFY(inside.Entered());
        folder->SubFolder("data/sample");
        WriteList("data/sample/YAMA.YMD", "見本岳 35.4017 138.1431 3150 架空\r\n");
        form->automaticDataFolder = "data/sample/";
        form->LoadStartupPeakList();
        QCOMPARE(form->OpenDialog1.fileName, QString("data/sample/YAMA.YMD"));
        Choose(0);
        QCOMPARE(Text("Edit1"), QString("見本岳"));
        QCOMPARE(Text("Edit5"), QString("3150"));
        // A list of the current folder is the user's and comes first.
        WriteList("YAMA.YMD", "自分の山 35.1 138.1 100 \r\n");
        auto second = std::make_unique<TForm1>(*engine);
        second->automaticDataFolder = "data/sample/";
        second->LoadStartupPeakList();
        QCOMPARE(second->OpenDialog1.fileName, QString());
        QCOMPARE(QString::fromStdString(kestal::PeakAt(second->Peaks(), 1).name), QString("自分の山"));
    }

    void aChosenPeakIsDrawnFromItsSummit() {
        const kestal::fixtures::InFolder inside(folder->Path());
        QVERIFY(inside.Entered());
        // One 250 m mesh with a cone whose top stands at 35°40′00″ N 138°30′00″ E, 2000 m.
        const auto cone = [](double latitude, double longitude) {
            const double km = std::hypot((latitude - 35 - 40 / 60.0) * 111, (longitude - 138.5) * 91);
            return std::max(200.0, 2000 - 150 * km);
        };
        kestal::fixtures::WriteSemFile(folder->Path(), 53, 38,
                                       kestal::GsiMeshForm(53, 38) == 2 ? kestal::fixtures::MeshForm::Full
                                                                        : kestal::fixtures::MeshForm::Compact,
                                       cone);
        form->LoadPeakList(WriteList("CONE.YMD", "CONEPEAK 35.4000 138.3000 2000 \r\n"));
        Choose(0);
        QCOMPARE(Text("Edit1"), QString("CONEPE"));
        form->SetEngineRunner([](Engine& e) { kestal::RunEngine(e); });
        form->SetPictureOpener([](const QString&) {});
        Control<QLineEdit>("Edit2")->setText("8");
        Control<QLineEdit>("Edit11")->setText("96");
        Control<QLineEdit>("Edit12")->setText("32");
        Control<QLineEdit>("Edit6")->setText("-10");
        form->DrawStartClick();
        const kestal::ScreenConsole& screen = form->Console()->Screen();
        QString report;
        for (int y = 1; y <= kestal::ScreenConsole::kLines; ++y)
            report += QString::fromStdString(screen.Line(y)) + '\n';
        QVERIFY2(QFileInfo::exists("CONEPE.BMP"), qPrintable(report));
        QCOMPARE(QFileInfo("CONEPE.BMP").size(), qint64{54 + 96 * 3 * 32});
        // The eye stands at the peak's height on its summit: above the 250 m grid's ground there,
        // by the little the ground between the nodes, an eighth of a kilometre or so from the top,
        // lies below the cone's sharp top.
        QVERIFY2(report.contains("視点の位置.北緯 :   35度40分 0秒") &&
                     report.contains("視点の位置.東経 :  138度30分 0秒"),
                 qPrintable(report));
        const QString heightLabel = "視点の位置.高さ :";
        const qsizetype at = report.indexOf(heightLabel);
        QVERIFY(at >= 0);
        const double aboveGround = report.mid(at + heightLabel.size(), 8).trimmed().toDouble();
        QVERIFY2(aboveGround > 0 && aboveGround < 100, qPrintable(report));
    }

    // The box names the peaks of the list the combo offers: the picture differs from the one drawn
    // without it and the peak table lies beside it; without the box the picture is exactly the
    // engine's own, with no table, also after a drawing with names.
    void peakNamesAreDrawnWithTheBoxAndOnlyWithIt() {
        if (kestal::FindLabelFont().file.empty()) QSKIP("no Noto Sans CJK font on this machine");
        const kestal::fixtures::InFolder inside(folder->Path());
        QVERIFY(inside.Entered());
        WriteConeTerrain();
        form->LoadPeakList(WriteList("CONE.YMD", "円錐山 35.4000 138.3000 2000 \r\n"
                                                 "南の山 35.2000 138.3000 900 \r\n"));
        LookAtTheCone(*form);
        kestal::EngineParams sent;
        form->SetEngineRunner([&sent](Engine& e) {
            sent = e.params;
            kestal::RunEngine(e);
        });
        QStringList opened;
        form->SetPictureOpener([&opened](const QString& file) { opened << file; });
        WatchMessageBoxes();
        QCheckBox* names = Control<QCheckBox>("CheckBoxPeakNames");
        QVERIFY(!names->isChecked()); // off for a new user

        struct Drawing {
            const char* file;
            bool names;
        };
        const Drawing drawings[] = {{"PLAIN", false}, {"NAMED", true}, {"AGAIN", false}};
        for (const Drawing& d : drawings) {
            Control<QLineEdit>("Edit1")->setText(d.file);
            names->setChecked(d.names);
            form->DrawStartClick();
            QVERIFY2(QFileInfo::exists(QString(d.file) + ".BMP"), d.file);
            QVERIFY2(QFileInfo::exists(QString(d.file) + ".csv") == d.names, d.file);
        }
        QCOMPARE(opened, (QStringList{"PLAIN.BMP", "NAMED.BMP", "AGAIN.BMP"}));
        QCOMPARE(messages, QStringList{});

        const QByteArray plain = Bytes("PLAIN.BMP"), named = Bytes("NAMED.BMP");
        QCOMPARE(named.size(), plain.size());
        QVERIFY(named != plain);
        QVERIFY(Bytes("AGAIN.BMP") == plain);
        // The same slots drawn by an engine of its own give the same bytes as the form's drawing.
        Engine own;
        own.params = sent;
        own.params.slot[4] = "/DOWN";
        kestal::RunEngine(own);
        QVERIFY(Bytes("OWN.BMP") == plain);

        // The table: the summit in view, seen; the peak behind the viewer is not in the picture.
        const QStringList table = QString::fromUtf8(Bytes("NAMED.csv")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(table.size(), 2);
        QVERIFY(table[0].startsWith("name,latitude,longitude,height,"));
        QVERIFY2(table[1].startsWith("円錐山,35.666667,138.500000,2000.0,") && table[1].endsWith(",1"),
                 qPrintable(table[1]));
    }

    // A settings file whose line 42 orders the drawing: line 47 decides whether the peaks of the
    // list its line 23 names are drawn, and a file that ends with line 44 or 46 draws without them.
    void aDrawingOrderedByASettingsFileFollowsLine47() {
        if (kestal::FindLabelFont().file.empty()) QSKIP("no Noto Sans CJK font on this machine");
        const kestal::fixtures::InFolder inside(folder->Path());
        QVERIFY(inside.Entered());
        WriteConeTerrain();
        const QString list = WriteList("CONE.YMD", "円錐山 35.4000 138.3000 2000 \r\n");
        form->LoadPeakList(list);
        form->OpenDialog1.fileName = list;
        LookAtTheCone(*form);
        form->SetEngineRunner([](Engine& e) { kestal::RunEngine(e); });
        form->SetPictureOpener([](const QString&) {});
        for (const auto& [file, on] : {std::pair{"PLAIN", false}, std::pair{"NAMED", true}}) {
            Control<QLineEdit>("Edit1")->setText(file);
            Control<QCheckBox>("CheckBoxPeakNames")->setChecked(on);
            form->DrawStartClick();
        }
        Control<QLineEdit>("Edit1")->setText("ROBOT");
        Control<QCheckBox>("CheckBoxPeakNames")->setChecked(true);
        std::vector<std::string> lines = form->SettingsLines();
        QCOMPARE(lines.size(), std::size_t{47});
        QCOMPARE(lines[46], std::string("ON"));
        lines[41] = "ON";

        struct Case {
            int lines;
            const char* line47;
            bool named;
        };
        const Case cases[] = {{47, "ON", true}, {47, "OFF", false}, {46, "", false}, {44, "", false}};
        for (const Case& c : cases) {
            const QString what = QString("%1 lines, line 47 %2").arg(c.lines).arg(c.line47);
            QFile::remove("ROBOT.BMP");
            QFile::remove("ROBOT.csv");
            std::vector<std::string> file(lines.begin(), lines.begin() + c.lines);
            if (c.lines == 47) file[46] = c.line47;
            const std::string bytes = kestal::SettingsFileText(file);
            QFile out("ROBOT.RXD");
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes.data(), static_cast<qint64>(bytes.size()));
            out.close();
            // A program started with the file: no list has been read yet.
            Engine robotEngine;
            TForm1 robot(robotEngine);
            QList<int> endings;
            robot.SetProgramEnder([&endings](int status) { endings << status; });
            robot.SetEngineRunner([](Engine& e) { kestal::RunEngine(e); });
            robot.SetPictureOpener([](const QString&) {});
            QVERIFY(robot.ReadSettings("ROBOT.RXD", false));
            QVERIFY2(endings == QList<int>{0}, qPrintable(what));
            QVERIFY2(Bytes("ROBOT.BMP") == Bytes(c.named ? "NAMED.BMP" : "PLAIN.BMP"), qPrintable(what));
            QVERIFY2(QFileInfo::exists("ROBOT.csv") == c.named, qPrintable(what));
            if (c.named) QVERIFY2(Bytes("ROBOT.csv") == Bytes("NAMED.csv"), qPrintable(what));
        }
    }
};

QTEST_MAIN(PeakListTest)
#include "peak_list_test.moc"
