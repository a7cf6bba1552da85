// The planner window: the target from the main form's peak list, the viewpoint and the data from
// the main form, the table of the moments, and a double click drawing one of them. The terrain is
// a cone 25 km east of the eye on which the sun rises at the March equinox of 2026.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>
#include <clocale>
#include <cmath>
#include <fstream>
#include <memory>

#include "core/engine_state.h"
#include "frontend/Ryxplanner.h"
#include "frontend/Ryxunit1.h"
#include "frontend/start_up.h"
#include "frontend/tests/qt_test_support.h"
#include "platform/cp932.h"
#include "terrain/gsi_mesh.h"
#include "tests/fixtures/format_writers.h"

using kestal::Engine;
using kestal::TForm1;
using kestal::TFormPlanner;

namespace {

// The cone's summit on a node of the 250 m grid (the data's datum), and the height of the plain.
constexpr double kSummitLatitude = 34 + 912.5 / 480, kSummitLongitude = 44408.5 / 320;

// The height is 175 m at the summit and falls evenly to the 100 m plain at 3000 m. Halfway out, at
// 1500 m, it is 100 + 75 * 0.5 = 137.5 m.
double ConeHeight(double latitude, double longitude) {
    const double north = (latitude - kSummitLatitude) * 111000;
    // A degree of longitude shrinks with the cosine of the latitude, here to about 90 km. The eye
    // at 138.5 is 0.2766 degrees west of the summit, which gives the 25 km.
    const double east = (longitude - kSummitLongitude) * 111320 * std::cos(kSummitLatitude / 180 * 3.14159265358979);
    // Without the clamp at zero the slope would go on falling below the plain beyond 3000 m.
    return 100 + 75 * std::max(0.0, 1 - std::sqrt(north * north + east * east) / 3000);
}

} // namespace

// QtTest runs every test slot on this one object, with init before and cleanup after each, so
// whatever a test leaves in a member must be rebuilt or cleared there.
class PlannerTest : public QObject {
    Q_OBJECT

private:
    // The planner refers to the form and the form to the engine, so each is declared after what it
    // uses and is destroyed before it.
    std::unique_ptr<kestal::qt_test::CurrentTestFolder> folder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TFormPlanner> planner;
    QStringList opened;

    template <typename T> T* Control(QWidget* window, const QString& name) {
        return kestal::qt_test::FindControl<T>(window, name);
    }
    // Only sets the text: no focus-out event is sent, unlike SetAndLeave, so nothing that waits
    // for the box to be left runs here.
    void Type(const QString& edit, const QString& text) { Control<QLineEdit>(form.get(), edit)->setText(text); }

private slots:
    // On Unix QApplication takes over the user's locale, where a decimal comma would change how
    // the C functions read and write numbers.
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void init() {
        folder = std::make_unique<kestal::qt_test::CurrentTestFolder>();
        QVERIFY(folder->isValid());
        const std::string data = folder->path().toStdString() + "/data";
        QDir().mkpath(QString::fromStdString(data));
        // Mesh 5338 holds both the eye and the cone, and 5438 adjoins it on the north. A form of 0
        // writes no file.
        for (int a = 53; a <= 54; ++a)
            for (int c = 38; c <= 38; ++c)
                if (const int meshForm = kestal::GsiMeshForm(a, c); meshForm != 0)
                    kestal::fixtures::WriteSemFile(data, a, c,
                                                   meshForm == 2 ? kestal::fixtures::MeshForm::Full
                                                                 : kestal::fixtures::MeshForm::Compact,
                                                   ConeHeight);
        // The peak list: the cone's summit as DD.MMSS (35 54'04", 138 46'36").
        std::ofstream(folder->path().toStdString() + "/CONE.YMD", std::ios::binary)
            << kestal::Utf8ToCp932("; 山名 緯度 経度 標高\n円錐山 35.5404 138.4636 175 \n");

        engine = std::make_unique<Engine>();
        form = std::make_unique<TForm1>(*engine);
        form->SetPictureOpener([this](const QString& file) { opened << file; });
        form->automaticDataFolder = QString::fromStdString(data) + "/";
        form->LoadPeakList(folder->path() + "/CONE.YMD");
        // The eye 110 m above sea level at 35 54' N 138 30' E on the data's datum.
        Type("Edit3", "35");
        Type("Edit17", "54");
        Type("Edit18", "00");
        Type("Edit4", "138");
        Type("Edit19", "30");
        Type("Edit20", "00");
        Type("Edit5", "110");
        Type("Edit2", "60");
        Type("Edit1", "CONE");
        // The eye height of 110 must count from sea level, 10 m above the plain, so the button is
        // pressed until it reads 海抜. Two presses at most keep a label that never comes from
        // hanging the suite.
        for (int i = 0; i < 2 && Control<QPushButton>(form.get(), "Button8")->text() != "海抜"; ++i)
            form->Button8Click();
        // With the box ticked the typed position would be taken as WGS84 and the eye would shift
        // against the cone.
        Control<QCheckBox>(form.get(), "CheckBoxWgs84")->setChecked(false);
        planner = std::make_unique<TFormPlanner>(*form);
        planner->show();
        // Drops what an earlier test or this setup recorded, so a test sees only the pictures it
        // opened itself.
        opened.clear();
    }

    void cleanup() {
        // Users go before what they refer to; the folder goes last, since its destructor changes
        // the current folder back.
        planner.reset();
        form.reset();
        engine.reset();
        folder.reset();
    }

    void listsTheMomentsAndDrawsOneOfThem() {
        auto* target = Control<QComboBox>(planner.get(), "ComboBoxTarget");
        QCOMPARE(target->count(), 1);
        QCOMPARE(target->itemText(0), QString("円錐山"));
        Control<QDateEdit>(planner.get(), "DateEditFrom")->setDate(QDate(2026, 3, 19));
        Control<QDateEdit>(planner.get(), "DateEditTo")->setDate(QDate(2026, 3, 21));
        Control<QRadioButton>(planner.get(), "RadioButtonSun")->setChecked(true);
        QTest::mouseClick(Control<QPushButton>(planner.get(), "ButtonPlan"), Qt::LeftButton);

        const auto* label = Control<QLabel>(planner.get(), "LabelTarget");
        // Read straight after the click with no wait, so the plan has to be complete when the
        // click returns.
        QVERIFY2(planner->Result().done, qPrintable(label->text()));
        auto* table = Control<QTableWidget>(planner.get(), "TableEvents");
        QCOMPARE(table->rowCount(), static_cast<int>(planner->Result().events.size()));
        int summitRow = -1;
        // The target lies due east, so only risings can meet it. The row marked ◎ in column 9 is
        // the one on the summit.
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString what = QString("row %1").arg(row);
            QVERIFY2(table->item(row, 2)->text() == QString("太陽"), qPrintable(what));
            QVERIFY2(table->item(row, 3)->text() == QString("出"), qPrintable(what));
            if (table->item(row, 9)->text() == "◎") summitRow = row;
        }
        QVERIFY2(summitRow >= 0, "the sun rises on the cone's summit");
        QCOMPARE(table->item(summitRow, 0)->text(), QString("2026-03-20"));
        QVERIFY(table->item(summitRow, 1)->text().startsWith("05:4"));

        // The drawing takes the main form's view and data but faces the target at that moment.
        emit table->cellDoubleClicked(summitRow, 0);
        QVERIFY2(!planner->LastPicture().isEmpty(), qPrintable(label->text()));
        // The name joins the form's Edit1 text, the date and the time. The last digit of the
        // minute stays open, as in the 05:4 check above.
        QVERIFY(planner->LastPicture().startsWith("CONE-20260320-054"));
        QVERIFY(QFileInfo::exists(planner->LastPicture()));
        QCOMPARE(opened, QStringList{planner->LastPicture()});
    }

    void isReachedFromTheMenuDrawing() {
        // init has already shown the planner; hidden first, its being visible at the end proves
        // that the menu item opened it.
        planner->hide();
        kestal::AddPlannerCommand(*form, *planner);
        auto* item = form->findChild<QAction*>("PlannerItem");
        QVERIFY(item != nullptr);
        QCOMPARE(item->text(), QString("山頂に太陽・月が重なる日時(&P)..."));
        item->trigger();
        QVERIFY(planner->isVisible());
    }

    void saysWhenTheTargetIsUnknown() {
        // This name is not in the one-peak list. setCurrentText accepts such text only in an
        // editable combo box; otherwise the old choice would stay.
        Control<QComboBox>(planner.get(), "ComboBoxTarget")->setCurrentText("槍ヶ岳");
        QTest::mouseClick(Control<QPushButton>(planner.get(), "ButtonPlan"), Qt::LeftButton);
        QVERIFY(Control<QLabel>(planner.get(), "LabelTarget")->text().contains("目標の山が決まりません"));
        QCOMPARE(Control<QTableWidget>(planner.get(), "TableEvents")->rowCount(), 0);
    }
};

QTEST_MAIN(PlannerTest)
#include "planner_test.moc"
