// The settings file the form writes: 44 lines of CP932 text, each ended by CR LF; a value's
// meaning is its line number.

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <string>

#include "frontend/Ryxunit1.h"
#include "platform/cp932.h"
#include "ui_Ryxunit1.h"

namespace kestal {

namespace {

QString Flag(bool on) { return on ? "ON" : "OFF"; }

} // namespace

void TForm1::WriteSettings(const QString& fileName) {
    PadZero(ui->Edit17);
    PadZero(ui->Edit18);
    PadZero(ui->Edit19);
    PadZero(ui->Edit20);
    // The source code of the last checked item, tested in this order; with none checked the code
    // written last time is kept.
    const std::pair<QAction*, int> sources[] = {
        {ui->USGSnf1, 1}, {ui->JV1, 2}, {ui->ln1, 0}, {ui->F2, 3}, {ui->N50bV1, 4}};
    for (const auto& [item, code] : sources)
        if (item->isChecked()) lastSourceCode_ = code;
    const QRect frame = geometry();
    const QStringList lines = {
        ui->Edit1->text(),
        ui->Edit2->text(),
        ui->Edit3->text() + '.' + ui->Edit17->text() + ui->Edit18->text(),
        ui->Edit4->text() + '.' + ui->Edit19->text() + ui->Edit20->text(),
        ui->Edit5->text(),
        ui->Edit6->text(),
        ui->Edit7->text(),
        ui->Edit8->text(),
        ui->Edit9->text(),
        ui->Edit10->text(),
        ui->Edit11->text(),
        ui->Edit12->text(),
        ui->AUTO->currentText(),
        ui->FULLCOLOR->currentText(),
        Flag(ui->RadioButton1->isChecked()),
        QString::number(frame.height()),
        QString::number(frame.width()),
        ui->Button6->text(),
        ui->Button7->text(),
        ui->Button8->text(),
        QString::number(frame.top()),
        QString::number(frame.left()),
        OpenDialog1.fileName,
        OpenDialog2.fileName,
        OpenDialog3.fileName,
        QString::number(lastSourceCode_),
        Flag(ui->I4->isChecked()),
        Flag(ui->tC1->isChecked()),
        Flag(ui->nm1->isChecked()),
        Flag(ui->nv1->isChecked()),
        ui->Edit13->text(),
        ui->Edit14->text(),
        ui->Edit15->text(),
        Flag(ui->I5->isChecked()),
        ui->Edit16->text().isEmpty() ? QString("/%1.0") : "/%" + ui->Edit16->text(),
        Flag(ui->RadioButton3->isChecked()),
        Flag(ui->RadioButton5->isChecked()),
        ui->ComboBox2->currentText(),
        QString::number(ui->Calendar1->selectedDate().day()),
        ui->SpinEdit1->text(),
        ui->SpinEdit2->text(),
        "OFF",
        OpenDialog5.fileName,
        OpenDialog6.fileName,
    };
    std::string text;
    for (const QString& line : lines) {
        text += Utf8ToCp932(CutToCp932Bytes(line.toStdString(), 255));
        text += "\r\n";
    }
    // A file that cannot be written is left as it is; the form reports nothing.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(text.data(), static_cast<qint64>(text.size()));
}

} // namespace kestal
