// Settings files: every line read into the form and written back, files that end early, the
// coordinate digits, the aspect ratio, the date lines, the draw-at-once line and failed writes.

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <clocale>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/engine_state.h"
#include "frontend/Ryxunit1.h"
#include "frontend/number_text.h"
#include "frontend/settings_file.h"
#include "frontend/tests/qt_test_support.h"

using kestal::Engine;
using kestal::TForm1;

namespace {

// Lines the form keeps for the window's size and place: not applied by the load command.
bool IsGeometryLine(int number) { return number == 16 || number == 17 || number == 21 || number == 22; }

// QString::fromStdString decodes UTF-8, so Japanese captions such as "南緯" arrive whole. The tests
// compare QStringList values because QCOMPARE and QString::arg can show those in a failure
// message.
QStringList ToStrings(const std::vector<std::string>& lines) {
    QStringList strings;
    for (const std::string& line : lines) strings << QString::fromStdString(line);
    return strings;
}

} // namespace

class SettingsFileTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<kestal::qt_test::CurrentTestFolder> folder;
    // The form is built on a reference to this engine, so the engine has to outlive it. It is
    // declared before the form, which makes the implicit destruction order the same as the one in
    // cleanup().
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TForm1> form;
    // Texts of the message boxes that WatchMessageBoxes has closed, oldest first. It stays empty
    // in a test that does not start the watch.
    QStringList messages;
    // The statuses the form handed to its program ender. The ender from NewForm only notes them,
    // so the test process goes on running.
    QList<int> endings;
    // How often the form called its engine runner. The runner from NewForm counts the call and
    // draws nothing.
    int runs = 0;

    // Looks in whatever form the member holds now. After a test has put a new form there, the same
    // name reaches the new form's control, and pointers taken earlier must not be used.
    template <typename T> T* Control(const QString& name) { return kestal::qt_test::FindControl<T>(form.get(), name); }
    QLineEdit* Edit(const QString& name) { return Control<QLineEdit>(name); }

    // Builds a form whose three ways out of the test are replaced: opening a picture does nothing,
    // running the engine is counted, ending the program is recorded. The form is not shown here,
    // because savedValuesComeBackWhole needs one that never was. The caller keeps the engine alive
    // for as long as the form.
    std::unique_ptr<TForm1> NewForm(Engine& e) {
        auto made = std::make_unique<TForm1>(e);
        made->SetPictureOpener([](const QString&) {});
        made->SetEngineRunner([this](Engine&) { ++runs; });
        made->SetProgramEnder([this](int status) { endings << status; });
        return made;
    }

    // Answers modal message boxes in place of a user. A modal box runs an event loop of its own,
    // in which this timer goes on firing, so the box is found and accepted and the code behind it
    // continues. Start the watch before the call that may open a box. The timer is a child of the
    // present form and dies with it.
    void WatchMessageBoxes() {
        auto* watch = new QTimer(form.get());
        connect(watch, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The text has to be taken before accept(), which closes the box and lets the code
                // that opened it go on and destroy it.
                messages << box->text();
                box->accept();
            }
        });
        watch->start(5);
    }

    QString Path(const QString& name) const { return folder->filePath(name); }

    // Creates an empty file at a path inside the test folder and returns the full path. Opening
    // for writing is enough to create the file; nothing needs to be put into it.
    QString MakeFile(const QString& relative) {
        const QString path = Path(relative);
        // QFile::open creates a file but not its folders, so "5338/533846.MEM" needs the folder
        // 5338 first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Writes the lines as a settings file (CP932, CR LF) and returns its path.
    QString WriteLines(const QString& name, const QStringList& lines) {
        std::vector<std::string> text;
        for (const QString& line : lines) text.push_back(line.toStdString());
        // The strings go in as UTF-8, and SettingsFileText makes the encoding and the line ends.
        // The file is opened without QIODevice::Text so that Qt leaves these bytes alone.
        const std::string bytes = kestal::SettingsFileText(text);
        QFile file(Path(name));
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(name));
        // The bytes may still sit in QFile's buffer here. They reach the disk when the local file
        // object is destroyed at the return, before the caller can hand the path to ReadSettings.
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return Path(name);
    }

    // A settings file whose every line differs from the main form's starting values, each written as
    // the form writes it.
    QStringList FullFile() {
        return {"FUJI",
                "200",
                "35.2133",
                "138.4405",
                "2500",
                " -2.5",
                "  45.0",
                "1.5",
                "3",
                " -30.0",
                "800",
                "300",
                "WINTER",
                "3.カラー",
                "ON",
                "500",
                "530",
                "南緯",
                "西経",
                "地上",
                "40",
                "50",
                Path("peaks/日本の山.ymd"),
                Path("SEM.MSH"),
                MakeFile("JN_DEM.BIL"),
                "0",
                "OFF",
                "ON",
                "ON",
                "ON",
                "120",
                "2400",
                "0.2",
                "OFF",
                "/%2.5",
                "OFF",
                "OFF",
                " 3月",
                "15",
                "7",
                "45",
                "OFF",
                MakeFile("5338/533846.MEM"),
                MakeFile("5338.SEM")};
    }

private slots:
    // QApplication takes over the user's locale on Unix, and QTEST_MAIN has already built it when
    // this runs. With a decimal comma in force, the C library's number functions would stop at the
    // point in "35.4017".
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void init() {
        folder = std::make_unique<kestal::qt_test::CurrentTestFolder>();
        QVERIFY(folder->isValid());
        engine = std::make_unique<Engine>();
        form = NewForm(*engine);
        form->show();
        // Showing a window is asynchronous. Waiting until it is exposed lets its position settle
        // before a test such as windowPlaceIsAppliedOnlyAtStartUp reads it.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The test object lives through the whole run, so what an earlier test recorded has to be
        // dropped here or the counts would add up.
        messages.clear();
        endings.clear();
        runs = 0;
    }

    // The order matters: the form goes before the engine it refers to, and the folder goes last,
    // when nothing uses its files any more. Qt calls this after a failed test too.
    void cleanup() {
        form.reset();
        engine.reset();
        folder.reset();
    }

    // A saved file brings every value back, the date page's too when it was never shown (its
    // spin boxes have no text until then).
    void savedValuesComeBackWhole() {
        Engine otherEngine;
        auto hidden = NewForm(otherEngine); // never shown
        hidden->findChild<QRadioButton*>("RadioButton4")->setChecked(true);
        hidden->findChild<QRadioButton*>("RadioButton6")->setChecked(true);
        hidden->findChild<QSpinBox*>("SpinEdit1")->setValue(7);
        hidden->findChild<QSpinBox*>("SpinEdit2")->setValue(45);
        const std::vector<std::string> written = hidden->SettingsLines();
        QCOMPARE(written[39], std::string("7"));
        QCOMPARE(written[40], std::string("45"));
        QVERIFY(hidden->WriteSettings(Path("SAVED.RXD")));
        QVERIFY(form->ReadSettings(Path("SAVED.RXD"), false));
        const std::vector<std::string> read = form->SettingsLines();
        QCOMPARE(read.size(), written.size());
        // A number may come back in its scroll bar's format ("60" as "  60.0").
        auto same = [](const std::string& a, const std::string& b) {
            // StrictReal gives no value for a text that is not a number, so both results are
            // tested before they are dereferenced. Lines that are not numbers, such as "ON" or a
            // path, have to match exactly.
            const auto x = kestal::StrictReal(QString::fromStdString(a)),
                       y = kestal::StrictReal(QString::fromStdString(b));
            return a == b || (x && y && *x == *y);
        };
        // Here n is the line number, from 1, as IsGeometryLine expects it. The window's four lines
        // are left out because ReadSettings was called with false and did not apply them.
        for (std::size_t n = 1; n <= written.size(); ++n)
            if (!IsGeometryLine(static_cast<int>(n)))
                QVERIFY2(
                    same(read[n - 1], written[n - 1]),
                    qPrintable(
                        QString("line %1: %2 instead of %3").arg(n).arg(read[n - 1].c_str(), written[n - 1].c_str())));
    }

    // Compares the form's lines with the file's as texts, and then looks at the controls
    // themselves. The second part is needed because a form that merely stored the lines and gave
    // them back would pass the first.
    void everyLineIsRestored() {
        const QStringList file = FullFile();
        QVERIFY(form->ReadSettings(WriteLines("FULL.RXD", file), false));
        const QStringList shown = ToStrings(form->SettingsLines());
        QCOMPARE(shown.size(), 47); // the 44 lines and the three check boxes after them
        for (int n = 1; n <= 44; ++n)
            if (!IsGeometryLine(n))
                QVERIFY2(shown[n - 1] == file[n - 1],
                         qPrintable(QString("line %1: %2 instead of %3").arg(n).arg(shown[n - 1], file[n - 1])));
        // What the lines stand for in the form.
        QCOMPARE(Edit("Edit3")->text(), QString("35"));
        QCOMPARE(Edit("Edit17")->text(), QString("21"));
        QCOMPARE(Edit("Edit19")->text(), QString("44"));
        QCOMPARE(Edit("Edit20")->text(), QString("05")); // padded when the lines were collected
        QCOMPARE(Control<QScrollBar>("ScrollBar3")->value(), 200);
        QCOMPARE(Control<QScrollBar>("ScrollBar5")->value(), 450);
        QCOMPARE(Control<QScrollBar>("ScrollBar6")->value(), -300);
        // This bar holds a step in the list of ratios, not the ratio itself. "/%2.5" is step 6;
        // aspectRatioLine_data has 0.5 at step 0 and 3.0 at step 7.
        QCOMPARE(Control<QScrollBar>("ScrollBar7")->value(), 6);
        QCOMPARE(Control<QPushButton>("Button6")->toolTip(), QString("South"));
        QCOMPARE(Control<QPushButton>("Button8")->toolTip(), QString("above the ground"));
        QVERIFY(Control<QAction>("ln1")->isChecked());
        QVERIFY(!Control<QAction>("F2")->isChecked());
        QCOMPARE(Control<QCalendarWidget>("Calendar1")->selectedDate().month(), 3);
        QCOMPARE(Control<QCalendarWidget>("Calendar1")->selectedDate().day(), 15);
        QVERIFY(Control<QCalendarWidget>("Calendar1")->isEnabled()); // the tail follows the date page
        QCOMPARE(form->OpenDialog5.initialDir, Path("5338/"));
        QCOMPARE(runs, 0);
        // A whole file of 44 lines predates the check boxes: its viewpoint is on the Tokyo datum
        // and its sky the series'.
        QVERIFY(!Control<QCheckBox>("CheckBoxPrecise")->isChecked());
        QVERIFY(!Control<QCheckBox>("CheckBoxWgs84")->isChecked());
        QVERIFY(!Control<QCheckBox>("CheckBoxPeakNames")->isChecked());
        QCOMPARE(shown[44], QString("OFF"));
        QCOMPARE(shown[45], QString("OFF"));
        QCOMPARE(shown[46], QString("OFF"));
    }

    void theSkyDatumAndPeakBoxesFollowLines45To47() {
        struct Case {
            QStringList tail;
            int lines; // lines of the file kept, 0 for all
            bool precise, wgs84, peakNames;
            const char* what;
        };
        const Case cases[] = {
            {{"ON", "OFF", "OFF"}, 0, true, false, false, "precise sky, Tokyo datum"},
            {{"OFF", "ON", "ON"}, 0, false, true, true, "series, WGS84, peaks named"},
            {{"ON", "ON", "on"}, 0, true, true, false, "only ON turns a box on"},
            {{"ON", "ON"}, 0, true, true, false, "line 47 missing"},
            {{"ON"}, 0, true, false, false, "line 46 missing"},
            {{}, 20, true, true, true, "a file that ends early keeps the boxes as they were"},
        };
        for (const Case& c : cases) {
            Engine fresh;
            form = NewForm(fresh);
            // The peak box as a user who had checked it: only a file that holds line 44 changes it.
            Control<QCheckBox>("CheckBoxPeakNames")->setChecked(true);
            QStringList file = FullFile() + c.tail;
            if (c.lines != 0) file = file.mid(0, c.lines);
            QVERIFY(form->ReadSettings(WriteLines("BOXES.RXD", file), false));
            QVERIFY2(Control<QCheckBox>("CheckBoxPrecise")->isChecked() == c.precise, c.what);
            QVERIFY2(Control<QCheckBox>("CheckBoxWgs84")->isChecked() == c.wgs84, c.what);
            QVERIFY2(Control<QCheckBox>("CheckBoxPeakNames")->isChecked() == c.peakNames, c.what);
        }
    }

    // The settings record on its own: a file's bytes read into it and the lines it writes.
    void recordReadsAndWritesWithoutAForm() {
        // One file and all that is expected of it. lineCount is the number of lines read before
        // the reading stopped, badLine the line that stopped it or 0, and written the 47 lines the
        // record gives back.
        struct Case {
            const char* what;
            QStringList file;
            int lineCount, badLine;
            bool drawAtOnce;
            QStringList written;
        };
        const QStringList whole = FullFile() + QStringList{"ON", "OFF", "ON"};
        // What a record writes for the lines a file did not hold.
        const QStringList unheld = {"",   "", ".",   ".",   "",    "",    "", "", "",    "",    "",      "",
                                    "",   "", "OFF", "",    "",    "",    "", "", "",    "",    "",      "",
                                    "",   "", "OFF", "OFF", "OFF", "OFF", "", "", "",    "ON",  "/%1.0", "ON",
                                    "ON", "", "",    "",    "",    "OFF", "", "", "OFF", "OFF", "OFF"};
        auto heldTo = [&unheld](const QStringList& file, int count) { return file.mid(0, count) + unheld.mid(count); };
        // The list comes in by value, so the caller's list stays as it was and one base can serve
        // many cases. The pairs carry line numbers from 1, hence the subtraction.
        auto with = [](QStringList file, const QList<std::pair<int, QString>>& lines) {
            for (const auto& [number, text] : lines) file[number - 1] = text;
            return file;
        };
        auto setTo = [](QStringList file, std::initializer_list<int> numbers, const QString& text) {
            for (const int number : numbers) file[number - 1] = text;
            return file;
        };
        const QStringList otherFlags = setTo(whole, {15, 27, 28, 29, 30, 34, 36, 37, 42, 45, 46, 47}, "on");
        // Only "OFF" clears lines 34, 36 and 37; only "ON" sets the others.
        const QStringList otherFlagsWritten =
            setTo(setTo(whole, {15, 27, 28, 29, 30, 42, 45, 46, 47}, "OFF"), {34, 36, 37}, "ON");
        const Case cases[] = {
            {"a whole file comes back as it was", whole, 47, 0, false, whole},
            {"an empty file", {}, 0, 0, false, unheld},
            {"a file that ends after line 15", whole.mid(0, 15), 15, 0, false, heldTo(whole, 15)},
            {"a file of 44 lines", FullFile(), 44, 0, false, heldTo(whole, 44)},
            {"lines after the 47th are not kept", whole + QStringList{"A LATER LINE"}, 48, 0, false, whole},
            {"a latitude that is not a number stops the reading, not the order to draw",
             with(whole, {{3, "35°21'"}, {42, "ON"}}), 2, 3, true, with(heldTo(whole, 2), {{42, "ON"}})},
            {"a longitude that is not a number", with(whole, {{4, "east"}}), 3, 4, false, heldTo(whole, 3)},
            {"flags other than ON and OFF", otherFlags, 47, 0, false, otherFlagsWritten},
            {"an aspect ratio line without a ratio", with(whole, {{35, "/%"}}), 47, 0, false,
             with(whole, {{35, "/%1.0"}})},
            {"minutes and seconds of one digit", with(whole, {{3, "35.0503"}, {4, " 3.521333e1 "}}), 47, 0, false,
             with(whole, {{3, "35.0503"}, {4, "35.2133"}})},
        };
        for (const Case& c : cases) {
            std::vector<std::string> lines;
            for (const QString& line : c.file) lines.push_back(line.toStdString());
            // The lines go through the file's byte form and back in memory. No disk and no form
            // take part, so a failure here lies in the record or in the text conversion.
            const kestal::RyxSettings settings = kestal::ParseSettingsFile(kestal::SettingsFileText(lines));
            QVERIFY2(settings.lineCount == c.lineCount, c.what);
            QVERIFY2(settings.badLine == c.badLine, c.what);
            // The condition also protects the index: with badLine 0 it would be -1. badText has to
            // be the line as the file held it, since it is what a user can look for.
            if (c.badLine != 0) QVERIFY2(QString::fromStdString(settings.badText) == c.file[c.badLine - 1], c.what);
            QVERIFY2(settings.drawAtOnce == c.drawAtOnce, c.what);
            const QStringList written = ToStrings(kestal::SettingsLinesOf(settings));
            QVERIFY2(written == c.written, qPrintable(QString("%1: %2").arg(c.what, written.join(" | "))));
            std::vector<std::string> writtenLines;
            for (const QString& line : c.written) writtenLines.push_back(line.toStdString());
            // Checks the step from lines to bytes too, against the text made from the expected
            // lines.
            QVERIFY2(kestal::SettingsFileBytes(settings) == kestal::SettingsFileText(writtenLines), c.what);
        }
    }

    // A form set up from a file, written, changed, and read back shows the same values; the file
    // it writes is the one it read, byte for byte.
    void writtenFileReadsBackUnchanged() {
        const QStringList file = FullFile();
        QVERIFY(form->ReadSettings(WriteLines("FULL.RXD", file), false));
        const QStringList before = ToStrings(form->SettingsLines());
        QVERIFY(form->WriteSettings(Path("BACK.RXD")));
        QFile written(Path("BACK.RXD")), original(Path("FULL.RXD"));
        QVERIFY(written.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        // Splitting at the line feed leaves the carriage return on every piece, so the comparison
        // below covers the line ends as well.
        const QList<QByteArray> writtenLines = written.readAll().split('\n');
        const QList<QByteArray> originalLines = original.readAll().split('\n');
        // The form writes 47 lines, each with a line end, and the last line end leaves an empty
        // 48th piece. The file that was read held 44 lines, so the loop below stops there.
        QCOMPARE(writtenLines.size(), 48);
        for (int n = 1; n <= 44; ++n)
            if (!IsGeometryLine(n))
                QVERIFY2(writtenLines[n - 1] == originalLines[n - 1], qPrintable(QString("line %1").arg(n)));

        Engine otherEngine;
        form = NewForm(otherEngine);
        // Gives the new form values that differ from the file's. Without this, a reading that
        // changed nothing could pass on lines where the two happen to agree.
        Edit("Edit1")->setText("OTHER");
        Control<QScrollBar>("ScrollBar1")->setValue(33);
        QVERIFY(form->ReadSettings(Path("BACK.RXD"), false));
        const QStringList after = ToStrings(form->SettingsLines());
        for (int n = 1; n <= 44; ++n)
            if (!IsGeometryLine(n))
                QVERIFY2(after[n - 1] == before[n - 1],
                         qPrintable(QString("line %1: %2 instead of %3").arg(n).arg(after[n - 1], before[n - 1])));
        // The form refers to otherEngine, which ends with this function, while cleanup() runs
        // later. The form therefore has to go now.
        form.reset();
    }

    void fileThatEndsEarlyKeepsTheRest_data() {
        QTest::addColumn<int>("count");
        // The counts cut the file at different groups of lines. With 0 the file exists but is
        // empty, and reading it still succeeds; 34 and 35 lie on either side of the aspect ratio,
        // 41 and 42 on either side of the draw-at-once line.
        for (int count : {0, 15, 20, 34, 35, 41, 42}) QTest::addRow("%d lines", count) << count;
    }

    void fileThatEndsEarlyKeepsTheRest() {
        QFETCH(int, count);
        const QStringList before = ToStrings(form->SettingsLines());
        const QStringList file = FullFile();
        QVERIFY(form->ReadSettings(WriteLines("SHORT.RXD", file.mid(0, count)), false));
        const QStringList after = ToStrings(form->SettingsLines());
        for (int n = 1; n <= 44; ++n) {
            if (IsGeometryLine(n)) continue;
            const QString expected = n <= count ? file[n - 1] : before[n - 1];
            QVERIFY2(after[n - 1] == expected,
                     qPrintable(QString("line %1: %2 instead of %3").arg(n).arg(after[n - 1], expected)));
        }
        // The tail runs whatever the length: the hints follow the captions.
        QCOMPARE(Control<QPushButton>("Button6")->toolTip(), count >= 18 ? QString("South") : QString("North"));
    }

    void missingFileChangesNothing() {
        const QStringList before = ToStrings(form->SettingsLines());
        // The call passes true as the start-up does, so the window's lines could change here too.
        // The comparison below therefore takes in the whole list, with no line left out.
        QVERIFY(!form->ReadSettings(Path("NONE.RXD"), true));
        QCOMPARE(ToStrings(form->SettingsLines()), before);
    }

    void coordinateDigitsComeFromTheText_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("parts"); // empty: not a number
        // The four digits after the point are read as two for the minutes and two for the seconds.
        // Taking them from the text avoids arithmetic on a binary fraction, where a value like
        // 35.3959 may come out one second short.
        QTest::newRow("as written") << "35.4017" << QStringList{"35", "40", "17"};
        QTest::newRow("zero digits are not padded") << "35.0503" << QStringList{"35", "5", "3"};
        QTest::newRow("last second of a minute") << "35.3959" << QStringList{"35", "39", "59"};
        // Digits are filled up on the right: ".4" is 40 minutes and 0 seconds, not 4 minutes.
        QTest::newRow("missing digits count as 0") << "35.4" << QStringList{"35", "40", "0"};
        QTest::newRow("no point") << "138" << QStringList{"138", "0", "0"};
        QTest::newRow("digits after the fourth are ignored") << "35.40179" << QStringList{"35", "40", "17"};
        QTest::newRow("blanks around") << " 35.4017 " << QStringList{"35", "40", "17"};
        // The exponent is applied before the digits are taken: 3.54017E1 is 35.4017.
        QTest::newRow("exponent") << "3.54017E1" << QStringList{"35", "40", "17"};
        QTest::newRow("leading zeros") << "035.0059" << QStringList{"35", "0", "59"};
        // The sign stays with the degrees; minutes and seconds carry none.
        QTest::newRow("south") << "-35.4017" << QStringList{"-35", "40", "17"};
        QTest::newRow("letters") << "35.4O17" << QStringList{};
        QTest::newRow("two points") << "35.40.17" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("sign alone") << "-" << QStringList{};
    }

    void coordinateDigitsComeFromTheText() {
        QFETCH(QString, line);
        QFETCH(QStringList, parts);
        const auto split = kestal::SplitCoordinate(line.toStdString());
        // An empty list of parts marks a text that is not a number. The test ends here because
        // there is no result to dereference below.
        if (parts.isEmpty()) {
            QVERIFY(!split);
            return;
        }
        QVERIFY(split);
        // The parts are compared as texts, so padding counts: "05" for the minutes of "35.0503"
        // would fail, though the number is the same.
        QCOMPARE((QStringList{QString::fromStdString(split->degrees), QString::fromStdString(split->minutes),
                              QString::fromStdString(split->seconds)}),
                 parts);
    }

    void invalidLatitudeStopsTheReading() {
        WatchMessageBoxes();
        QStringList file = FullFile();
        // The fourth character after the point's left side is a capital letter O, not a zero, so
        // the line is not a number although it looks like one.
        file[2] = "35.4O17";
        // The call still returns true: the file could be opened and its first lines were applied.
        // The bad line is reported by the message box.
        QVERIFY(form->ReadSettings(WriteLines("BAD.RXD", file), false));
        // QTRY_COMPARE runs the event loop until the value fits or its time is up, so the box may
        // also come a little after the call. Once it has passed, messages[0] exists.
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains("'35.4O17'"), qPrintable(messages[0]));
        QCOMPARE(Edit("Edit1")->text(), QString("FUJI")); // read before the bad line
        QCOMPARE(Edit("Edit3")->text(), QString("35"));   // the starting value, untouched
        QCOMPARE(Edit("Edit17")->text(), QString("40"));
        QCOMPARE(Edit("Edit4")->text(), QString("138")); // after it: not read
        QCOMPARE(Edit("Edit5")->text(), QString("3192"));
    }

    void aspectRatioLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("ratio");
        QTest::newRow("last step") << "/%3.0" << 7 << "3.0";
        QTest::newRow("first step") << "/%0.5" << 0 << "0.5";
        QTest::newRow("the option alone") << "/%" << 2 << "1.0";
        QTest::newRow("empty line") << "" << 2 << "1.0";
        // A ratio without a step of its own goes into the edit field, while the bar stays at 4,
        // where the test has put it.
        QTest::newRow("a ratio not in the list leaves the bar") << "/%1.3" << 4 << "1.3";
    }

    void aspectRatioLine() {
        QFETCH(QString, line);
        QFETCH(int, step);
        QFETCH(QString, ratio);
        // Step 4 is none of the results the first four rows expect, so in those rows the bar has
        // to move. In the last row it has to stay.
        Control<QScrollBar>("ScrollBar7")->setValue(4);
        QStringList file = FullFile().mid(0, 35);
        file[34] = line;
        QVERIFY(form->ReadSettings(WriteLines("RATIO.RXD", file), false));
        QCOMPARE(Control<QScrollBar>("ScrollBar7")->value(), step);
        QCOMPARE(Edit("Edit16")->text(), ratio);
    }

    void dateLinesApplyOnlyWithAGivenDate_data() {
        QTest::addColumn<QString>("noDate"); // line 36
        QTest::addColumn<QString>("now");    // line 37
        QTest::addColumn<bool>("applied");
        QTest::newRow("a date is given") << "OFF"
                                         << "OFF" << true;
        QTest::newRow("no date") << "ON"
                                 << "OFF" << false;
        QTest::newRow("the current time") << "OFF"
                                          << "ON" << false;
    }

    void dateLinesApplyOnlyWithAGivenDate() {
        QFETCH(QString, noDate);
        QFETCH(QString, now);
        QFETCH(bool, applied);
        const QDate shown = Control<QCalendarWidget>("Calendar1")->selectedDate();
        QStringList file = FullFile();
        file[35] = noDate;
        file[36] = now;
        QVERIFY(form->ReadSettings(WriteLines("DATE.RXD", file), false));
        const QDate date = Control<QCalendarWidget>("Calendar1")->selectedDate();
        // The file holds a month and a day but no year, so the year shown before is kept.
        QCOMPARE(date == QDate(shown.year(), 3, 15), applied);
        QCOMPARE(date == shown, !applied);
        QCOMPARE(Control<QComboBox>("ComboBox2")->currentText(), applied ? QString(" 3月") : QString("今月"));
        // The skipped lines are still consumed: the lines after them land where they belong.
        QCOMPARE(form->OpenDialog5.fileName, Path("5338/533846.MEM"));
    }

    void monthLineKeepsTheDayInTheMonth() {
        // The 31st does not exist in February. Setting the month must bring the day down to 28,
        // the last one in 2026, and not leave an invalid date.
        Control<QCalendarWidget>("Calendar1")->setSelectedDate(QDate(2026, 1, 31));
        // The file ends with the month line, so no day line follows that could hide what became of
        // the day.
        QStringList file = FullFile().mid(0, 38);
        file[37] = " 2月";
        QVERIFY(form->ReadSettings(WriteLines("FEB.RXD", file), false));
        QCOMPARE(Control<QCalendarWidget>("Calendar1")->selectedDate(), QDate(2026, 2, 28));
    }

    void sourceCodeOutsideTheItemsChecksNone() {
        QStringList file = FullFile();
        file[25] = "7";
        QVERIFY(form->ReadSettings(WriteLines("NOSOURCE.RXD", file), false));
        for (const char* item : {"F2", "ln1", "N50bV1", "USGSnf1", "JV1"})
            QVERIFY2(!Control<QAction>(item)->isChecked(), item);
        QCOMPARE(QString::fromStdString(form->SettingsLines()[25]), QString("7"));
    }

    void windowPlaceIsAppliedOnlyAtStartUp_data() {
        QTest::addColumn<bool>("applyGeometry");
        QTest::newRow("start-up") << true;
        QTest::newRow("load command") << false;
    }

    void windowPlaceIsAppliedOnlyAtStartUp() {
        QFETCH(bool, applyGeometry);
        const QPoint before = form->pos();
        const QSize startingSize = form->size();
        QStringList file = FullFile();
        file[20] = QString::number(before.y() + 17);
        file[21] = QString::number(before.x() + 23);
        QVERIFY(form->ReadSettings(WriteLines("PLACE.RXD", file), applyGeometry));
        QCOMPARE(form->pos(), applyGeometry ? before + QPoint(23, 17) : before);
        QCOMPARE(form->size(), startingSize); // the form keeps its starting size
    }

    void drawAtOnceDrawsAndEnds_data() {
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("status");
        QTest::newRow("a picture was written") << true << 0;
        QTest::newRow("no picture") << false << 1;
    }

    void drawAtOnceDrawsAndEnds() {
        QFETCH(bool, written);
        QFETCH(int, status);
        WatchMessageBoxes();
        kestal::EngineParams sent;
        // Replaces the counting runner with one that plays the engine's part: it notes the options
        // it was given and reports through outcome.written whether a picture exists. The form
        // turns that into status 0 or 1.
        form->SetEngineRunner([&](Engine& e) {
            ++runs;
            // A copy, so that the checks see the options as they were when the engine was started.
            sent = e.params;
            e.outcome.written = written;
        });
        QStringList file = FullFile();
        file[41] = "ON";
        QVERIFY(form->ReadSettings(WriteLines("ONCE.RXD", file), true));
        QCOMPARE(runs, 1);
        QCOMPARE(endings, QList<int>{status});
        QCOMPARE(form->EndStatus(), std::optional<int>(status));
        QCOMPARE(QString::fromStdString(sent.slot[4]), QString("/DFUJI"));
        QCOMPARE(QString::fromStdString(sent.slot[19]), QString("/*STEM")); // line 26: the 250 m mesh
        QCOMPARE(form->OpenDialog5.fileName, file[42]);                     // the whole file is read before the drawing
        // Six periods of the 5 ms watch. A box opened late would be caught in this time and show
        // up in messages.
        QTest::qWait(30);
        QCOMPARE(messages, QStringList{}); // nobody to answer: nothing waits for a click
    }

    void writtenFilesNeverDrawAtOnce() {
        QVERIFY(form->WriteSettings(Path("PLAIN.RXD")));
        Engine otherEngine;
        form = NewForm(otherEngine);
        QVERIFY(form->ReadSettings(Path("PLAIN.RXD"), true));
        QCOMPARE(runs, 0);
        QCOMPARE(endings, QList<int>{});
        // otherEngine ends with this function, so the form that refers to it must go first.
        form.reset();
    }

    void failedWriteIsToldAndReturnsFalse() {
        WatchMessageBoxes();
        // The folder does not exist. Writing has to fail with a message and must not create the
        // folder on the way, which the last check confirms.
        QVERIFY(!form->WriteSettings(Path("missing-folder/KESTAL.INI")));
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains("KESTAL.INI"), qPrintable(messages[0]));
        QVERIFY(!QFile::exists(Path("missing-folder")));
    }

    // Writing goes through a temporary file that takes the name when complete: the folder holds
    // the new file and nothing else afterwards.
    void writeReplacesThePreviousFileWhole() {
        {
            // The inner block closes this file, so its bytes are on the disk before WriteSettings
            // replaces it.
            QFile previous(Path("KESTAL.INI"));
            QVERIFY(previous.open(QIODevice::WriteOnly));
            // Much longer than a settings file. Writing over it without cutting it off would leave
            // a tail of x behind the new lines.
            previous.write(QByteArray(20000, 'x'));
        }
        QVERIFY(form->WriteSettings(Path("KESTAL.INI")));
        QFile file(Path("KESTAL.INI"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // One line end for each of the 47 lines, the last one included.
        QCOMPARE(bytes.count("\r\n"), 47);
        QVERIFY(!bytes.contains('x'));
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{"KESTAL.INI"});
    }

    // A disk that takes no more than 100 bytes of the file: the failed flush is seen, the earlier
    // file keeps its bytes, nothing else is left and the user is told.
    void writeToAFullDiskKeepsThePreviousFile() {
        WatchMessageBoxes();
        const QByteArray previous = "the previous settings";
        {
            QFile file(Path("KESTAL.INI"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(previous);
        }
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // Passing the size limit sends SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write fails with an error instead, as it does on a full disk.
        const auto ignoredBefore = ::signal(SIGXFSZ, SIG_IGN);
        rlimit full = before;
        // Only the soft limit is lowered. An ordinary process cannot raise its hard limit again,
        // so lowering that one would bind all later tests.
        full.rlim_cur = 100;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
        // The result is kept and checked after the limit and the signal are back. A failing
        // QVERIFY returns at once, and the limit would then stay in force for the rest of the run.
        const bool written = form->WriteSettings(Path("KESTAL.INI"));
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, ignoredBefore);
        QVERIFY(!written);
        QFile file(Path("KESTAL.INI"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), previous);
        // Hidden files are listed as well, so a temporary file whose name begins with a dot would
        // be found.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KESTAL.INI"});
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains("KESTAL.INI"), qPrintable(messages[0]));
    }

    // What is no settings file is not read: a FIFO would block the start, a link to an endless device
    // would be read without end. The user is told; the form keeps its values.
    void aFileThatIsNotARegularFileIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
    }
    void aFileThatIsNotARegularFileIsRefused() {
        QFETCH(QString, kind);
        WatchMessageBoxes();
        // mkfifo and symlink take the name as bytes in the local encoding, not as a QString.
        const QByteArray name = Path("F.RXD").toLocal8Bit();
        if (kind == "fifo") QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        if (kind == "zero") QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
        const QString before = Edit("Edit1")->text();
        // A reading that opened the FIFO would wait for a writer that never comes, so a fault here
        // can show as a test that hangs.
        QVERIFY(!form->ReadSettings(Path("F.RXD"), false));
        QCOMPARE(Edit("Edit1")->text(), before);
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains("F.RXD"), qPrintable(messages[0]));
    }

    void linesAfterTheLastAreIgnored() {
        QStringList file = FullFile();
        file << "ON"
             << "OFF"
             << "something later versions write";
        QVERIFY(form->ReadSettings(WriteLines("LONG.RXD", file), false));
        QCOMPARE(QString::fromStdString(form->SettingsLines()[43]), file[43]);
        QCOMPARE(runs, 0);
    }
};

// Builds a QApplication, which widgets need, and runs the private slots in the order of their
// declaration. The moc file is included below because a class with Q_OBJECT in a .cpp file has its
// meta-object code there.
QTEST_MAIN(SettingsFileTest)
#include "settings_file_test.moc"
