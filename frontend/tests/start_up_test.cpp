// The program from start to end: the first start with the welcome form, the start-up settings
// saved at exit and shown at the next start, a settings file named on the command line, unattended
// drawing by the real program, the About box, help, and a drawing's cost in event-loop turns.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <memory>

#include "engine/run_engine.h"
#include "formats/peak_file.h"
#include "frontend/console_window.h"
#include "frontend/help_window.h"
#include "frontend/settings_file.h"
#include "frontend/start_up.h"
#include "frontend/system_error_text.h"
#include "frontend/tests/qt_test_support.h"
#include "platform/block_file.h"
#include "terrain/gsi_mesh.h"
#include "tests/fixtures/format_writers.h"

using kestal::KestalProgram;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Read directly by the test once the drawing is over.
    int paints = 0;
    // Returns false so that the event goes on to the widget, which still paints itself. Counting
    // must not change what is counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Heights from 100 to 700, as the product of sine and cosine stays between -1 and 1. The height
// depends on the position alone, so every file format written from it describes the same land and
// neighbouring meshes join without a step.
double Hills(double latitude, double longitude) {
    return 400 + 300 * std::sin(latitude * 40) * std::cos(longitude * 30);
}

} // namespace

// A test first puts its files into the folder and then calls Start(), which runs the start-up as
// the program does, in this process. The tests use relative names such as "KESTAL.INI" beside
// folder->filePath(), so they depend on the test folder being the current one.
class StartUpTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<kestal::qt_test::CurrentTestFolder> folder;
    // Statuses given to the program's ender, for all programs started within one test; init()
    // empties it.
    QList<int> endings;

    // The ender records the status, so a program that ends itself leaves the test running and its
    // forms can still be examined. The caller owns the program, and a block around it decides when
    // it is gone.
    std::unique_ptr<KestalProgram> Start(const QStringList& arguments = {}) {
        auto program = kestal::StartKestal(arguments, [this](int status) { endings << status; });
        program->Form1->SetPictureOpener([](const QString&) {});
        return program;
    }

    template <typename T> static T* Control(QWidget* form, const QString& name) {
        return kestal::qt_test::FindControl<T>(form, name);
    }

    void WriteLines(const QString& name, const QStringList& lines) {
        std::vector<std::string> text;
        for (const QString& line : lines) text.push_back(line.toStdString());
        // SettingsFileText gives the bytes the settings reader expects; the peak lists and the
        // .complete files of the later tests are written the same way.
        const std::string bytes = kestal::SettingsFileText(text);
        QFile file(folder->filePath(name));
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(name));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    // A settings file for a small view over the 250 m terrain of WriteTerrain.
    QStringList ViewLines(const QString& name, const QString& colourMode, const QString& drawAtOnce) {
        return {name,  "5",     "35.4000",  "138.3000", "900",  "0",   "60",   "1",    "2",        "0",    "96",
                "32",  "AUTO",  colourMode, "OFF",      "500",  "530", "北緯", "東経", "海抜",     "29",   "30",
                "",    "",      "",         "3",        "OFF",  "OFF", "OFF",  "OFF",  "0",        "2900", "0.133",
                "OFF", "/%1.0", "OFF",      "OFF",      "12月", "20",  "6",    "40",   drawAtOnce, "",     ""};
    }

    void WriteTerrain() {
        const std::string here = folder->path().toStdString();
        // The writer has to use the form that GsiMeshForm reports for this mesh, where 2 stands
        // for the full one. Mesh 5338 reaches from 35°20' to 36° north and from 138° to 139° east,
        // so the viewpoint of ViewLines lies inside it.
        const int form = kestal::GsiMeshForm(53, 38);
        kestal::fixtures::WriteSemFile(
            here, 53, 38, form == 2 ? kestal::fixtures::MeshForm::Full : kestal::fixtures::MeshForm::Compact, Hills);
    }

private slots:
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    // No program is started here, because what a start does depends on the files and arguments
    // each test prepares.
    void init() {
        folder = std::make_unique<kestal::qt_test::CurrentTestFolder>();
        QVERIFY(folder->isValid());
        endings.clear();
    }

    void cleanup() { folder.reset(); }

    void firstStartGreetsAndTheNextShowsTheSavedSettings() {
        {
            // The block ends the first program completely before the second start, as two runs
            // after one another would.
            auto program = Start();
            QVERIFY(program->Form1->isVisible());
            QVERIFY(program->Ryxinit->isVisible());
            QVERIFY(program->Ryxinit->windowFlags() & Qt::WindowStaysOnTopHint);
            QCOMPARE(program->Ryxinit->windowTitle(), QString("ようこそ"));
            const QStringList memo =
                Control<QPlainTextEdit>(program->Ryxinit.get(), "Memo1")->toPlainText().split('\n');
            // The count fixes the whole text's length; the first and fourth lines are compared as
            // samples.
            QCOMPARE(memo.size(), 23);
            QCOMPARE(memo.first(), QString("初めてKestalを利用される方へ"));
            QCOMPARE(memo[3], QString("　[ﾌｧｲﾙ]→[地形データの指定]を選び、"));
            QVERIFY(!program->AboutBox->isVisible());
            QTest::mouseClick(Control<QPushButton>(program->Ryxinit.get(), "Button1"), Qt::LeftButton);
            QVERIFY(!program->Ryxinit->isVisible());
            // The keys that close a dialog close it too.
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                // The form was closed by the step before, so it has to be shown again for each
                // key.
                program->Ryxinit->show();
                QTest::keyClick(program->Ryxinit.get(), key);
                QVERIFY2(!program->Ryxinit->isVisible(), qPrintable(QKeySequence(key).toString()));
            }

            // Two values that can only reach the second program through the saved file.
            Control<QLineEdit>(program->Form1.get(), "Edit1")->setText("NEXT");
            Control<QLineEdit>(program->Form1.get(), "Edit5")->setText("1234");
            // Shows that the file found below was written by closing the form and not by the
            // start.
            QVERIFY(!QFile::exists("KESTAL.INI"));
            program->Form1->close(); // "終了時の設定を保存" is checked as the form starts
            QCOMPARE(endings, QList<int>{0});
            QVERIFY(QFile::exists("KESTAL.INI"));
        }
        auto program = Start();
        // The settings file now exists, so this is no longer a first start and the welcome form
        // stays hidden.
        QVERIFY(!program->Ryxinit->isVisible());
        QVERIFY(program->Form1->isVisible());
        QCOMPARE(Control<QLineEdit>(program->Form1.get(), "Edit1")->text(), QString("NEXT"));
        QCOMPARE(Control<QLineEdit>(program->Form1.get(), "Edit5")->text(), QString("1234"));
    }

    void exitWithoutTheSaveOptionWritesNothing() {
        auto program = Start();
        // Saving at exit is on when the form starts, so one trigger turns it off.
        Control<QAction>(program->Form1.get(), "I4")->trigger();
        QTest::mouseClick(Control<QToolButton>(program->Form1.get(), "SpeedButton2"), Qt::LeftButton);
        QCOMPARE(endings, QList<int>{0});
        QVERIFY(!QFile::exists("KESTAL.INI"));
    }

    void missingArgumentFileFallsBackToVarazad() {
        QStringList lines = ViewLines("VARAZAD", "3.カラー", "OFF");
        // The name given on the command line does not exist, so the start falls back to this file.
        WriteLines("VARAZAD.RXD", lines);
        auto program = Start({"MISSING.RXD"});
        QCOMPARE(Control<QLineEdit>(program->Form1.get(), "Edit1")->text(), QString("VARAZAD"));
        QCOMPARE(Control<QLineEdit>(program->Form1.get(), "Edit5")->text(), QString("900"));
        QVERIFY(!program->Ryxinit->isVisible());
        QVERIFY(program->Form1->isVisible());
        QVERIFY(!program->Form1->EndStatus());
    }

    void argumentFileIsReadInsteadOfTheStartUpFile() {
        WriteLines("KESTAL.INI", ViewLines("INI", "3.カラー", "OFF"));
        WriteLines("VIEW.RXD", ViewLines("VIEW", "3.カラー", "OFF"));
        auto program = Start({"VIEW.RXD"});
        QCOMPARE(Control<QLineEdit>(program->Form1.get(), "Edit1")->text(), QString("VIEW"));
    }

    // The real program, without a display: a settings file whose line 42 is "ON" draws and ends.
    void unattendedDrawingByTheProgram_data() {
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("written");
        QTest::newRow("inside the data") << "35.4000" << 0 << true;
        // 80° north lies far outside mesh 5338. The engine then finds nothing to draw, and the
        // program has to say so by its exit status.
        QTest::newRow("outside the data") << "80.0000" << 1 << false;
    }

    void unattendedDrawingByTheProgram() {
        QFETCH(QString, latitude);
        QFETCH(int, status);
        QFETCH(bool, written);
        WriteTerrain();
        QStringList lines = ViewLines("HILLS", "3.カラー", "ON");
        lines[2] = latitude;
        WriteLines("view.RXD", lines);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt's offscreen platform needs no display, so the test also runs where there is none.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        // The settings file is named without a folder, and the terrain is looked for and the
        // picture written there too.
        program.setWorkingDirectory(folder->path());
        program.start(KESTAL_PROGRAM, {"view.RXD"});
        QVERIFY(program.waitForFinished(60000));
        // Read before the checks, so that a failing one can show what the program said.
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        // Comes before the exit code, which means nothing after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == status, qPrintable(errors));
        QFileInfo picture(folder->filePath("HILLS.BMP"));
        QCOMPARE(picture.exists(), written);
        // A bitmap has 54 bytes of headers. A row is 96 dots of 3 bytes, 288 in all, which is a
        // multiple of 4 and needs no filling; 32 rows make 9216, together 9270 bytes.
        if (written) QCOMPARE(picture.size(), qint64{54 + 96 * 3 * 32});
        if (!written) QVERIFY2(errors.contains("経緯度の指定値が範囲を超えています"), qPrintable(errors));
    }

    // The view of ViewLines, 35°40' north and 138°30' east, lies in the 50 m mesh 533844. A settings
    // file that orders the drawing is read whole first: the data files it names (lines
    // 24, 25, 43 and 44) serve the drawing, whose picture is the engine's own with the same options
    // and data, and the file itself is not written over, even with 設定ファイルを自動作成 on.
    void unattendedDrawingUsesTheFilesData_data() {
        QTest::addColumn<QString>("code"); // line 26
        QTest::addColumn<int>("line");     // the line naming the data file, 0 none
        QTest::addColumn<QString>("file");
        QTest::newRow("250 m mesh") << "0" << 44 << "data/5338.SEM";
        QTest::newRow("50 m mesh") << "4" << 43 << "data/533844.MEM";
        QTest::newRow("Kashmir mesh") << "2" << 24 << "data/SEM.MSH";
        QTest::newRow("USGS DEM") << "1" << 25 << "data/JN_DEM.BIL";
        // Code 3 names no file at all, so the terrain has to be found in the current folder.
        QTest::newRow("automatic, the current folder") << "3" << 0 << "5338.SEM";
    }

    void unattendedDrawingUsesTheFilesData() {
        QFETCH(QString, code);
        QFETCH(int, line);
        QFETCH(QString, file);
        namespace fx = kestal::fixtures;
        QDir().mkpath("data");
        const std::string data = folder->filePath("data").toStdString();
        const fx::MeshForm form = kestal::GsiMeshForm(53, 38) == 2 ? fx::MeshForm::Full : fx::MeshForm::Compact;
        if (code == "0") fx::WriteSemFile(data, 53, 38, form, Hills);
        if (code == "3") fx::WriteSemFile(folder->path().toStdString(), 53, 38, form, Hills);
        // Writes mesh 533844 with its eight neighbours. The viewpoint, 35°40' and 138°30', is the
        // south-west corner of 533844, where four meshes meet, so that one file alone would not
        // surround it.
        if (code == "4")
            for (int R = 3; R <= 5; ++R)
                for (int C = 3; C <= 5; ++C) fx::WriteMemFile(data, 53, 38, R, C, Hills);
        if (code == "2")
            fx::WriteKashmirFiles(data, "SEM.MSH",
                                  {"533833", "533834", "533835", "533843", "533844", "533845", "533853", "533854"},
                                  Hills);
        // The four bounds, 35.5 to 35.85 north and 138.3 to 138.7 east, enclose the viewpoint at
        // 35.667 and 138.5.
        if (code == "1") fx::WriteDcwFile(data + "/JN_DEM.BIL", 5, Hills, {35.5, 35.85, 138.3, 138.7});
        QStringList lines = ViewLines("HILLS", "3.カラー", "ON");
        lines[25] = code;
        lines[27] = "ON"; // 設定ファイルを自動作成: HILLS.RXD, the file itself
        // Turns the line number into an index. The automatic case has 0 and leaves the lines as
        // they are.
        if (line != 0) lines[line - 1] = folder->filePath(file);
        WriteLines("HILLS.RXD", lines);
        QFile ordering("HILLS.RXD");
        QVERIFY(ordering.open(QIODevice::ReadOnly));
        const QByteArray before = ordering.readAll();
        // Closed so that the program can use the file freely and the same object can be opened
        // again afterwards.
        ordering.close();

        auto program = Start({"HILLS.RXD"});
        QCOMPARE(endings, QList<int>{0});
        kestal::Engine& engine = program->engine;
        // Without this check the comparison of pictures could pass although neither engine had
        // found any terrain.
        QVERIFY2(!engine.found.noTerrain, engine.found.warning.c_str());
        QVERIFY(ordering.open(QIODevice::ReadOnly));
        QCOMPARE(ordering.readAll(), before);

        // The engine alone, with the options and the data folder the program gave it.
        kestal::Engine alone;
        kestal::ClearMissingFiles(alone.missingFiles);
        alone.params = engine.params;
        // Slot 4 names the picture. Changing it keeps the two results apart as HILLS.BMP and
        // ALONE.BMP; the other options stay those of the program.
        alone.params.slot[4] = "/DALONE";
        kestal::RunEngine(alone);
        QVERIFY(alone.outcome.written);
        QFile drawn("HILLS.BMP"), reference("ALONE.BMP");
        QVERIFY(drawn.open(QIODevice::ReadOnly));
        QVERIFY(reference.open(QIODevice::ReadOnly));
        const QByteArray picture = drawn.readAll();
        // Makes sure that the comparison below is between whole pictures, since two empty files
        // would be equal as well.
        QCOMPARE(picture.size(), qint64{54 + 96 * 3 * 32});
        QVERIFY(picture == reference.readAll());
    }

    // The engine asks for a key at every sky dot and every terrain sample; the console lets Qt run
    // by the clock, so a drawing costs a few event-loop turns and repaints per picture row at most.
    void drawingServesEventsByTheClockNotPerDot() {
        WriteTerrain();
        WriteLines("KESTAL.INI", ViewLines("DAWN", "4.夜明け風(カラー)", "OFF"));
        auto program = Start();
        kestal::TForm1& form = *program->Form1;
        // The runner calls the engine directly, so DrawStartClick returns when the drawing is over
        // and the counts taken afterwards are complete.
        form.SetEngineRunner([](kestal::Engine& e) { kestal::RunEngine(e); });
        PaintCounter counter;
        form.Console()->installEventFilter(&counter);
        // The console may have served events before the drawing, so the difference is what counts.
        const long long turnsBefore = form.Console()->EventTurns();
        form.DrawStartClick();
        QVERIFY(QFileInfo::exists("DAWN.BMP"));
        const long long turns = form.Console()->EventTurns() - turnsBefore;
        // 96 by 32 are 3072 dots. Serving events at each dot would take thousands of turns, while
        // the limit of three per row allows 96.
        const int rows = 32, dots = 96 * 32;
        // The other side of the limit: a drawing that never served events would freeze the window
        // and ignore its buttons.
        QVERIFY2(turns >= 1, "the drawing never let Qt run");
        QVERIFY2(turns <= 3 * rows, qPrintable(QString("%1 event-loop turns for %2 rows").arg(turns).arg(rows)));
        QVERIFY2(counter.paints <= 3 * rows,
                 qPrintable(QString("%1 repaints for %2 rows (%3 dots)").arg(counter.paints).arg(rows).arg(dots)));
    }

    // The exit command during a drawing stops it, saves the settings and ends the program as soon
    // as the engine has returned.
    void exitDuringADrawingEndsTheProgram() {
        WriteTerrain();
        QStringList lines = ViewLines("EXIT", "4.夜明け風(カラー)", "OFF");
        lines[26] = "ON"; // save settings on exit
        WriteLines("KESTAL.INI", lines);
        auto program = Start();
        kestal::TForm1& form = *program->Form1;
        form.SetEngineRunner([](kestal::Engine& e) { kestal::RunEngine(e); });
        // The file says 900. Finding 950 in it at the end proves that the form's present value was
        // saved on the way out.
        Control<QLineEdit>(&form, "Edit5")->setText("950");
        // Queued before the drawing starts and carried out when the engine first lets Qt run,
        // since DrawStartClick does not return until the drawing has stopped. The click therefore
        // falls in the middle of the drawing.
        QTimer::singleShot(0, this,
                           [&] { QTest::mouseClick(Control<QToolButton>(&form, "SpeedButton2"), Qt::LeftButton); });
        form.DrawStartClick();
        QCOMPARE(endings, QList<int>{0});
        // The stopped drawing must leave no picture behind.
        QVERIFY(!QFileInfo::exists("EXIT.BMP"));
        QVERIFY(!form.EngineRunning());
        // No message about the missing picture: the user asked to leave.
        auto* box = form.findChild<QMessageBox*>("NoPictureMessage");
        // Either the box was never made or it is hidden; both mean that the user was not shown a
        // message.
        QVERIFY(box == nullptr || !box->isVisible());
        QFile saved("KESTAL.INI");
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Splitting at the line feed leaves the carriage return, hence "950\r". value(4) gives an
        // empty array if the file is too short, where an index would abort the test.
        QCOMPARE(saved.readAll().split('\n').value(4), QByteArray("950\r"));
    }

    void drawingThatWritesNoPictureSaysWhy() {
        WriteTerrain();
        QStringList lines = ViewLines("FAR", "3.カラー", "OFF");
        lines[2] = "80.0000";
        WriteLines("KESTAL.INI", lines);
        auto program = Start();
        program->Form1->SetEngineRunner([](kestal::Engine& e) { kestal::RunEngine(e); });
        // Returns with the box still open, so the box does not block and no watch has to close it.
        program->Form1->DrawStartClick();
        // Looked up by its object name, and tested for null before it is used.
        auto* box = program->Form1->findChild<QMessageBox*>("NoPictureMessage");
        QVERIFY(box != nullptr);
        QVERIFY(box->isVisible());
        QVERIFY2(box->informativeText().contains("経緯度の指定値が範囲を超えています"),
                 qPrintable(box->informativeText()));
        // The engine's message, not its banner nor its progress counters.
        QVERIFY2(!box->informativeText().contains("Ryx Engine") && !box->informativeText().contains("Released") &&
                     !box->informativeText().contains("->"),
                 qPrintable(box->informativeText()));
        QVERIFY(!QFileInfo::exists("FAR.BMP"));
    }

    // The system's errors in the program's language.
    void systemErrorsAreToldInJapanese() {
        struct Case {
            int error;
            const char* words;
        };
        // The last number belongs to no system error and shows the fallback, which gives the
        // number itself.
        const Case cases[] = {{EACCES, "権限がありません"},
                              {ENOSPC, "ディスクがいっぱいです"},
                              {EROFS, "読み取り専用"},
                              {ENOENT, "ありません"},
                              {99999, "システムのエラー 99999"}};
        for (const Case& c : cases) {
            const QString text = kestal::SystemErrorText(c.error);
            const QString what = QString("error %1: %2").arg(c.error).arg(text);
            QVERIFY2(text.contains(QString::fromUtf8(c.words)), qPrintable(what));
            // A Latin letter would mean that the C library's English text had slipped through.
            // Digits are allowed, because the fallback needs them.
            QVERIFY2(!text.contains(QRegularExpression("[A-Za-z]")), qPrintable(what));
        }
    }

    void aboutBoxTakesALightColourAndCloses() {
        auto program = Start();
        program->Form1->findChild<QAction*>("oWA1")->trigger();
        kestal::TAboutBox& about = *program->AboutBox;
        QVERIFY(about.isVisible());
        QCOMPARE(about.windowTitle(), QString("About Kestal"));
        QCOMPARE(Control<QLabel>(&about, "Version")->text(), QString("Version 1.7.1"));
        auto* panel = Control<QWidget>(&about, "Panel1");
        QSet<QRgb> colours;
        // Each click on the version label may change the colour. The panel has its own palette and
        // must follow the window's, or the box would show two colours.
        for (int click = 0; click < 6; ++click) {
            QTest::mouseClick(Control<QLabel>(&about, "Version"), Qt::LeftButton);
            const QColor colour = about.palette().color(QPalette::Window);
            QVERIFY2(panel->palette().color(QPalette::Window) == colour, qPrintable(QString("click %1").arg(click)));
            // With every channel at 100 or more, the background stays light enough for dark text.
            for (int channel : {colour.red(), colour.green(), colour.blue()})
                QVERIFY2(channel >= 100 && channel <= 255, qPrintable(colour.name()));
            colours.insert(colour.rgb());
        }
        // Asks for two different colours in six clicks, so a colour that comes up again does not
        // fail the test.
        QVERIFY2(colours.size() >= 2, "the colour never changed");
        QTest::mouseClick(Control<QPushButton>(&about, "Button1"), Qt::LeftButton);
        QVERIFY(!about.isVisible());
    }

    void helpOpensAtItsTopicsAndContexts_data() {
        // Says what the user does: "C1" is the menu command, a prefix "F1:" the key pressed in the
        // control named after it, and any other text a double click on the control of that name.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("topic");
        QTest::newRow("contents") << "C1"
                                  << "inde";
        QTest::newRow("double click on the scene") << "AUTO"
                                                   << "No4";
        QTest::newRow("double click on the colour mode") << "FULLCOLOR"
                                                         << "No4";
        QTest::newRow("double click on the direction") << "Edit10"
                                                       << "No4";
        QTest::newRow("F1 on the height") << "F1:Edit5"
                                          << "context-1";
        QTest::newRow("F1 on the peak list") << "F1:ComboBox1"
                                             << "context-2";
        QTest::newRow("F1 on the form") << "F1:Edit1"
                                        << "context-3";
    }

    void helpOpensAtItsTopicsAndContexts() {
        QFETCH(QString, how);
        QFETCH(QString, topic);
        auto program = Start();
        kestal::TForm1& form = *program->Form1;
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A control can take the keyboard focus only in an active window, and the F1 rows depend
        // on the focus.
        form.activateWindow();
        if (how == "C1") {
            form.findChild<QAction*>("C1")->trigger();
        } else if (how.startsWith("F1:")) {
            // mid(3) drops the prefix: "F1:Edit5" becomes "Edit5".
            QWidget* control = Control<QWidget>(&form, how.mid(3));
            control->setFocus();
            // The focus may arrive some turns of the event loop later, and a key sent before that
            // would not test the control's own help context.
            QTRY_VERIFY(control->hasFocus());
            QTest::keyClick(control, Qt::Key_F1);
        } else {
            QWidget* control = Control<QWidget>(&form, how);
            // In an editable combo box the line edit covers the text area and receives the mouse,
            // so the double click has to go there as it would for a user.
            if (auto* combo = qobject_cast<QComboBox*>(control)) control = combo->lineEdit();
            QTest::mouseDClick(control, Qt::LeftButton);
        }
        QVERIFY(form.Help() != nullptr);
        QVERIFY(form.Help()->isVisible());
        QCOMPARE(form.Help()->CurrentTopic(), topic);
        QVERIFY(form.Help()->Browser()->toPlainText().contains("Kestal ヘルプ"));
    }

    void missingTopicIsSaidInTheWindow() {
        kestal::HelpWindow help;
        help.ShowTopic("No99");
        // An unknown topic leaves the current topic empty, and the window's text names what was
        // asked for.
        QCOMPARE(help.CurrentTopic(), QString());
        QVERIFY2(help.Browser()->toPlainText().contains("No99"), qPrintable(help.Browser()->toPlainText()));
    }

    // Last: the language stays Japanese for the rest of the process.
    void qtsOwnTextsAreJapanese() {
        // Acts on the whole application, so it comes before the buttons whose texts are checked.
        kestal::SpeakJapanese(*qApp);
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        // The ampersand marks the shortcut key and is not part of the word.
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'), QString("キャンセル"));
        auto program = Start();
        QCOMPARE(program->Form1->findChild<QWidget*>("Calendar1")->locale().language(), QLocale::Japanese);
    }

    void theSettingsPeakListIsLoadedAtStart() {
        // One peak: name, latitude, longitude, height and prefecture. A count of 1 shows that this
        // list was loaded and not Kestal's own with its 1059 peaks.
        WriteLines("PEAKS.YMD", {"北岳 35.4028 138.1411 3193 山梨県"});
        QStringList lines = ViewLines("VIEW", "3.フルカラー", "OFF");
        lines[22] = folder->filePath("PEAKS.YMD");
        WriteLines("KESTAL.INI", lines);
        auto program = Start();
        QCOMPARE(program->Form1->Peaks().storedPeaks, 1);
        // PeakAt counts from 1, so 1 is the first peak.
        QCOMPARE(QString::fromStdString(kestal::PeakAt(program->Form1->Peaks(), 1).name), QString("北岳"));
        // A settings file on the command line loads no list.
        WriteLines("OTHER.RXD", lines);
        auto other = Start({"OTHER.RXD"});
        QCOMPARE(other->Form1->Peaks().peakCount, 0);
    }

    void theFirstStartInTheProjectFolderOffersTheSamplesPeaks() {
        {
            // Elsewhere Kestal's own list of Japan's major mountains, which lies beside the program.
            auto empty = Start();
            QCOMPARE(empty->Form1->Peaks().storedPeaks, 1059);
            // The list beside the program is used without being entered as the user's choice.
            QCOMPARE(empty->Form1->OpenDialog1.fileName, QString());
            // Turns saving off. A KESTAL.INI left by this first program would make the next start
            // no longer a first one.
            Control<QAction>(empty->Form1.get(), "I4")->trigger(); // nothing saved
            empty->Form1->close();
        }
        QVERIFY(QDir().mkpath("data/sample"));
        WriteLines("data/sample/.complete", {"sample"});
        // The line beginning with a semicolon is a comment in the list and is not counted, so one
        // peak remains.
        WriteLines("data/sample/YAMA.YMD", {"; invented", "見本岳 35.4017 138.1431 3150 架空"});
        {
            auto program = Start();
            QVERIFY(program->Ryxinit->isVisible());
            QCOMPARE(program->Form1->Peaks().storedPeaks, 1);
            // Saving is still on here, so closing writes the KESTAL.INI that the next start reads.
            program->Form1->close();
        }
        // The list's name is saved with the settings and read from them at the next start.
        auto program = Start();
        QVERIFY(!program->Ryxinit->isVisible());
        // The name is kept relative to the current folder, as it was found, and so holds while the
        // program starts in the same place.
        QCOMPARE(program->Form1->OpenDialog1.fileName, QString("data/sample/YAMA.YMD"));
        QCOMPARE(QString::fromStdString(kestal::PeakAt(program->Form1->Peaks(), 1).name), QString("見本岳"));
    }

    void theFirstStartInTheProjectFolderOffersTheRealMtFuji() {
        QVERIFY(QDir().mkpath("data/fuji"));
        WriteLines("data/fuji/.complete", {"Mt Fuji"});
        auto program = Start();
        QVERIFY(program->Ryxinit->isVisible());
        // The folder is taken as the place of the terrain data and returns below as the option
        // "/Rdata/fuji/".
        QCOMPARE(program->Form1->automaticDataFolder, QString("data/fuji/"));
        std::vector<std::string> drawn;
        bool peaksNamed = false;
        // Takes note of the options and of the peaks and draws nothing, so no terrain files are
        // needed in the folder.
        program->Form1->SetEngineRunner([&](kestal::Engine& e) {
            drawn.assign(e.params.slot.begin(), e.params.slot.end());
            peaksNamed = e.peaks.labels && !e.peaks.peaks.empty();
        });
        program->Form1->DrawStartClick();
        // All options in one text, so that a failure shows what was sent in place of the one
        // wanted.
        std::string all;
        for (const std::string& slot : drawn) all += slot + " ";
        // Each wanted option has to equal a whole slot, blanks included: "/O 14.0" with a single
        // blank would not be found.
        for (const char* wanted : {"/DFUJI", "/B35.1000", "/L138.4100", "/C10", "/O  14.0", "/Z  80.0", "/T  5.0",
                                   "/P60", "/Rdata/fuji/", "/WGS84"})
            QVERIFY2(std::find(drawn.begin(), drawn.end(), std::string(wanted)) != drawn.end(),
                     qPrintable(QString("%1 in %2").arg(wanted, QString::fromStdString(all))));
        // The peaks of Kestal's own list, beside the program, are named.
        QVERIFY(peaksNamed);
        Control<QAction>(program->Form1.get(), "I4")->trigger(); // nothing saved
        program->Form1->close();
        QVERIFY(QDir("data/fuji").removeRecursively());
    }

    void theHelpMenuOpensTheTroubleShooter() {
        auto program = Start();
        // The form is made with the program and stays hidden until the menu command shows it.
        QVERIFY(program->FormTrouble != nullptr);
        QVERIFY(!program->FormTrouble->isVisible());
        Control<QAction>(program->Form1.get(), "gu1")->trigger();
        QVERIFY(program->FormTrouble->isVisible());
        QCOMPARE(program->FormTrouble->windowTitle(), QString("Ryx Trouble Shooter"));
    }
};

// The tests run in the order of their declaration, in one QApplication, so a setting made for the
// application, such as its language, lasts into the tests after it.
QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
