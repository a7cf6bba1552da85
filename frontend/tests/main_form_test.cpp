// The main form driven by its control names: spin carries, scroll-bar couplings, colour modes,
// scenes, data-source items, the compass and the date page.

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <clocale>
#include <memory>

#include "core/engine_state.h"
#include "frontend/Ryxunit1.h"
#include "frontend/compass_box.h"
#include "frontend/spin_button.h"
#include "frontend/tests/qt_test_support.h"

using kestal::Engine;
using kestal::OpenDialog;
using kestal::TForm1;

// Checks the form by setting or typing into named controls and comparing texts, positions, enabled
// states and check marks with expected values. Qt Test runs each private slot, and a slot with a
// `_data` twin runs once per row of that table. Around every run, `init` builds a fresh `Engine`
// and a `TForm1` on top of it, and `cleanup` destroys the form, so rows share no control state.
// The helpers look controls up in the current form, imitate keys, focus changes and clicks, and
// collect message box texts in `messages`, which is emptied for each run.
class MainFormTest : public QObject {
    Q_OBJECT

private:
    // Declared before the form, which is constructed on a reference to it. Members are destroyed
    // in reverse order, so the form goes first.
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TForm1> form;
    QStringList messages; // texts of the message boxes shown

    // The search starts at the current form, so a returned pointer is valid only until `cleanup`
    // destroys that form.
    template <typename T> T* Control(const QString& name) { return kestal::qt_test::FindControl<T>(form.get(), name); }
    QLineEdit* Edit(const QString& name) { return Control<QLineEdit>(name); }

    // Closes every message box that appears and keeps its text.
    void WatchMessageBoxes() {
        // The form owns the timer, so polling ends when `cleanup` resets the form and no timer
        // leaks into the next row.
        auto* watch = new QTimer(form.get());
        connect(watch, &QTimer::timeout, this, [this] {
            // A modal box that runs its own event loop would hold up the click that caused it. The
            // timer also fires inside such a loop, so the box gets closed and the test goes on.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->accept();
            }
        });
        watch->start(5);
    }

    // Types the text as a user would, one key at a time (the text may be Japanese).
    static void TypeText(QWidget* widget, const QString& text) {
        // Key code 0 is enough because a line edit inserts the text carried by the event. That is
        // what lets characters without a key of their own be typed. Each UTF-16 unit is sent as
        // one key, so the text must stay within characters of a single unit.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &release);
        }
    }

    // Types the text into the edit, replacing what it held, and moves the focus away.
    void TypeAndLeave(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        // With everything selected, the first typed character replaces the old content. An empty
        // text would type nothing and leave the old content in place.
        edit->selectAll();
        TypeText(edit, text);
        // Edits such as the angle are expected to be reformatted once the user leaves them, so the
        // focus has to go elsewhere; `Edit1` serves as that other place.
        Control<QLineEdit>("Edit1")->setFocus();
        // If `Edit1` did not take the focus, the edit still has it and has seen no focus-out. The
        // event is then sent by hand so that leaving is still signalled.
        if (edit->hasFocus()) {
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(edit, &out);
        }
    }

    // Runs steps such as "ScrollBar3=350" (set the position) or "Edit2:800" (type and leave).
    void RunSteps(const QStringList& steps) {
        // Steps run in list order, and the order matters: `ScrollBar3=350` before `Edit2:800` ends
        // differently from `Edit2:800` alone. A step containing '=' is always taken as a bar
        // position, so typed text must not contain that character.
        for (const QString& step : steps) {
            if (step.contains('=')) {
                const QStringList parts = step.split('=');
                Control<QScrollBar>(parts[0])->setValue(parts[1].toInt());
            } else {
                // Splits at the first colon only: "Edit10:-1000" gives the name "Edit10" and the
                // text "-1000".
                const qsizetype colon = step.indexOf(':');
                TypeAndLeave(Edit(step.left(colon)), step.mid(colon + 1));
            }
        }
    }

    void ClickHalf(const QString& spinButton, bool up) {
        auto* pair = Control<kestal::SpinButton>(spinButton);
        QTest::mouseClick(up ? pair->upButton() : pair->downButton(), Qt::LeftButton);
    }

private slots:
    // On Unix, `QApplication` adopts the user's locale, where the decimal sign may be a comma.
    // This slot runs once, after the application exists and before the tests, so C number
    // functions read and write "45.2" with a point on every machine.
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void init() {
        // The engine must exist before the form that refers to it. Replacing the previous engine
        // here is harmless because `cleanup` has already destroyed the form that used it.
        engine = std::make_unique<Engine>();
        form = std::make_unique<TForm1>(*engine);
        // This callback and the next do nothing, so a test that reaches either of them opens no
        // picture and starts no engine run.
        form->SetPictureOpener([](const QString&) {});
        form->SetEngineRunner([](Engine&) {});
        form->show();
        // Focus and mouse events need a window that is really on screen. If it is not exposed in
        // time, the check fails and Qt Test does not run the test body.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        // One test object serves all rows, so texts from an earlier row would otherwise be counted
        // in this one.
        messages.clear();
    }

    // Runs after each row, also when a check has failed. It takes the message box timer and any
    // installed dialog callback down with the form.
    void cleanup() { form.reset(); }

    void spinButtonsCarry_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("before"); // degree, minute, second edits
        QTest::addColumn<QStringList>("after");
        // Seconds 59 + 1 wrap to 0 and carry, minutes 59 + 1 wrap to 0 and carry, and the degree
        // goes from 35 to 36.
        QTest::newRow("second up at 59:59 gives the next degree")
            << "SpinButton3" << true << QStringList{"35", "59", "59"} << QStringList{"36", "0", "0"};
        // The borrow runs the other way: seconds 0 - 1 become 59, minutes 0 - 1 become 59, and the
        // degree falls from 35 to 34.
        QTest::newRow("second down at 0:00 gives the degree before")
            << "SpinButton3" << false << QStringList{"35", "0", "0"} << QStringList{"34", "59", "59"};
        // Only the degree is held at its limit. The seconds and minutes still wrap, so 0, 0, 0
        // ends as 0, 59, 59 and not unchanged.
        QTest::newRow("degree does not go below 0")
            << "SpinButton3" << false << QStringList{"0", "0", "0"} << QStringList{"0", "59", "59"};
        // The upper limit works in the same way: 90, 59, 59 becomes 90, 0, 0, with the carry
        // dropped at the degree.
        QTest::newRow("latitude degree stops at 90")
            << "SpinButton3" << true << QStringList{"90", "59", "59"} << QStringList{"90", "0", "0"};
        // A carry moves only towards the degree, so the seconds keep their 17.
        QTest::newRow("minute up at 59 carries into the degree")
            << "SpinButton2" << true << QStringList{"35", "59", "17"} << QStringList{"36", "0", "17"};
        // "03" is read as 3 and written back as "4" without padding. No carry occurs, so the
        // minute edit is not rewritten and keeps its "05".
        QTest::newRow("zero-padded text counts as its number")
            << "SpinButton3" << true << QStringList{"35", "05", "03"} << QStringList{"35", "05", "4"};
        QTest::newRow("plain step") << "SpinButton1" << false << QStringList{"35", "40", "17"}
                                    << QStringList{"34", "40", "17"};
    }

    void spinButtonsCarry() {
        QFETCH(QString, button);
        QFETCH(bool, up);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const bool longitude = button == "SpinButton4" || button == "SpinButton5" || button == "SpinButton6";
        const QStringList names =
            longitude ? QStringList{"Edit4", "Edit19", "Edit20"} : QStringList{"Edit3", "Edit17", "Edit18"};
        // All three edits are filled, including those the button should not touch, so an unwanted
        // change to a neighbour is caught as well.
        for (int i = 0; i < 3; ++i) Edit(names[i])->setText(before[i]);
        ClickHalf(button, up);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(Edit(names[i])->text() == after[i],
                     qPrintable(QString("%1: %2 instead of %3").arg(names[i], Edit(names[i])->text(), after[i])));
        // The same halves on the longitude carry through its own edits.
        const QStringList longitudeNames{"Edit4", "Edit19", "Edit20"};
        // The longitude buttons are numbered three above their latitude counterparts:
        // `SpinButton2` gives 2 + 3, hence `SpinButton5`.
        const QString twin = QString("SpinButton%1").arg(button.right(1).toInt() + 3);
        // The row starting at 90 degrees is left out because 90 is a limit for latitude only;
        // longitude degrees count on past it.
        if (!longitude && before[0] != "90") {
            for (int i = 0; i < 3; ++i) Edit(longitudeNames[i])->setText(before[i]);
            ClickHalf(twin, up);
            for (int i = 0; i < 3; ++i)
                QVERIFY2(Edit(longitudeNames[i])->text() == after[i],
                         qPrintable(QString("%1: %2 instead of %3")
                                        .arg(longitudeNames[i], Edit(longitudeNames[i])->text(), after[i])));
        }
    }

    void longitudeDegreesAbove90GoOnCounting() {
        Edit("Edit4")->setText("138");
        ClickHalf("SpinButton4", true);
        QCOMPARE(Edit("Edit4")->text(), QString("139"));
    }

    void spinButtonOnTextThatIsNoIntegerShowsOneMessage_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("named");
        // The seconds are the edit the button steps, so their text is read first hand; the
        // expected message quotes the text as typed.
        QTest::newRow("own edit") << QStringList{"35", "40", "x7"} << "x7";
        // An empty edit counts as no integer, not as 0, and the message then quotes nothing
        // between its apostrophes.
        QTest::newRow("empty own edit") << QStringList{"35", "40", ""} << "";
        // Seconds of 59 + 1 force a carry, so the minute text "4a" is needed, and it is the one
        // the message must name.
        QTest::newRow("edit carried into") << QStringList{"35", "4a", "59"} << "4a";
    }

    void spinButtonOnTextThatIsNoIntegerShowsOneMessage() {
        QFETCH(QStringList, before);
        QFETCH(QString, named);
        const QStringList names{"Edit3", "Edit17", "Edit18"};
        for (int i = 0; i < 3; ++i) Edit(names[i])->setText(before[i]);
        // Watching has to start before the click, since a modal box may keep the click from
        // returning until it is closed.
        WatchMessageBoxes();
        ClickHalf("SpinButton3", true);
        // Keeps the event loop running until one text has been collected, and fails if that does
        // not happen within the default timeout.
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains("'" + named + "'"), qPrintable(messages[0]));
        // The step is all or nothing: in the "4a" row the seconds must still read 59, although
        // they could have been stepped by themselves.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(Edit(names[i])->text() == before[i],
                     qPrintable(QString("%1: %2 instead of %3").arg(names[i], Edit(names[i])->text(), before[i])));
    }

    void typedSignTurnsTheHemisphere_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::newRow("latitude") << "Edit3"
                                  << "Button6"
                                  << "南緯";
        QTest::newRow("longitude") << "Edit4"
                                   << "Button7"
                                   << "西経";
    }

    void typedSignTurnsTheHemisphere() {
        QFETCH(QString, edit);
        QFETCH(QString, button);
        QFETCH(QString, caption);
        TypeAndLeave(Edit(edit), "-12");
        // The sign is replaced by a blank, so "-12" becomes " 12", and the hemisphere button alone
        // carries the direction.
        QCOMPARE(Edit(edit)->text(), QString(" 12"));
        QCOMPARE(Control<QPushButton>(button)->text(), caption);
    }

    void hemisphereButtonsToggleCaptionAndHint_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("backCaption");
        QTest::addColumn<QString>("backHint");
        QTest::newRow("latitude") << "Button6"
                                  << "南緯"
                                  << "South"
                                  << "北緯"
                                  << "North";
        QTest::newRow("longitude") << "Button7"
                                   << "西経"
                                   << "West"
                                   << "東経"
                                   << "East";
        QTest::newRow("height") << "Button8"
                                << "地上"
                                << "above the ground"
                                << "海抜"
                                << "above the sea level";
    }

    void hemisphereButtonsToggleCaptionAndHint() {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, backCaption);
        QFETCH(QString, backHint);
        auto* control = Control<QPushButton>(button);
        // A new form starts with the captions listed as `backCaption`, so the first click leads to
        // the other state and the second one back.
        QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(control->text(), caption);
        QCOMPARE(control->toolTip(), hint);
        QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(control->text(), backCaption);
        QCOMPARE(control->toolTip(), backHint);
    }

    void scrollBarsAndEditsFollowEachOther_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("edits");     // "Edit7=360.0"
        QTest::addColumn<QStringList>("positions"); // "ScrollBar5=1801"
        // At full circle the direction text and its bar part ways: the edit shows 90.0 while the
        // bar stands at 0, not 900. The text here also has one leading blank, where other
        // directions are padded to six characters.
        QTest::newRow("angle bar at its end is the full circle facing east")
            << QStringList{"ScrollBar5=1801"} << QStringList{"Edit7=360.0", "Edit10= 90.0"}
            << QStringList{"ScrollBar6=0"};
        // The bar counts tenths of a degree and ends at 1801, which stands for 360.0. A typed 200
        // lies beyond 180.1 and therefore lands on that end position.
        QTest::newRow("angle above 180.1 typed becomes the full circle")
            << QStringList{"Edit7:200"} << QStringList{"Edit7=360.0"} << QStringList{"ScrollBar5=1801"};
        // 45.25 becomes 452 tenths, and the edit is rewritten from that with two leading blanks to
        // fill six characters.
        QTest::newRow("angle in tenths, six characters")
            << QStringList{"Edit7:45.25"} << QStringList{"Edit7=  45.2"} << QStringList{"ScrollBar5=452"};
        // Directions are brought into the range around zero: 270 - 360 = -90, which is -900 in
        // tenths on the bar.
        QTest::newRow("direction 270 is -90 after a leading blank")
            << QStringList{"Edit10:270"} << QStringList{"Edit10= -90.0"} << QStringList{"ScrollBar6=-900"};
        // More than one turn is removed: -1000 + 3 * 360 = 80.
        QTest::newRow("direction far round the circle")
            << QStringList{"Edit10:-1000"} << QStringList{"Edit10=  80.0"} << QStringList{"ScrollBar6=800"};
        // The bar can be moved past a half turn, and the position is then shifted by a full one:
        // 1850 - 3600 = -1750. A bar range that ended at 1800 would never show this jump.
        QTest::newRow("direction bar past 180 jumps to near -180")
            << QStringList{"ScrollBar6=1850"} << QStringList{"Edit10=-175.0"} << QStringList{"ScrollBar6=-1750"};
        // The same shift upwards: -2701 + 3600 = 899 tenths, shown as 89.9.
        QTest::newRow("direction bar past -180 jumps to near 180")
            << QStringList{"ScrollBar6=-2701"} << QStringList{"Edit10=  89.9"} << QStringList{"ScrollBar6=899"};
        QTest::newRow("elevation in five characters")
            << QStringList{"Edit6:2.5"} << QStringList{"Edit6=  2.5"} << QStringList{"ScrollBar4=25"};
        // Elevation is limited instead of wrapped, so -35 stops at -20.0, or -200 tenths.
        QTest::newRow("elevation clamped to its range")
            << QStringList{"Edit6:-35"} << QStringList{"Edit6=-20.0"} << QStringList{"ScrollBar4=-200"};
        QTest::newRow("width clamped to 1280")
            << QStringList{"Edit11:2000"} << QStringList{"Edit11=1280"} << QStringList{"ScrollBar1=1280"};
        QTest::newRow("height as a plain integer")
            << QStringList{"ScrollBar2=400"} << QStringList{"Edit12=400"} << QStringList{};
        // A scroll bar signals only real changes of its value. It already stands at 350 here, so a
        // request beyond its end moves nothing, and the typed 800 stays in the edit.
        QTest::newRow("distance beyond the bar stays typed when the bar is at its end")
            << QStringList{"ScrollBar3=350", "Edit2:800"} << QStringList{"Edit2=800"} << QStringList{"ScrollBar3=350"};
        // From a new form the same 800 does move the bar to its end at 350, and that change brings
        // the edit back to 350.
        QTest::newRow("distance beyond the bar is clamped when the bar moves")
            << QStringList{"Edit2:800"} << QStringList{"Edit2=350"} << QStringList{"ScrollBar3=350"};
        QTest::newRow("text that is no number reads as far as it goes")
            << QStringList{"Edit11:12ab"} << QStringList{"Edit11=12"} << QStringList{"ScrollBar1=12"};
        // The position is a step number, not the ratio itself: step 7 means 3.0 and step 0 means
        // 0.5. A constant half per step would have given 4.0 at step 7.
        QTest::newRow("aspect ratio steps")
            << QStringList{"ScrollBar7=7"} << QStringList{"Edit16=3.0"} << QStringList{};
        QTest::newRow("aspect ratio first step")
            << QStringList{"ScrollBar7=0"} << QStringList{"Edit16=0.5"} << QStringList{};
    }

    void scrollBarsAndEditsFollowEachOther() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, positions);
        RunSteps(steps);
        // Texts are compared exactly, leading blanks included, so these rows also fix the width of
        // the number format.
        for (const QString& expected : edits) {
            const QStringList parts = expected.split('=');
            QVERIFY2(Edit(parts[0])->text() == parts[1],
                     qPrintable(QString("%1: %2 instead of %3").arg(parts[0], Edit(parts[0])->text(), parts[1])));
        }
        for (const QString& expected : positions) {
            const QStringList parts = expected.split('=');
            const int value = Control<QScrollBar>(parts[0])->value();
            QVERIFY2(value == parts[1].toInt(),
                     qPrintable(QString("%1: %2 instead of %3").arg(parts[0]).arg(value).arg(parts[1])));
        }
    }

    void angleBarSetsTheDirectionBarsLargeStep() {
        // Both bars count tenths of a degree, so an angle of 90.0 makes one page step of the
        // direction bar turn by that same 90.0 degrees.
        Control<QScrollBar>("ScrollBar5")->setValue(900);
        QCOMPARE(Control<QScrollBar>("ScrollBar6")->pageStep(), 900);
    }

    void colourModeEnablesTheControlsItUses_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("sceneEnabled");
        QTest::addColumn<bool>("dateEnabled");
        QTest::addColumn<bool>("atmosphereEnabled");
        QTest::addColumn<QString>("turbidity");
        QTest::newRow("line drawing") << "1.線画(単色)" << false << false << false << "3";
        QTest::newRow("monochrome") << "2.モノクロ" << false << true << true << "3";
        QTest::newRow("colour") << "3.カラー" << true << true << true << "3";
        // The test starts every row with a turbidity of 3, so the 1 expected here can come only
        // from choosing this mode.
        QTest::newRow("dawn resets the turbidity") << "4.夜明け風(カラー)" << true << true << true << "1";
        QTest::newRow("infrared") << "5.赤外線写真風" << false << true << true << "3";
        QTest::newRow("sketch") << "6.スケッチ風" << false << false << true << "3";
    }

    void colourModeEnablesTheControlsItUses() {
        QFETCH(QString, mode);
        QFETCH(bool, sceneEnabled);
        QFETCH(bool, dateEnabled);
        QFETCH(bool, atmosphereEnabled);
        QFETCH(QString, turbidity);
        // Scene, date choice and turbidity are set before the mode so that it has something to
        // reset. On an untouched form a reset could not be told from no change.
        Control<QComboBox>("AUTO")->setCurrentText("WINTER");
        Control<QRadioButton>("RadioButton4")->setChecked(true);
        Edit("Edit8")->setText("3");
        auto* modeCombo = Control<QComboBox>("FULLCOLOR");
        modeCombo->lineEdit()->clear();
        TypeText(modeCombo->lineEdit(), mode);

        auto* scene = Control<QComboBox>("AUTO");
        QCOMPARE(scene->isEnabled(), sceneEnabled);
        // A mode without scenes disables the combo and also puts it back to AUTO; a mode with
        // scenes leaves the chosen WINTER alone.
        QCOMPARE(scene->currentText(), QString(sceneEnabled ? "WINTER" : "AUTO"));
        for (const char* name : {"MODE", "Label17"}) QVERIFY2(Control<QLabel>(name)->isEnabled() == sceneEnabled, name);
        QCOMPARE(Edit("Edit14")->isEnabled(), sceneEnabled);

        QCOMPARE(Control<QRadioButton>("RadioButton4")->isEnabled(), dateEnabled);
        // When the mode has no use for a date, the check moves from `RadioButton4` to
        // `RadioButton3`, so no disabled choice stays selected.
        QCOMPARE(Control<QRadioButton>("RadioButton3")->isChecked(), !dateEnabled);
        QCOMPARE(Control<QRadioButton>("RadioButton5")->isEnabled(), dateEnabled);
        QCOMPARE(Control<QComboBox>("ComboBox2")->isEnabled(), false); // 現在時間で描画する is checked

        for (const char* name : {"Edit8", "Edit9"}) QVERIFY2(Edit(name)->isEnabled() == atmosphereEnabled, name);
        for (const char* name : {"Label3", "Label13"})
            QVERIFY2(Control<QLabel>(name)->isEnabled() == atmosphereEnabled, name);
        for (const char* name : {"RadioButton1", "RadioButton2"})
            QVERIFY2(Control<QRadioButton>(name)->isEnabled() == atmosphereEnabled, name);
        QCOMPARE(Edit("Edit8")->text(), turbidity);
    }

    void sceneSetsItsSnowLine_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("snowLine");
        QTest::newRow("winter") << "WINTER"
                                << "1400";
        QTest::newRow("spring") << "SPRING"
                                << "2400";
        QTest::newRow("snow") << "SNOW"
                              << "1";
        QTest::newRow("mars") << "MARS"
                              << "32000";
        QTest::newRow("photo") << "PHOTO"
                               << "3900";
        QTest::newRow("autumn has the default") << "AUTUMN"
                                                << "2900";
        QTest::newRow("the natural scene has the default") << "NATURAL"
                                                           << "2900";
        // A typed name can have a snow line of its own without being offered in the list; other
        // unknown names fall back to 2900, as MOON does below.
        QTest::newRow("typed name not in the list") << "AERO"
                                                    << "3900";
        QTest::newRow("unknown typed name") << "MOON"
                                            << "2900";
    }

    void sceneSetsItsSnowLine() {
        QFETCH(QString, scene);
        QFETCH(QString, snowLine);
        // 7 is none of the expected heights, so even the rows with the default prove that the edit
        // was written.
        Edit("Edit14")->setText("7");
        auto* combo = Control<QComboBox>("AUTO");
        combo->lineEdit()->clear();
        TypeText(combo->lineEdit(), scene);
        QCOMPARE(Edit("Edit14")->text(), snowLine);
    }

    void theSceneListOffersTheNaturalSceneWithItsCaption() {
        auto* combo = Control<QComboBox>("AUTO");
        const int natural = combo->findText("NATURAL");
        // `findText` returns -1 for a missing entry, so the index is checked before it is used to
        // read the tooltip.
        QVERIFY(natural >= 0);
        QCOMPARE(combo->itemData(natural, Qt::ToolTipRole).toString(), QString("自然な眺め（写真のような光と空気）"));
    }

    void specialSettingsShowTheirEdits() {
        const QStringList edits{"Edit13", "Edit14", "Edit15", "Edit16"};
        const QStringList placeholders{"Label19", "Label20", "Label21", "Label29"};
        auto* page = form->findChild<QWidget*>("TabPage2");
        for (const bool on : {true, false}) {
            // Each call flips the setting: the first round shows the edits and hides the labels,
            // the second restores the labels.
            form->nm1Click();
            // `isVisibleTo` tells whether the edit would show if the page did, so the result does
            // not depend on which tab is in front.
            for (const QString& name : edits) QVERIFY2(Edit(name)->isVisibleTo(page) == on, qPrintable(name));
            for (const QString& name : placeholders)
                QVERIFY2(Control<QLabel>(name)->isVisibleTo(page) == !on, qPrintable(name));
            QCOMPARE(form->findChild<QAction*>("nm1")->isChecked(), on);
        }
    }

    void ellipsoidItemsExcludeEachOther() {
        auto* wgs = form->findChild<QAction*>("WGS841");
        auto* bessel = form->findChild<QAction*>("nv1");
        bessel->trigger();
        QVERIFY(bessel->isChecked() && !wgs->isChecked());
        // Triggering the checked item again must leave it checked. A plain toggle would leave
        // neither ellipsoid selected.
        bessel->trigger();
        QVERIFY(bessel->isChecked() && !wgs->isChecked());
        wgs->trigger();
        QVERIFY(!bessel->isChecked() && wgs->isChecked());
    }

    void sourceItemChecksOnlyWhenItsDialogIsConfirmed_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("checked");
        QTest::newRow("250 m confirmed") << "ln1" << true << "ln1";
        QTest::newRow("250 m cancelled keeps the source") << "ln1" << false << "F2";
        QTest::newRow("50 m confirmed") << "N50bV1" << true << "N50bV1";
        QTest::newRow("USGS cancelled") << "USGSnf1" << false << "F2";
        QTest::newRow("Kashmir confirmed") << "JV1" << true << "JV1";
        QTest::newRow("automatic has no dialog") << "F2" << false << "F2";
    }

    void sourceItemChecksOnlyWhenItsDialogIsConfirmed() {
        QFETCH(QString, item);
        QFETCH(bool, confirm);
        QFETCH(QString, checked);
        int dialogs = 0;
        // Stands in for the real file dialog: it counts the call, fills in a path and returns the
        // row's answer. It captures locals by reference, so no dialog may be opened through it
        // after this function returns.
        form->SetDialogRunner([&](OpenDialog& dialog) {
            ++dialogs;
            dialog.fileName = "/nowhere/chosen.file";
            return confirm;
        });
        auto* action = form->findChild<QAction*>(item);
        // The comma puts both triggers under the one `if`. Switching to `JV1` and back makes `F2`
        // the checked source, which a cancelled dialog must then keep.
        if (item != "F2") form->findChild<QAction*>("JV1")->trigger(), form->findChild<QAction*>("F2")->trigger();
        // The `JV1` trigger above opened a dialog too, and only those of the item under test are
        // to be counted.
        dialogs = 0;
        action->trigger();
        QCOMPARE(dialogs, item == "F2" ? 0 : 1);
        // Exactly one of the five items may be checked, so the former source must lose its mark
        // when a new one is confirmed.
        for (const char* name : {"F2", "ln1", "N50bV1", "USGSnf1", "JV1"})
            QVERIFY2(form->findChild<QAction*>(name)->isChecked() == (checked == name), name);
    }

    void usgsFileChoosesTheRegionMap_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("usgs");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Japan") << "jn_dem.bil" << true << "Image5";
        QTest::newRow("Alps") << "alps.bil" << true << "Image0";
        QTest::newRow("Haiti") << "haiti.bil" << true << "Image4";
        QTest::newRow("Madagascar") << "madagas.bil" << true << "Image6";
        QTest::newRow("another source shows Japan") << "alps.bil" << false << "Image5";
    }

    void usgsFileChoosesTheRegionMap() {
        QFETCH(QString, file);
        QFETCH(bool, usgs);
        QFETCH(QString, shown);
        // Gives the chosen name a real, empty file to point to; the folder and the file are
        // removed when the function ends. The rows differ only in the file name, which is thus
        // what selects the map.
        QTemporaryDir folder;
        QFile data(folder.filePath(file));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.close();
        form->SetDialogRunner([&](OpenDialog& dialog) {
            dialog.fileName = folder.filePath(file);
            return true;
        });
        form->findChild<QAction*>("USGSnf1")->trigger();
        // The region file was confirmed first and the source changed afterwards, so the map must
        // go back to `Image5` although a file for another region had been picked.
        if (!usgs) form->findChild<QAction*>("F2")->trigger();
        for (const char* name : {"Image0", "Image4", "Image5", "Image6"})
            QVERIFY2(Control<QLabel>(name)->isVisibleTo(form.get()) == (shown == name), name);
    }

    void compassClickSetsTheDirection_data() {
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<QString>("direction");
        QTest::newRow("right edge is east") << QPoint(58, 30) << "  90.0";
        QTest::newRow("left edge is west") << QPoint(0, 30) << " -90.0";
        // The vertical axis falls between columns 29 and 30: column 30 at the top is just east of
        // north, giving 1.0, while column 29 at the bottom is just west of south, giving -179.0.
        QTest::newRow("top, right of the axis") << QPoint(30, 0) << "   1.0";
        QTest::newRow("bottom, left of the axis") << QPoint(29, 59) << "-179.0";
        QTest::newRow("north-east") << QPoint(45, 14) << "  44.0";
        // The centre points nowhere, so the direction stays at 45 and only its text is rewritten
        // to six characters.
        QTest::newRow("centre keeps the typed direction, reformatted") << QPoint(29, 30) << "  45.0";
    }

    void compassClickSetsTheDirection() {
        QFETCH(QPoint, click);
        QFETCH(QString, direction);
        auto* compass = Control<kestal::CompassBox>("PaintBox1");
        // The click points in the table are pixel positions for exactly this size; with another
        // size they would mean other directions.
        QCOMPARE(compass->size(), QSize(59, 60));
        Edit("Edit10")->setText("45");
        QTest::mouseClick(compass, Qt::LeftButton, {}, click);
        QCOMPARE(Edit("Edit10")->text(), direction);
        QCOMPARE(Control<QScrollBar>("ScrollBar6")->value(), qRound(direction.toDouble() * 10));
    }

    void monthComboKeepsTheDayInTheMonth_data() {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QDate>("after");
        // April has no 31st, so the day is cut to 30 and does not spill over into May.
        QTest::newRow("31st to April") << QDate(2023, 1, 31) << " 4月" << QDate(2023, 4, 30);
        QTest::newRow("31st to February") << QDate(2023, 3, 31) << " 2月" << QDate(2023, 2, 28);
        // February is cut to 28 whatever the year, so 29 March 2024 becomes 28 February although
        // that year has a 29th.
        QTest::newRow("February has 28 days in a leap year too") << QDate(2024, 3, 29) << " 2月" << QDate(2024, 2, 28);
        QTest::newRow("day that fits stays") << QDate(2023, 5, 15) << "12月" << QDate(2023, 12, 15);
        QTest::newRow("31st to a long month") << QDate(2023, 1, 31) << " 8月" << QDate(2023, 8, 31);
        // The entry for the current month carries no month number and leaves the shown date as it
        // is.
        QTest::newRow("this month changes nothing") << QDate(2023, 5, 31) << "今月" << QDate(2023, 5, 31);
    }

    void monthComboKeepsTheDayInTheMonth() {
        QFETCH(QDate, shown);
        QFETCH(QString, month);
        QFETCH(QDate, after);
        // The order follows the dependency between the choices: `RadioButton4` enables the choice
        // between now and a given time, and `RadioButton6` then enables the month combo and the
        // calendar.
        Control<QRadioButton>("RadioButton4")->setChecked(true);
        Control<QRadioButton>("RadioButton6")->setChecked(true);
        auto* calendar = Control<QCalendarWidget>("Calendar1");
        calendar->setSelectedDate(shown);
        auto* combo = Control<QComboBox>("ComboBox2");
        combo->lineEdit()->clear();
        TypeText(combo->lineEdit(), month);
        QCOMPARE(calendar->selectedDate(), after);
    }

    void dateChoicesEnableTheDateControls_data() {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("choiceEnabled"); // 現在時間で描画する / 日時を指定する
        QTest::addColumn<bool>("dateEnabled");   // month, calendar, hour, minute
        QTest::newRow("no date") << "RadioButton3" << false << false;
        QTest::newRow("date, now") << "RadioButton4" << true << false;
        QTest::newRow("date, given") << "RadioButton6" << true << true;
    }

    void dateChoicesEnableTheDateControls() {
        QFETCH(QString, clicked);
        QFETCH(bool, choiceEnabled);
        QFETCH(bool, dateEnabled);
        // Brings the page at index 2 to the front so that the mouse click below reaches a button
        // that is on screen.
        form->findChild<QTabWidget*>("TabbedNotebook1")->setCurrentIndex(2);
        // From a state where every control is on.
        Control<QRadioButton>("RadioButton4")->setChecked(true);
        Control<QRadioButton>("RadioButton6")->setChecked(true);
        // `RadioButton4` is already checked at this point, so its row is made by going back to
        // `RadioButton5`, which must switch the date controls off again. The `RadioButton6` row
        // needs no further step.
        if (clicked == "RadioButton4") Control<QRadioButton>("RadioButton5")->setChecked(true);
        if (clicked == "RadioButton3")
            QTest::mouseClick(Control<QRadioButton>("RadioButton3"), Qt::LeftButton, {}, QPoint(8, 11));
        for (const char* name : {"RadioButton5", "RadioButton6"})
            QVERIFY2(Control<QRadioButton>(name)->isEnabled() == choiceEnabled, name);
        QCOMPARE(Control<QComboBox>("ComboBox2")->isEnabled(), dateEnabled);
        QCOMPARE(Control<QCalendarWidget>("Calendar1")->isEnabled(), dateEnabled);
        for (const char* name : {"SpinEdit1", "SpinEdit2"})
            QVERIFY2(form->findChild<QWidget*>(name)->isEnabled() == dateEnabled, name);
        for (const char* name : {"Label26", "Label27"})
            QVERIFY2(Control<QLabel>(name)->isEnabled() == dateEnabled, name);
    }
};

// Supplies `main` with a `QApplication` and runs the private slots. The class is declared in a
// source file, so its moc output has to be included below, after the declaration.
QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
