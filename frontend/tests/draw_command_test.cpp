// The drawing commands: the option slots written from the form, the form's states around the
// engine call, the stop command, and whole drawings through the engine.

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <clocale>
#include <memory>

#include "core/engine_state.h"
#include "engine/run_engine.h"
#include "frontend/Ryxunit1.h"
#include "frontend/console_window.h"
#include "frontend/tests/qt_test_support.h"
#include "terrain/gsi_mesh.h"
#include "tests/fixtures/format_writers.h"

using kestal::Engine;
using kestal::OpenDialog;
using kestal::TForm1;

namespace {

// What the form looked like while the engine ran.
struct DuringRun {
    // The runner in init() fills this record by position, so the order of the fields must match
    // the order of the values there.
    bool stopItem = false, drawItem = false, drawButton = false, stopButton = false;
    // The value -1 is neither the 0 of a drawing nor the 1 of an idle engine, so it shows that no
    // run was recorded.
    int stopRequested = -1;
};

} // namespace

// Every test drives a real form whose engine call is replaced by a recorder. The recorder counts
// the call, copies the options and the state of the controls, then runs the test's own hook; the
// test afterwards compares those copies with what it expects. Some tests run the real engine
// instead, to check that a terrain file is found or a picture is written.
class DrawCommandTest : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the form goes before the engine it refers to and
    // the folder goes last. Keep this order.
    std::unique_ptr<kestal::qt_test::CurrentTestFolder> folder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TForm1> form;
    // Counts engine calls; 0 after a command means that the form refused to draw.
    int runs = 0;
    std::function<void(Engine&)> duringRun; // what a test does while the engine "runs"
    // A copy of the options as they stood when the engine was called, so later changes to the
    // engine's own parameters do not reach the checks.
    kestal::EngineParams sent;
    DuringRun during;
    // The file names the form asked to have opened, collected in place of starting a viewer.
    QStringList opened;

    template <typename T> T* Control(const QString& name) { return kestal::qt_test::FindControl<T>(form.get(), name); }
    QLineEdit* Edit(const QString& name) { return Control<QLineEdit>(name); }
    QAction* Item(const QString& name) { return Control<QAction>(name); }
    QToolButton* Tool(const QString& name) { return Control<QToolButton>(name); }

    // An empty file in the test's folder; returns its full path.
    QString MakeFile(const QString& relative) {
        const QString path = folder->filePath(relative);
        // The name may hold folders, as in "mesh/5338.SEM", and opening a file for writing does
        // not create them.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Chooses the data source item, answering its dialog with the file.
    void ChooseSource(const QString& item, const QString& file) {
        // The file name is captured by value because the form keeps this runner after the function
        // has returned. Returning true stands for a dialog closed with a choice.
        form->SetDialogRunner([file](OpenDialog& dialog) {
            dialog.fileName = file;
            return true;
        });
        Item(item)->trigger();
    }

    // For edits where leaving the box matters as well as its text: 270 entered this way in Edit10
    // reaches slot 7 as -90.0.
    void LeaveEdit(QLineEdit* edit, const QString& text) { kestal::qt_test::SetAndLeave(edit, text); }

    // Reads the recorded copy, not the engine. Slots are numbered from 1, as in the test data.
    QString Slot(int i) const { return QString::fromStdString(sent.slot[static_cast<std::size_t>(i)]); }

private slots:
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    // Runs before every data row, so each row starts with a new folder, engine and form.
    void init() {
        folder = std::make_unique<kestal::qt_test::CurrentTestFolder>();
        QVERIFY(folder->isValid());
        engine = std::make_unique<Engine>();
        form = std::make_unique<TForm1>(*engine);
        runs = 0;
        // A hook left over from an earlier test would refer to local variables that no longer
        // exist.
        duringRun = nullptr;
        sent = {};
        during = {};
        opened.clear();
        // The options are copied before the hook runs, so a hook may start the real engine or
        // change its state without altering what was recorded.
        form->SetEngineRunner([this](Engine& e) {
            ++runs;
            sent = e.params;
            during = {Item("N5")->isEnabled(), Item("I2")->isEnabled(), Tool("SpeedButton1")->isEnabled(),
                      Tool("SpeedButton6")->isEnabled(), e.stopRequested};
            if (duringRun) duringRun(e);
        });
        form->SetPictureOpener([this](const QString& file) { opened << file; });
        form->show();
        // The window must be on the screen before the tests send it mouse clicks.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() {
        // The form holds a reference to the engine, so it has to go first; the folder goes once
        // nothing uses its files.
        form.reset();
        engine.reset();
        folder.reset();
    }

    // A form set up as a user would for a drawing with every kind of slot filled.
    void slotsOfATypicalForm_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("expected"); // {folder}: the test's folder
        const QStringList expected{
            "WINTER",      // scene, no option letter
            "/C12",        // above the ground
            "/B- 12.0503", // typed -12: south, one blank; minutes and seconds padded
            "/DFUJI",
            "/G3",
            "/L138.07", // empty minutes stay empty, seconds padded
            "/O -90.0", // 270 left the edit as -90 after a blank
            "/P80",
            "/Q-2", // clear view
            "/T-1.0",
            "/X1280",
            "/Y400",
            "/Z 120.0",
            "/V4",
            "/K0.2",
            "/@100",
            "/$1400",
            "/R{folder}/mesh/5338.SEM",
            "/*STEM",
            "/%2.5",
            "/BESSEL",
            "/#     0.00000",  // 2000-01-01 21:00 Japanese time is the day number's zero
            "/PRECISE /WGS84", // both check boxes on, as for a new user
        };
        // One row for each slot names the failing slot directly. The price is that the whole form
        // is set up again for every row. Slot numbers are one more than the list index.
        for (int i = 0; i < expected.size(); ++i)
            QTest::newRow(qPrintable(QString("slot %1").arg(i + 1))) << i + 1 << expected[i];
    }

    void slotsOfATypicalForm() {
        QFETCH(int, slot);
        QFETCH(QString, expected);
        Control<QComboBox>("AUTO")->setCurrentText("WINTER");
        // The form starts with a height above sea level, sent as "/A"; one click on this button
        // switches to a height above the ground, sent as "/C".
        QTest::mouseClick(Control<QPushButton>("Button8"), Qt::LeftButton);
        Edit("Edit5")->setText("12");
        Edit("Edit3")->setText("-12");
        Edit("Edit17")->setText("5");
        Edit("Edit18")->setText("3");
        Edit("Edit1")->setText("FUJI");
        Edit("Edit9")->setText("3");
        Edit("Edit4")->setText("138");
        Edit("Edit19")->setText("");
        Edit("Edit20")->setText("7");
        // Leaving the edit brings the direction below the half circle: 270 - 360 = -90.
        LeaveEdit(Edit("Edit10"), "270");
        LeaveEdit(Edit("Edit2"), "80");
        Control<QRadioButton>("RadioButton1")->setChecked(true);
        Edit("Edit8")->setText("2");
        Control<QScrollBar>("ScrollBar1")->setValue(1280);
        Control<QScrollBar>("ScrollBar2")->setValue(400);
        // The scroll bar counts in tenths, so 1200 becomes "/Z 120.0".
        Control<QScrollBar>("ScrollBar5")->setValue(1200);
        Control<QComboBox>("FULLCOLOR")->setCurrentText("4.夜明け風(カラー)");
        // Switches the special settings on. Without them slots 15, 16, 17, 20 and 21 stay empty
        // whatever their controls hold.
        Item("nm1")->trigger();
        Edit("Edit15")->setText("0.2");
        Edit("Edit13")->setText("100");
        Edit("Edit14")->setText("1400");
        // Step 6, counted from 0, is the seventh entry of kAspectRatioSteps, which is "2.5".
        Control<QScrollBar>("ScrollBar7")->setValue(6);
        Item("nv1")->trigger();
        Control<QRadioButton>("RadioButton4")->setChecked(true);
        // RadioButton4 alone means the present moment, which is sent as "/NOW"; this button
        // selects the moment set in the calendar and the hour and minute boxes.
        Control<QRadioButton>("RadioButton6")->setChecked(true);
        Control<QCalendarWidget>("Calendar1")->setSelectedDate(QDate(2000, 1, 1));
        Control<QSpinBox>("SpinEdit1")->setValue(21);
        Control<QSpinBox>("SpinEdit2")->setValue(0);
        ChooseSource("ln1", MakeFile("mesh/5338.SEM"));

        QTest::mouseClick(Tool("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(runs, 1);
        // The folder's name is put in only here because the data function runs before init() has
        // made the folder.
        QCOMPARE(Slot(slot), QString(expected).replace("{folder}", folder->path()));
        // The padding shows in the edits from then on.
        QCOMPARE(Edit("Edit17")->text(), QString("05"));
        QCOMPARE(Edit("Edit18")->text(), QString("03"));
        // An empty box is left alone, so its minutes are also missing from the slot: "/L138.07"
        // holds only the seconds.
        QCOMPARE(Edit("Edit19")->text(), QString(""));
    }

    void slotsThatDependOnTheForm_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QList<int>>("slotNumbers");
        QTest::addColumn<QStringList>("expected");
        // The hook for this row also triggers the Bessel item, so the empty slot 21 shows that the
        // main switch overrides each single option.
        QTest::newRow("special settings off send none of their options")
            << "special off" << QList<int>{15, 16, 17, 20, 21} << QStringList{"", "", "", "", ""};
        QTest::newRow("special settings on with WGS84")
            << "special on" << QList<int>{15, 16, 17, 20, 21} << QStringList{"/K0.133", "/@0", "/$2900", "/%1.0", ""};
        QTest::newRow("no date") << "no date" << QList<int>{22} << QStringList{""};
        QTest::newRow("the present moment") << "now" << QList<int>{22} << QStringList{"/NOW"};
        // 09:00 in Japan is 00:00 universal time, half a day after the zero at noon universal time
        // on 1 January 2000. The number is set to the right in twelve columns with five decimals.
        QTest::newRow("midnight universal time, half a day on")
            << "2000-01-02 09:00" << QList<int>{22} << QStringList{"/#     0.50000"};
        // The ten years from 2000 to 2009 hold the leap years 2000, 2004 and 2008, so 10 x 365 + 3
        // = 3653 days.
        QTest::newRow("ten years on") << "2010-01-01 21:00" << QList<int>{22} << QStringList{"/#  3653.00000"};
        QTest::newRow("before the zero") << "1999-12-31 21:00" << QList<int>{22} << QStringList{"/#    -1.00000"};
        // The slot has no place marker for the missing minutes: the padded seconds "07" follow the
        // point directly.
        QTest::newRow("empty minutes are not padded") << "latitude 35,,7" << QList<int>{3} << QStringList{"/B35.07"};
        QTest::newRow("north and east as the form starts")
            << "starting view" << QList<int>{1, 2, 3, 6, 9, 14, 18, 19}
            << QStringList{"AUTO", "/A3192", "/B35.4017", "/L138.1431", "/Q1", "/V3", "/R", "/*"};
        QTest::newRow("west longitude") << "west" << QList<int>{6} << QStringList{"/L-138.1431"};
        // The precise-sky box is still checked here, but without a date its word is not sent.
        QTest::newRow("no date: WGS84 alone") << "starting view" << QList<int>{23} << QStringList{"/WGS84"};
        QTest::newRow("a date: both words") << "now" << QList<int>{23} << QStringList{"/PRECISE /WGS84"};
        QTest::newRow("both boxes off") << "boxes off" << QList<int>{23} << QStringList{""};
        QTest::newRow("the series with a WGS84 viewpoint")
            << "series" << QList<int>{22, 23} << QStringList{"/NOW", "/WGS84"};
        QTest::newRow("the precise sky on the Tokyo datum")
            << "tokyo" << QList<int>{22, 23} << QStringList{"/NOW", "/PRECISE"};
    }

    void slotsThatDependOnTheForm() {
        QFETCH(QString, setting);
        QFETCH(QList<int>, slotNumbers);
        QFETCH(QStringList, expected);
        // Set for every row so that slot 16 of the special settings has a known value, "/@0".
        Edit("Edit13")->setText("0");
        if (setting == "special off") {
            Edit("Edit15")->setText("0.5");
            Item("nv1")->trigger();
        } else if (setting == "special on") {
            Item("nm1")->trigger();
        } else if (setting == "no date") {
            // The date is switched on first so that choosing no date is a real change; checking a
            // radio button that is already checked emits no toggled signal.
            Control<QRadioButton>("RadioButton4")->setChecked(true);
            Control<QRadioButton>("RadioButton3")->setChecked(true);
        } else if (setting == "now") {
            Control<QRadioButton>("RadioButton4")->setChecked(true);
        } else if (setting.startsWith("1") || setting.startsWith("2")) {
            const QDateTime moment = QDateTime::fromString(setting, "yyyy-MM-dd HH:mm");
            Control<QRadioButton>("RadioButton4")->setChecked(true);
            Control<QRadioButton>("RadioButton6")->setChecked(true);
            Control<QCalendarWidget>("Calendar1")->setSelectedDate(moment.date());
            Control<QSpinBox>("SpinEdit1")->setValue(moment.time().hour());
            Control<QSpinBox>("SpinEdit2")->setValue(moment.time().minute());
        } else if (setting == "latitude 35,,7") {
            Edit("Edit17")->setText("");
            Edit("Edit18")->setText("7");
        } else if (setting == "west") {
            QTest::mouseClick(Control<QPushButton>("Button7"), Qt::LeftButton);
        } else if (setting == "boxes off" || setting == "series" || setting == "tokyo") {
            // The date must be on before the clicks, because the precise-sky box is disabled
            // without one and would ignore the mouse. The conditions then clear both boxes for
            // "boxes off", only the sky for "series" and only WGS84 for "tokyo". The row "starting
            // view" matches no branch and leaves the form as it is.
            Control<QRadioButton>("RadioButton4")->setChecked(true);
            if (setting != "tokyo") QTest::mouseClick(Control<QCheckBox>("CheckBoxPrecise"), Qt::LeftButton);
            if (setting != "series") QTest::mouseClick(Control<QCheckBox>("CheckBoxWgs84"), Qt::LeftButton);
        }
        form->DrawStartClick();
        QCOMPARE(runs, 1);
        for (int i = 0; i < slotNumbers.size(); ++i)
            QVERIFY2(
                Slot(slotNumbers[i]) == expected[i],
                qPrintable(
                    QString("slot %1: %2 instead of %3").arg(slotNumbers[i]).arg(Slot(slotNumbers[i]), expected[i])));
    }

    void sourceSlots_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file"); // the reference file, within the test's folder
        QTest::addColumn<QString>("option");
        QTest::newRow("automatic") << "F2"
                                   << "DrawStartClick"
                                   << ""
                                   << "/*";
        QTest::newRow("250 m") << "ln1"
                               << "DrawStartClick"
                               << "5338.SEM"
                               << "/*STEM";
        // The general drawing command is given here, yet the slot carries the word of the 50 m
        // source: the form picks the source's own command by itself.
        QTest::newRow("50 m handed to its command") << "N50bV1"
                                                    << "DrawStartClick"
                                                    << "533846.MEM"
                                                    << "/*MEM";
        QTest::newRow("USGS handed to its command") << "USGSnf1"
                                                    << "DrawStartClick"
                                                    << "jn_dem.bil"
                                                    << "/*USGS";
        QTest::newRow("Kashmir") << "JV1"
                                 << "DrawStartClick"
                                 << "SEM.MSH"
                                 << "/*SEM";
        QTest::newRow("50 m button") << "N50bV1"
                                     << "SpeedButton8"
                                     << "533846.MEM"
                                     << "/*MEM";
        QTest::newRow("250 m button") << "ln1"
                                      << "SpeedButton9"
                                      << "5338.SEM"
                                      << "/*STEM";
        QTest::newRow("USGS button") << "USGSnf1"
                                     << "SpeedButton7"
                                     << "jn_dem.bil"
                                     << "/*USGS";
        // This command draws with whichever source is chosen, so it is tried with the 50 m and the
        // Kashmir files.
        QTest::newRow("draw at once, 50 m") << "N50bV1"
                                            << "Button1Click"
                                            << "533846.MEM"
                                            << "/*MEM";
        QTest::newRow("draw at once, Kashmir") << "JV1"
                                               << "Button1Click"
                                               << "SEM.MSH"
                                               << "/*SEM";
    }

    void sourceSlots() {
        QFETCH(QString, item);
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QString, option);
        const QString path = file.isEmpty() ? QString() : MakeFile(file);
        // A new form already stands on the automatic source, so F2 needs no dialog.
        if (item != "F2") ChooseSource(item, path);
        // The column holds either a method of the form or the object name of a tool button; names
        // other than the two methods are clicked as buttons.
        if (command == "DrawStartClick") {
            form->DrawStartClick();
        } else if (command == "Button1Click") {
            form->Button1Click();
        } else {
            // A click on a disabled button is lost without a message, so this check tells a
            // disabled button from a command that failed.
            QVERIFY(Tool(command)->isEnabled());
            QTest::mouseClick(Tool(command), Qt::LeftButton);
        }
        QCOMPARE(runs, 1);
        QCOMPARE(Slot(18), "/R" + path);
        QCOMPARE(Slot(19), option);
    }

    void fixedSourceButtonsFollowTheirFiles() {
        const QString mem = MakeFile("533846.MEM");
        ChooseSource("N50bV1", mem);
        // Choosing a file turns on the button of its own source only.
        QVERIFY(Tool("SpeedButton8")->isEnabled());
        QVERIFY(!Tool("SpeedButton7")->isEnabled());
        QVERIFY(!Tool("SpeedButton9")->isEnabled());
        // A reference file that has gone is forgotten, and its button disabled.
        QFile::remove(mem);
        // Opening the drawing menu looks at the files again, which is when the missing one is
        // noticed.
        form->D1Click();
        QVERIFY(!Tool("SpeedButton8")->isEnabled());
        QCOMPARE(form->OpenDialog5.fileName, QString());
    }

    // Before any data file is chosen the buttons that draw one are off; a USGS drawing whose file
    // dialog is closed without a file draws nothing, so the last picture is not written over.
    void noDataFileChosen() {
        for (const char* button : {"SpeedButton7", "SpeedButton8", "SpeedButton9"})
            QVERIFY2(!Tool(button)->isEnabled(), button);
        bool asked = false;
        // Returning false stands for a dialog closed without a choice.
        form->SetDialogRunner([&asked](OpenDialog&) {
            asked = true;
            return false;
        });
        form->Button9Click();
        QVERIFY(asked);
        QCOMPARE(runs, 0);
        // The form must be ready for the next command, not left in the state of a started drawing.
        QVERIFY(form->EngineIdle());
    }

    // Typed numbers: full-width digits (as the Japanese input method types them) are digits, shown
    // and sent as such; anything else in a number box is refused with the box's name, and nothing
    // is drawn.
    void typedNumbers_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("slot");
        // The slot column has no effect on refused rows, as no options are sent for them.
        QTest::addColumn<QString>("option"); // empty: refused
        QTest::addColumn<QString>("field");
        QTest::newRow("full-width width") << "Edit11"
                                          << "６４０" << 11 << "/X640"
                                          << "";
        QTest::newRow("full-width height with a point") << "Edit5"
                                                        << "１２３４．５" << 2 << "/A1234.5"
                                                        << "";
        QTest::newRow("full-width minus") << "Edit10"
                                          << "－３０" << 7 << "/O-30"
                                          << "";
        QTest::newRow("full-width degrees") << "Edit3"
                                            << "３６" << 3 << "/B36.0000"
                                            << "";
        // The wide blank is turned into an ordinary one and not removed, so it still stands in the
        // slot before the number.
        QTest::newRow("ideographic blank before a number") << "Edit2"
                                                           << "　５０" << 8 << "/P 50"
                                                           << "";
        QTest::newRow("letter O for a zero") << "Edit11"
                                             << "64O" << 11 << ""
                                             << "描画サイズ(横)";
        QTest::newRow("a unit after the height") << "Edit5"
                                                 << "120m" << 2 << ""
                                                 << "標高";
        // A point is accepted in the height but not here: minutes are a whole number, since their
        // digits follow the point of the degrees.
        QTest::newRow("a point in the minutes") << "Edit17"
                                                << "4.5" << 3 << ""
                                                << "緯度(分)";
        QTest::newRow("a comma for the point") << "Edit6"
                                               << "1,5" << 10 << ""
                                               << "仰角";
        QTest::newRow("letters in the direction") << "Edit10"
                                                  << "north" << 7 << ""
                                                  << "方位";
    }

    void typedNumbers() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(int, slot);
        QFETCH(QString, option);
        QFETCH(QString, field);
        // Fixes the minutes and seconds, so that degrees of 36 give exactly "/B36.0000".
        for (const char* name : {"Edit17", "Edit18", "Edit19", "Edit20"}) Edit(name)->setText("00");
        Edit(edit)->setText(typed);
        QStringList messages;
        // The message box runs its own event loop inside DrawStartClick(), so the test could not
        // go on to close it. This timer fires within that loop, notes the text and accepts the
        // box.
        auto* watch = new QTimer(form.get());
        connect(watch, &QTimer::timeout, this, [&messages] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->accept();
            }
        });
        watch->start(5);
        form->DrawStartClick();
        // Removed before the checks, because a failed check leaves the function and the timer
        // would go on with a reference to a list that is gone.
        delete watch;
        if (option.isEmpty()) {
            QCOMPARE(runs, 0);
            // Exactly one message, and it has to give both the name of the box and the text that
            // was typed.
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].contains("「" + field + "」") && messages[0].contains(typed), qPrintable(messages[0]));
            QVERIFY(Tool("SpeedButton1")->isEnabled());
        } else {
            QCOMPARE(runs, 1);
            QCOMPARE(messages, QStringList{});
            // Only the beginning is compared, since some slots add decimals to the typed number.
            QVERIFY2(Slot(slot).startsWith(option), qPrintable(Slot(slot)));
            // The edit itself now shows the plain characters, so the user sees what was sent.
            QVERIFY(!Edit(edit)->text().contains(QRegularExpression("[０-９．－　]")));
        }
    }

    void doubleClickOnTheFileNameDrawsWithoutA50mFile() {
        // Unlike the USGS command without a file, this one goes on to draw: the source word is
        // sent and the file name stays empty.
        QTest::mouseDClick(Edit("Edit1"), Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(Slot(18), QString("/R"));
        QCOMPARE(Slot(19), QString("/*MEM"));
    }

    // A data folder of any length reaches the engine whole: slot 18 names the file with its folder
    // while they fit the slot, the file alone beside the engine's data folder when they do not.
    void dataFolderOfAnyLengthReachesTheEngine_data() {
        // The full length of the path, from the start of the temporary folder's name to the end of
        // the file's name.
        QTest::addColumn<int>("pathLength");
        QTest::addColumn<bool>("inTheSlot");
        QTest::newRow("fits the slot") << 55 << true;
        QTest::newRow("68 characters") << 68 << false;
        QTest::newRow("84 characters, longer than a dialog held") << 84 << false;
        QTest::newRow("200 characters") << 200 << false;
    }

    void dataFolderOfAnyLengthReachesTheEngine() {
        QFETCH(int, pathLength);
        QFETCH(bool, inTheSlot);
        // The 1 is for the slash after the test's folder.
        const int base = static_cast<int>(folder->path().size()) + 1;
        // Takes off the 8 characters of "5338.SEM" and the slash before it. With a folder path of
        // 20 characters and a wanted length of 55, the name between them has 55 - 21 - 8 - 1 = 25.
        // At least one character must remain.
        if (pathLength - base - 8 - 1 < 1) QSKIP("the temporary folder's path is too long for this case");
        // The slashes put in below replace letters instead of being added, so the total length
        // stays as worked out.
        QString sub = QString("d").repeated(pathLength - base - 8 - 1);
        // Long folder names are split, as a file system wants each name below 256 bytes.
        for (qsizetype at = 100; at < sub.size(); at += 101) sub[at] = '/';
        const QString meshFolder = folder->filePath(sub);
        QDir().mkpath(meshFolder);
        // A real terrain file, flat at 800 m, in the form that GsiMeshForm gives for this mesh, so
        // that the engine can read it.
        const QString path = QString::fromStdString(kestal::fixtures::WriteSemFile(
            meshFolder.toStdString(), 53, 38,
            kestal::GsiMeshForm(53, 38) == 2 ? kestal::fixtures::MeshForm::Full : kestal::fixtures::MeshForm::Compact,
            [](double, double) { return 800.0; }));
        // Makes sure the writer used a file name of the 8 characters counted above; otherwise the
        // row would test another length.
        QCOMPARE(path.size(), pathLength);
        ChooseSource("ln1", path);
        QCOMPARE(form->OpenDialog6.fileName, path);
        bool terrainFound = false;
        // The recorder has already copied the options when this hook starts the real engine, so
        // the slot checks see them as the form sent them.
        duringRun = [&](Engine& e) {
            kestal::RunEngine(e);
            terrainFound = !e.found.noTerrain;
        };
        // Mesh 5338 reaches from 35 degrees 20 minutes (53 / 1.5) to 36 degrees north and from 138
        // to 139 east. A viewpoint near 35 degrees 40 minutes and 138 degrees 30 minutes is close
        // to its middle.
        Edit("Edit3")->setText("35");
        Edit("Edit17")->setText("40");
        Edit("Edit4")->setText("138");
        Edit("Edit19")->setText("30");
        // A range of 5 km and a picture of 32 x 8 dots keep the drawing short and the view inside
        // the one mesh.
        LeaveEdit(Edit("Edit2"), "5");
        LeaveEdit(Edit("Edit11"), "32");
        LeaveEdit(Edit("Edit12"), "8");
        form->DrawStartClick();
        QCOMPARE(Slot(18), inTheSlot ? "/R" + path : QString("/R5338.SEM"));
        // The folder is sent in full, with its closing slash, whether or not the slot holds it
        // too.
        QCOMPARE(QString::fromStdString(sent.dataFolder), meshFolder + '/');
        // The proof that matters: the engine opened the file from the parts it was given.
        QVERIFY2(terrainFound, qPrintable(form->DataFoundText()));
    }

    void formWhileAndAfterADrawing_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("ending"); // how the engine call ends
        QTest::addColumn<bool>("open");      // 描画終了時に表示
        QTest::addColumn<QStringList>("openedFiles");
        QTest::addColumn<bool>("drawEnabledAfter");
        QTest::addColumn<bool>("stopItemAfter");
        // Whatever the ending, the draw commands come back and the stop command goes.
        QTest::newRow("complete, automatic source") << "F2"
                                                    << "complete" << true << QStringList{"FUJI.BMP"} << true << false;
        QTest::newRow("complete, 250 m source") << "ln1"
                                                << "complete" << true << QStringList{"FUJI.BMP"} << true << false;
        QTest::newRow("complete, not to be opened") << "F2"
                                                    << "complete" << false << QStringList{} << true << false;
        // The options for a stopped drawing leave the picture unopened even though opening at the
        // end is switched on.
        QTest::newRow("stopped") << "F2"
                                 << "stop" << true << QStringList{} << true << false;
        QTest::newRow("engine gave up") << "F2"
                                        << "gave up" << true << QStringList{} << true << false;
        QTest::newRow("the picture could not be written") << "F2"
                                                          << "unwritten" << true << QStringList{} << true << false;
    }

    void formWhileAndAfterADrawing() {
        QFETCH(QString, source);
        QFETCH(QString, ending);
        QFETCH(bool, open);
        QFETCH(QStringList, openedFiles);
        QFETCH(bool, drawEnabledAfter);
        QFETCH(bool, stopItemAfter);
        Edit("Edit1")->setText("FUJI");
        if (source != "F2") ChooseSource(source, MakeFile("5338.SEM"));
        // Opening the picture is switched on in a new form, so triggering the item once turns it
        // off.
        if (!open) Item("I5")->trigger();
        duringRun = [&](Engine& e) {
            // The stop button works here because the form has enabled it before calling the
            // engine.
            if (ending == "stop") QTest::mouseClick(Tool("SpeedButton6"), Qt::LeftButton);
            // The engine sets its own stop flag without any click, so the form must also recover
            // from an ending it did not ask for.
            if (ending == "gave up") e.stopRequested = 1;
            // The outside viewer is asked only for a picture that was written.
            e.outcome.written = ending == "complete";
            // The name is filled in for every ending, so the name alone must not lead the form to
            // open the picture.
            e.outcome.fileName = "FUJI.BMP";
        };
        // Any title other than the program's name will do; it lets the later check see that the
        // form puts the name back.
        form->setWindowTitle("drawing");
        Item("I2")->trigger();
        QCOMPARE(runs, 1);
        // These values were taken inside the engine call: stopping is offered, drawing is not, and
        // the stop flag was cleared before the engine started.
        QVERIFY(during.stopItem);
        QVERIFY(!during.drawItem);
        QVERIFY(!during.drawButton);
        QVERIFY(during.stopButton);
        QCOMPARE(during.stopRequested, 0);

        QCOMPARE(opened, openedFiles);
        // The flag rests at 1 between drawings, whichever way the last one ended.
        QCOMPARE(engine->stopRequested, std::uint8_t{1});
        QVERIFY(!Tool("SpeedButton6")->isEnabled());
        QVERIFY(!form->EngineRunning());
        QCOMPARE(form->windowTitle(), QString("Kestal"));
        QCOMPARE(Tool("SpeedButton1")->isEnabled(), drawEnabledAfter);
        QCOMPARE(Item("N5")->isEnabled(), stopItemAfter);
        QVERIFY(Item("I2")->isEnabled());
    }

    void drawCommandsAreRefusedWhileTheEngineRuns_data() {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("drawing") << false;
        QTest::newRow("stopped but the engine has not returned") << true;
    }

    void drawCommandsAreRefusedWhileTheEngineRuns() {
        QFETCH(bool, stopFirst);
        ChooseSource("ln1", MakeFile("5338.SEM"));
        const QString path = MakeFile("533846.MEM");
        // Names are put straight into the dialogs so that the commands below have a file to draw;
        // a refusal then comes from the running engine and not from a missing file.
        form->OpenDialog5.fileName = path;
        form->OpenDialog3.fileName = path;
        duringRun = [&](Engine& e) {
            // After a stop the engine is still inside its call, so the commands must stay refused
            // until it returns.
            if (stopFirst) form->N5Click();
            // Copied after the stop and before the commands, to show that none of them rewrites
            // the options the engine is working with.
            const kestal::EngineParams before = e.params;
            form->DrawStartClick();
            form->Button1Click();
            form->Button9Click();
            form->Button10Click();
            form->SpeedButton9Click();
            Item("I2")->trigger();
            // A command that got through would call the runner again and raise the count. A failed
            // check here leaves only the hook, but the test still counts as failed.
            QCOMPARE(runs, 1);
            QVERIFY(before.slot == e.params.slot);
        };
        form->DrawStartClick();
        QCOMPARE(runs, 1);
        // Idle again, the commands draw.
        duringRun = nullptr;
        // The hook has to be gone by now, since it expects the count to be 1.
        form->DrawStartClick();
        QCOMPARE(runs, 2);
    }

    // New users get the precise sky and WGS84 viewpoints; the sky's box goes with the date.
    void skyAndDatumBoxes() {
        QCheckBox* precise = Control<QCheckBox>("CheckBoxPrecise");
        QCheckBox* wgs84 = Control<QCheckBox>("CheckBoxWgs84");
        QVERIFY(precise->isChecked());
        QVERIFY(wgs84->isChecked());
        // The sky depends on the moment, so its box is enabled with a date and disabled without
        // one; the datum box stays usable in both cases.
        Control<QRadioButton>("RadioButton4")->setChecked(true);
        QVERIFY(precise->isEnabled());
        Control<QRadioButton>("RadioButton3")->setChecked(true);
        QVERIFY(!precise->isEnabled());
        QVERIFY(wgs84->isEnabled());
    }

    void settingsFileIsWrittenBeforeTheDrawing() {
        Edit("Edit1")->setText("FUJI");
        Edit("Edit17")->setText("5");
        // Switches on the writing of the settings before each drawing.
        Item("tC1")->trigger();
        QStringList lines;
        // Reading the file from within the engine call shows that it was written before the
        // drawing and not after it.
        duringRun = [&](Engine&) {
            QFile file("FUJI.RXD");
            if (file.open(QIODevice::ReadOnly)) lines = QString::fromLatin1(file.readAll()).split("\r\n");
        };
        form->DrawStartClick();
        // Splitting at the 47 line ends gives 48 parts, the last of them empty.
        QCOMPARE(lines.size(), 48); // 44 lines and the three check boxes, each ended by CR LF
        QCOMPARE(lines[0], QString("FUJI"));
        QCOMPARE(lines[2], QString("35.0517"));
        QCOMPARE(lines[41], QString("OFF"));
        QCOMPARE(lines[44], QString("ON"));
        QCOMPARE(lines[45], QString("ON"));
        QCOMPARE(lines[46], QString("OFF"));
    }

    // Whole drawings through the engine, on a small 250 m terrain written by the test.
    void drawingWritesThePicture_data() {
        QTest::addColumn<bool>("stop");
        QTest::newRow("complete") << false;
        QTest::newRow("stopped during the drawing") << true;
    }

    void drawingWritesThePicture() {
        QFETCH(bool, stop);
        // Takes the place of the recorder from init(), so the copies of the options and of the
        // controls stay empty in this test and only the count is kept.
        form->SetEngineRunner([this](Engine& e) {
            ++runs;
            kestal::RunEngine(e);
        });
        const std::string here = folder->path().toStdString();
        // Heights run from 100 to 700 m, which leaves the viewpoint at 900 m above sea level clear
        // of every hill.
        auto hills = [](double latitude, double longitude) {
            return 400 + 300 * std::sin(latitude * 40) * std::cos(longitude * 30);
        };
        // Both loops cover a single mesh, 5338, which holds the viewpoint set below. A wider range
        // would write more files, and numbers for which GsiMeshForm gives 0 are passed over.
        for (int a = 53; a <= 53; ++a)
            for (int c = 38; c <= 38; ++c)
                if (kestal::GsiMeshForm(a, c) != 0)
                    kestal::fixtures::WriteSemFile(here, a, c,
                                                   kestal::GsiMeshForm(a, c) == 2 ? kestal::fixtures::MeshForm::Full
                                                                                  : kestal::fixtures::MeshForm::Compact,
                                                   hills);
        Edit("Edit1")->setText("HILLS");
        Edit("Edit3")->setText("35");
        Edit("Edit17")->setText("40");
        Edit("Edit18")->setText("00");
        Edit("Edit4")->setText("138");
        Edit("Edit19")->setText("30");
        Edit("Edit20")->setText("00");
        Edit("Edit5")->setText("900");
        LeaveEdit(Edit("Edit2"), "5");
        LeaveEdit(Edit("Edit11"), "96");
        // A width of 96 dots makes rows of 288 bytes, already a multiple of 4, so the file has 54
        // + 288 x 32 = 9270 bytes with no padding.
        LeaveEdit(Edit("Edit12"), "32");
        bool consoleShown = false;
        if (stop) {
            // Given at the first moment the engine lets the form handle events.
            QTimer::singleShot(0, this, [&] {
                // Looked at during the drawing, just before the stop is clicked, to show that the
                // console was open while the engine worked.
                consoleShown = form->Console()->isVisible();
                QTest::mouseClick(Tool("SpeedButton6"), Qt::LeftButton);
            });
        }
        form->DrawStartClick();
        QCOMPARE(runs, 1);
        const kestal::ScreenConsole& screen = form->Console()->Screen();
        // The whole console text goes into the failure messages, since the engine reports its
        // troubles there.
        QString report;
        for (int y = 1; y <= kestal::ScreenConsole::kLines; ++y)
            report += QString::fromStdString(screen.Line(y)) + '\n';
        QFileInfo picture("HILLS.BMP");
        // A stopped drawing must leave no picture file behind and open nothing, and the drawing
        // command has to be ready again.
        if (stop) {
            QVERIFY2(consoleShown, qPrintable(report));
            QVERIFY2(!picture.exists(), qPrintable(report));
            QCOMPARE(opened, QStringList{});
            QVERIFY(Item("I2")->isEnabled());
            QVERIFY(!Item("N5")->isEnabled());
        } else {
            QVERIFY2(picture.exists(), qPrintable(report));
            // A 24-bit picture of 96 x 32 dots: rows padded to 4 bytes after a 54-byte header.
            QCOMPARE(picture.size(), qint64{54 + 96 * 3 * 32});
            QCOMPARE(opened, QStringList{"HILLS.BMP"});
        }
        // Both endings must bring the form back to the same idle state.
        QCOMPARE(engine->stopRequested, std::uint8_t{1});
        QVERIFY(!Tool("SpeedButton6")->isEnabled());
        QVERIFY(!form->EngineRunning());
    }
};

// Makes the application object and runs the private slots, each with the rows of its _data
// function.
QTEST_MAIN(DrawCommandTest)
#include "draw_command_test.moc"
