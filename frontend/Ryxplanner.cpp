/*
 * Searches a range of dates for moments when the sun or moon lines up with a chosen summit, lists
 * them, and draws the picture of a double-clicked one. A plan stores the main form's settings in
 * params_ and the search result in result_; a later double-click reads both, so the picture
 * follows the settings of the plan, not changes made since. Table row n stands for
 * result_.events[n], an order that must be kept. Planning and drawing share engine_, one after the
 * other.
 */
#include "frontend/Ryxplanner.h"

#include <QApplication>
#include <QDate>
#include <QFont>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTableWidgetItem>

#include "core/angles.h"
#include "engine/peak_marking.h"
#include "engine/run_engine.h"
#include "frontend/Ryxunit1.h"
#include "platform/screen_console.h"
#include "ui_Ryxplanner.h"

namespace kestal {
namespace {

QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

CivilDate CivilDateOf(const QDate& date) { return {date.year(), date.month(), date.day()}; }

// The planner's pictures keep the main form's scene, data and colours but have their own angle and
// size: the disc and the summit fill them.
constexpr const char* kPictureReplaces = "ZFXY";

} // namespace

TFormPlanner::TFormPlanner(TForm1& form, QWidget* parent) : QWidget(parent), form_(form), ui(new Ui::FormPlanner) {
    ui->setupUi(this);
    // With a parent the widget would otherwise be embedded in it; the flag makes it a window of
    // its own.
    setWindowFlag(Qt::Window);
    const QDate today = QDate::currentDate();
    ui->DateEditFrom->setDate(today);
    // The default range is one year without repeating its first day: 10 March 2025 to 9 March
    // 2026.
    ui->DateEditTo->setDate(today.addYears(1).addDays(-1));
    const QStringList headers = {"日付",    "時刻",    "天体",    "出没",   "方位(°)",
                                 "高度(°)", "ずれ(′)", "半径(′)", "輝面比", "山頂"};
    ui->TableEvents->setColumnCount(static_cast<int>(headers.size()));
    ui->TableEvents->setHorizontalHeaderLabels(headers);
    ui->TableEvents->verticalHeader()->setVisible(false);
    connect(ui->ButtonPlan, &QPushButton::clicked, this, &TFormPlanner::ButtonPlanClick);
    connect(ui->TableEvents, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { TableEventsDblClick(row); });
}

TFormPlanner::~TFormPlanner() = default;

void TFormPlanner::showEvent(QShowEvent* event) {
    FormShow();
    QWidget::showEvent(event);
}

// Runs at each show event, so the choices follow the main form's current peak list. The chosen
// text is saved first because clearing the box loses it.
void TFormPlanner::FormShow() {
    peaks_ = PeakPlacesOf(form_.Peaks());
    const QString chosen = ui->ComboBoxTarget->currentText();
    ui->ComboBoxTarget->clear();
    for (const PeakPlace& peak : peaks_) ui->ComboBoxTarget->addItem(QString::fromStdString(peak.name));
    if (!chosen.isEmpty()) ui->ComboBoxTarget->setCurrentText(chosen);
}

void TFormPlanner::ShowProblem(const QString& text) {
    ui->LabelTarget->setText(text);
    // Removing the rows also leaves nothing to double-click, so an older result_ cannot be drawn
    // under a problem message.
    ui->TableEvents->setRowCount(0);
}

void TFormPlanner::ButtonPlanClick() {
    // The main form may have got its peaks after this window was shown.
    if (peaks_.empty()) peaks_ = PeakPlacesOf(form_.Peaks());
    AlignmentRequest request;
    std::string problem;
    if (!FindAlignmentTarget(ui->ComboBoxTarget->currentText().toStdString(), peaks_, request.target, problem)) {
        ShowProblem(QString("目標の山が決まりません: %1").arg(QString::fromStdString(problem)));
        return;
    }
    request.from = CivilDateOf(ui->DateEditFrom->date());
    request.to = CivilDateOf(ui->DateEditTo->date());
    request.body = ui->RadioButtonMoon->isChecked() ? SkyBody::Moon : SkyBody::Sun;
    if (!form_.FillParams(params_)) {
        ShowProblem("主画面の設定から視点を決められませんでした。");
        return;
    }
    // Slot 0 is left out here and in TableEventsDblClick, which puts entry i back into slot i + 1.
    request.optionSlots.assign(params_.slot.begin() + 1, params_.slot.end());
    engine_.params.dataFolder = params_.dataFolder;

    QProgressDialog progress("空を探しています…", "中止", 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // The progress callback processes events while the search runs; a disabled form keeps a second
    // click from starting another plan on the same engine_ and result_.
    setEnabled(false);
    result_ = PlanAlignment(engine_, request, [&progress](double fraction) {
        // A fraction of 0.37 shows as 37. Processing events lets a press of the cancel button
        // register before wasCanceled is asked.
        progress.setValue(static_cast<int>(fraction * 100));
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.setValue(100);
    setEnabled(true);
    if (!result_.done) {
        ShowProblem(QString("計算できませんでした: %1").arg(QString::fromStdString(result_.problem)));
        return;
    }
    const Skyline& skyline = result_.skyline;
    // The skyline's angles are in radians and its distance in metres, hence the conversions,
    // whereas the events' angles go into the table unconverted. Passing all texts to one arg call
    // keeps a "%" in a peak's name from being taken for a placeholder.
    QString summary = QString("%1: 方位 %2°, 高度 %3°, 距離 %4 km")
                          .arg(QString::fromStdString(request.target.name), Fixed(skyline.targetAzimuth * 180 / kPi, 3),
                               Fixed(skyline.targetElevation * 180 / kPi, 3), Fixed(skyline.targetDistance / 1000, 2));
    // A cancelled search can still count as done; the moments found up to then are listed.
    if (result_.stopped) summary += "。計算を中止しました。それまでに見つけた時刻です";
    if (!skyline.targetVisible) summary += "。手前の地形に隠れるか稜線に立たないため、山頂に重なる時刻はありません。";
    else
        summary += QString("。山頂から%1′以内の %2 回、ダブルクリックでその時刻の絵を描きます。")
                       .arg(kAlignmentWindow)
                       .arg(result_.events.size());
    if (!skyline.dataWarning.empty()) summary += "\n" + QString::fromStdString(skyline.dataWarning).trimmed();
    ui->LabelTarget->setText(summary);

    QTableWidget& table = *ui->TableEvents;
    // The rows must exist before setItem is called, as the table does not take items outside its
    // range.
    table.setRowCount(static_cast<int>(result_.events.size()));
    for (int row = 0; row < static_cast<int>(result_.events.size()); ++row) {
        const AlignmentEvent& event = result_.events[static_cast<std::size_t>(row)];
        const LocalMoment moment = LocalMomentOf(event.dayNumber);
        // The ten cells stand in the order of the headers set in the constructor; a change to one
        // needs the same change to the other.
        const QStringList cells = {
            QString::fromStdString(FormatCivilDate(moment.date)),
            QString("%1:%2:%3")
                .arg(moment.hour, 2, 10, QChar('0'))
                .arg(moment.minute, 2, 10, QChar('0'))
                .arg(moment.second, 2, 10, QChar('0')),
            event.body == SkyBody::Moon ? "月" : "太陽",
            event.rise ? "出" : "入",
            Fixed(event.azimuth, 3),
            Fixed(event.elevation, 3),
            Fixed(event.offset, 1),
            Fixed(event.radius, 1),
            Fixed(event.phase, 2),
            event.onSummit ? "◎" : "",
        };
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (event.onSummit) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            // The table takes ownership of the item and deletes the one it replaces.
            table.setItem(row, column, item);
        }
    }
    table.resizeColumnsToContents();
}

void TFormPlanner::TableEventsDblClick(int row) {
    if (row < 0 || row >= static_cast<int>(result_.events.size())) return;
    const AlignmentEvent& event = result_.events[static_cast<std::size_t>(row)];
    const std::string name = AlignmentPictureName(result_.outputName, event);
    const std::vector<std::string> given(params_.slot.begin() + 1, params_.slot.end());
    const std::vector<std::string> drawing =
        AlignmentPictureSlots(WithoutOptions(given, kPictureReplaces), result_.skyline, event, name);
    // Cleared before anything can fail, so that lastPicture_ names a picture only after a
    // successful drawing.
    lastPicture_.clear();
    if (drawing.empty()) {
        ui->LabelTarget->setText("この時刻の絵は、設定が多すぎて描けません。");
        return;
    }
    // All slots are emptied first, since a shorter list than last time would otherwise leave old
    // options behind.
    for (std::string& slot : engine_.params.slot) slot.clear();
    for (std::size_t i = 0; i < drawing.size(); ++i) engine_.params.slot[i + 1] = drawing[i];
    engine_.peaks = PeakMarking{};
    ScreenConsole console;
    engine_.console = &console;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunEngine(engine_);
    QApplication::restoreOverrideCursor();
    // The console is local to this method, so the engine must not keep its address past the
    // return.
    engine_.console = nullptr;
    if (!engine_.outcome.written) {
        ui->LabelTarget->setText(QString("絵「%1」は描けませんでした。").arg(QString::fromStdString(name)));
        return;
    }
    // The name is taken from the engine's outcome, not from the one requested, so the message and
    // the viewer get the file it reports as written.
    lastPicture_ = QString::fromStdString(engine_.outcome.fileName);
    ui->LabelTarget->setText(QString("絵「%1」を描きました。").arg(lastPicture_));
    form_.OpenWithShell(lastPicture_);
}

} // namespace kestal
