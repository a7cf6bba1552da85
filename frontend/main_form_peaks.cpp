// The main form's peak list: the combo of named peaks in the viewpoint panel, the command that
// opens a list, and the choice of a peak, which fills the viewpoint and the picture file name.

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

#include "formats/peak_file.h"
#include "frontend/Ryxtrouble.h"
#include "frontend/Ryxunit1.h"
#include "platform/cp932.h"
#include "ui_Ryxunit1.h"

namespace kestal {

namespace {

constexpr const char* kPeakComboText = "みねかごデータ";
constexpr std::size_t kPictureNameBytes = 6; // of a peak's name for the picture file name
// The sample terrain's own peak list, beside its data files.
constexpr const char* kSamplePeakFile = "YAMA.YMD";

QString FromCp932(const std::string& bytes) { return QString::fromStdString(Cp932ToUtf8(bytes)); }

} // namespace

void TForm1::ConnectPeakList() {
    OpenDialog1 = {"みねかごデータの読み込み", "みねかごデータ(*.ymd *.dat *.ndb)|*.ymd;*.dat;*.ndb", {}, {}};
    ui->ComboBox1->setEditText(kPeakComboText);
    ui->ComboBox1->installEventFilter(this);
    ui->ComboBox1->lineEdit()->installEventFilter(this);
    connect(ui->ComboBox1, qOverload<int>(&QComboBox::activated), this, &TForm1::ComboBox1Change);
    connect(ui->f1, &QAction::triggered, this, &TForm1::f1Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &TForm1::f1Click);
    connect(ui->gu1, &QAction::triggered, this, &TForm1::gu1Click);
}

// The combo is filled when it is entered or about to drop down, and a double click opens a list.
bool TForm1::PeakListEvent(QObject* watched, QEvent* event) {
    if (watched != ui->ComboBox1 && watched != ui->ComboBox1->lineEdit()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: f1Click(); return true;
    case QEvent::FocusIn:
    case QEvent::MouseButtonPress: ComboBox1Click(); break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 ||
            ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && (key->modifiers() & Qt::AltModifier)))
            ComboBox1Click();
        break;
    }
    default: break;
    }
    return false;
}

void TForm1::LoadPeakList(const QString& fileNames) {
    kestal::LoadPeakList(peakList_, fileNames.toStdString());
    PeakComboFilled = false;
    // Peaks beyond the list's capacity and names that are not CP932 text are not shown; the status
    // bar says so. A list read without such notes leaves the form as designed.
    if (!peakList_.notes.empty() || findChild<QStatusBar*>() != nullptr) ShowPeakListStatus();
}

void TForm1::ShowPeakListStatus() {
    const QString text = QString::fromStdString(PeakListStatus(peakList_));
    auto* label = findChild<QLabel*>("PeakListStatus");
    if (label == nullptr) {
        // The form's height without the status bar, which takes as many lines as its text needs.
        formHeightWithoutStatus_ = height();
        label = new QLabel(statusBar());
        label->setObjectName("PeakListStatus");
        label->setWordWrap(true);
        statusBar()->addWidget(label, 1);
    }
    label->setText(text);
    label->setToolTip(text);
    // The width the status bar gives it: the form's, less the bar's margins and size grip.
    const int width = std::max(100, this->width() - 30);
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
    setFixedSize(this->width(), formHeightWithoutStatus_ + label->height() + 8);
}

void TForm1::LoadStartupPeakList() {
    const bool defaultList = QFileInfo::exists("YAMADB.NDB") || QFileInfo::exists("YAMA.YMD");
    if (OpenDialog1.fileName.isEmpty() && !automaticDataFolder.isEmpty()) {
        const QString sample = automaticDataFolder + kSamplePeakFile;
        if (!defaultList && QFileInfo::exists(sample)) OpenDialog1.fileName = sample;
    }
    if (OpenDialog1.fileName.isEmpty() && !defaultList) {
        // Kestal's own list of Japan's major mountains, beside the program.
        const std::string shipped = ShippedPeakListFile(QCoreApplication::applicationDirPath().toStdString() + "/");
        if (!shipped.empty()) {
            LoadPeakList(QString::fromStdString(shipped));
            return;
        }
    }
    LoadPeakList(OpenDialog1.fileName);
}

void TForm1::f1Click() {
    OpenDialog chosen = OpenDialog1;
    if (!dialogRunner_ || !dialogRunner_(chosen)) return;
    // The settings keep the name cut to the dialog's length; the list is read from the whole name.
    OpenDialog1.fileName = QString::fromStdString(CutToCp932Bytes(chosen.fileName.toStdString(), 79));
    ui->ComboBox1->clear();
    peakList_ = PeakList{};
    LoadPeakList(chosen.fileName);
    ui->ComboBox1->setEditText(kPeakComboText);
}

void TForm1::ComboBox1Click() {
    if (PeakComboFilled) return;
    const QString text = ui->ComboBox1->currentText();
    const QSignalBlocker quiet(ui->ComboBox1);
    for (int r = 1; r <= peakList_.peakCount; ++r)
        ui->ComboBox1->addItem(QString::fromStdString(PeakAt(peakList_, r).name));
    // Adding items chooses none: the combo keeps its text.
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->setEditText(text);
    PeakComboFilled = true;
}

void TForm1::ComboBox1Change(int index) {
    if (peakList_.peakCount <= 0 || index < 0 || index >= peakList_.peakCount) return;
    const auto entry = static_cast<std::size_t>(index);
    const PeakList& list = peakList_;
    // The picture file name: the first bytes of the name, never half a character.
    ui->Edit1->setText(FromCp932(CutCp932Bytes(list.tables[kPeakNameHead][entry], kPictureNameBytes)));

    struct Coordinate {
        std::size_t table;
        QPushButton* hemisphere;
        const char* negative;
        const char* positive;
        QLineEdit* degrees;
        QLineEdit* minutes;
        QLineEdit* seconds;
    };
    const Coordinate coordinates[] = {
        {kPeakLatitude, ui->Button6, "南緯", "北緯", ui->Edit3, ui->Edit17, ui->Edit18},
        {kPeakLongitude, ui->Button7, "西経", "東経", ui->Edit4, ui->Edit19, ui->Edit20},
    };
    for (const Coordinate& c : coordinates) {
        const std::string& text = list.tables[c.table][entry];
        c.hemisphere->setText(text.starts_with('-') ? c.negative : c.positive);
        const std::optional<PeakCoordinate> read = ParsePeakCoordinate(text);
        if (!read) {
            QMessageBox::critical(this, "Kestal",
                                  QString("'%1' is not a valid floating point value").arg(FromCp932(text)));
            return;
        }
        c.degrees->setText(QString::number(read->degrees));
        c.minutes->setText(QString::number(read->minutes));
        c.seconds->setText(QString::number(read->seconds));
    }
    ui->Button8->setText("海抜");
    ui->Edit5->setText(FromCp932(list.tables[kPeakHeight][entry]));
    RefineButton();
}

void TForm1::gu1Click() {
    if (FormTrouble == nullptr) return;
    FormTrouble->show();
    FormTrouble->raise();
    FormTrouble->activateWindow();
}

} // namespace kestal
