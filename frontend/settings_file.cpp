// Settings files: 44 lines of CP932 text, each ended by CR LF; a value's meaning is its line number.
// Lines 45 to 47 follow them, "ON" or "OFF": the precise sky, viewpoints given on WGS84 and the
// peaks named in the picture.

#include "frontend/settings_file.h"
#include "frontend/system_error_text.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/numbers.h"
#include "frontend/Ryxunit1.h"
#include "frontend/number_text.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "ui_Ryxunit1.h"

namespace kestal {

namespace {

constexpr std::size_t kDialogNameBytes = 79;
constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}; // February always 28

QString Flag(bool on) { return on ? "ON" : "OFF"; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Digits as a plain decimal integer: leading zeros dropped, "0" for none.
std::string PlainInteger(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits.empty() ? std::string("0") : std::string(digits);
}

QString CutName(const QString& name) {
    return QString::fromStdString(CutToCp932Bytes(name.toStdString(), kDialogNameBytes));
}

// A scroll bar's position for a number of tenths; far beyond every range, so the bar clamps it.
int Tenths(double value) { return NearestInt(std::clamp(value, -1.0e6, 1.0e6) * 10); }

} // namespace

std::vector<std::string> SettingsFileLines(std::string_view bytes) {
    if (const std::size_t end = bytes.find('\x1a'); end != std::string_view::npos) bytes = bytes.substr(0, end);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        std::string_view line =
            bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(CutToCp932Bytes(Cp932ToUtf8(line), kSettingsLineBytes));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string SettingsFileText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += Utf8ToCp932(CutToCp932Bytes(line, kSettingsLineBytes));
        text += "\r\n";
    }
    return text;
}

std::optional<CoordinateText> SplitCoordinate(std::string_view line) {
    std::string_view text = TrimBlanks(line);
    std::string sign;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-') sign = "-";
        text.remove_prefix(1);
    }
    std::size_t i = 0;
    while (i < text.size() && IsDigit(text[i])) ++i;
    const std::string_view whole = text.substr(0, i);
    std::string_view fraction;
    if (i < text.size() && text[i] == '.') {
        const std::size_t from = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        fraction = text.substr(from, i - from);
    }
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (i < text.size()) {
        // Only an exponent may follow; such a number is first written out with four decimals.
        if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t exponentDigits = j;
        while (j < text.size() && IsDigit(text[j])) ++j;
        if (j == exponentDigits || j != text.size()) return std::nullopt;
        std::string number(TrimBlanks(line));
        if (number.front() == '+') number.erase(0, 1);
        double value = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error != std::errc() || end != number.data() + number.size() || !(std::abs(value) < 1e15))
            return std::nullopt;
        char written[40];
        std::snprintf(written, sizeof written, "%.4f", value);
        return SplitCoordinate(written);
    }
    std::string digits(fraction.substr(0, 4));
    digits.resize(4, '0');
    CoordinateText parts;
    parts.degrees = PlainInteger(whole);
    if (parts.degrees != "0") parts.degrees = sign + parts.degrees;
    parts.minutes = PlainInteger(std::string_view(digits).substr(0, 2));
    parts.seconds = PlainInteger(std::string_view(digits).substr(2, 2));
    return parts;
}

std::string AspectRatioOfLine(std::string_view line) {
    return line.size() <= 2 ? std::string("1.0") : std::string(line.substr(2));
}

std::optional<int> AspectStepOf(std::string_view ratio) {
    for (int step = 0; step < static_cast<int>(std::size(kAspectRatioSteps)); ++step)
        if (ratio == kAspectRatioSteps[step]) return step;
    return std::nullopt;
}

std::string InitialDirectoryOf(std::string_view fileName) {
    // In UTF-8 no byte of a multi-byte character is ASCII, so a trail byte never counts.
    const std::size_t last = fileName.find_last_of(":\\/");
    return last == std::string_view::npos ? std::string() : std::string(fileName.substr(0, last + 1));
}

// ---------------------------------------------------------------------------------------------

bool TForm1::ReadSettings(const QString& fileName, bool applyGeometry) {
    // A FIFO or a device in the file's place is refused without waiting for it, and no more is
    // read than a settings file can hold.
    std::string bytes;
    const int result = ReadRegularFile(fileName.toStdString(), kLargestSettingsFile, bytes);
    if (result != kOpenOk) {
        if (result != kFileNotFound && result != kPathNotFound)
            ReportProblem(QString("設定ファイル「%1」を読み込めませんでした。").arg(fileName));
        return false;
    }
    const std::vector<std::string> lines = SettingsFileLines(bytes);
    const int count = static_cast<int>(lines.size());
    auto line = [&lines](int number) { return QString::fromStdString(lines[static_cast<std::size_t>(number - 1)]); };
    auto integer = [&line](int number) { return StrictInteger(line(number)); };
    auto real = [&line](int number) { return StrictReal(line(number)); };
    // A file that orders a drawing has nobody to answer a message: its problems are written out
    // and end the program.
    const bool drawsAtOnce = count >= 42 && line(42) == "ON";
    const bool wasUnattended = unattended_;
    if (drawsAtOnce) unattended_ = true;

    // Lines 1 to 15, then the blocks the file may end after; a file that ends inside a block
    // keeps everything it does not hold.
    bool stopped = false;
    int n = 1;
    auto more = [&] { return !stopped && n <= count; };
    auto coordinate = [&](QLineEdit* degrees, QLineEdit* minutes, QLineEdit* seconds) {
        const std::optional<CoordinateText> parts = SplitCoordinate(lines[static_cast<std::size_t>(n - 1)]);
        if (!parts) {
            ShowConversionError(line(n), "浮動小数点数");
            stopped = true;
            return;
        }
        degrees->setText(QString::fromStdString(parts->degrees));
        minutes->setText(QString::fromStdString(parts->minutes));
        seconds->setText(QString::fromStdString(parts->seconds));
    };
    for (; more() && n <= 15; ++n) {
        switch (n) {
        case 1: ui->Edit1->setText(line(n)); break;
        case 2:
            ui->Edit2->setText(line(n));
            if (const auto value = integer(n)) ui->ScrollBar3->setValue(*value);
            break;
        case 3: coordinate(ui->Edit3, ui->Edit17, ui->Edit18); break;
        case 4: coordinate(ui->Edit4, ui->Edit19, ui->Edit20); break;
        case 5: ui->Edit5->setText(line(n)); break;
        case 6:
            ui->Edit6->setText(line(n));
            if (const auto value = real(n)) ui->ScrollBar4->setValue(Tenths(*value));
            break;
        case 7:
            ui->Edit7->setText(line(n));
            if (const auto value = real(n)) {
                ui->ScrollBar6->setPageStep(std::max(Tenths(*value), 1));
                ui->ScrollBar5->setValue(Tenths(*value));
            }
            break;
        case 8: ui->Edit8->setText(line(n)); break;
        case 9: ui->Edit9->setText(line(n)); break;
        case 10:
            ui->Edit10->setText(line(n));
            if (const auto value = real(n)) ui->ScrollBar6->setValue(Tenths(*value));
            break;
        case 11:
            ui->Edit11->setText(line(n));
            if (const auto value = integer(n)) ui->ScrollBar1->setValue(*value);
            break;
        case 12:
            ui->Edit12->setText(line(n));
            if (const auto value = integer(n)) ui->ScrollBar2->setValue(*value);
            break;
        case 13: ui->AUTO->setCurrentText(line(n)); break;
        case 14:
            ui->FULLCOLOR->setCurrentText(line(n));
            FULLCOLORChange();
            break;
        case 15:
            ui->RadioButton1->setChecked(line(n) == "ON");
            ui->RadioButton2->setChecked(line(n) != "ON");
            break;
        }
    }
    // Lines 16 to 22: the window's size, the three captions, the window's place. The form keeps
    // its design size; the place is applied when it lies on a screen.
    std::optional<int> top, left;
    for (; more() && n <= 22; ++n) {
        switch (n) {
        case 18: ui->Button6->setText(line(n)); break;
        case 19: ui->Button7->setText(line(n)); break;
        case 20: ui->Button8->setText(line(n)); break;
        case 21: top = integer(n); break;
        case 22: left = integer(n); break;
        default: break;
        }
    }
    if (applyGeometry && top && left) {
        const QRect placed(QPoint(*left, *top), frameGeometry().size());
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().intersects(placed)) {
                move(*left, *top);
                break;
            }
        }
    }
    for (; more() && n <= 34; ++n) {
        const QString text = line(n);
        switch (n) {
        case 23: OpenDialog1.fileName = CutName(text); break;
        case 24: OpenDialog2.fileName = text; break;
        case 25: OpenDialog3.fileName = text; break;
        case 26:
            if (const auto code = integer(n)) {
                QAction* const items[] = {ui->ln1, ui->USGSnf1, ui->JV1, ui->F2, ui->N50bV1};
                CheckSourceItem(*code >= 0 && *code <= 4 ? items[*code] : nullptr);
                lastSourceCode_ = *code;
            }
            break;
        case 27:
            ShowSourceMap();
            ui->I4->setChecked(text == "ON");
            break;
        case 28: ui->tC1->setChecked(text == "ON"); break;
        case 29:
            if ((text == "ON") != ui->nm1->isChecked()) nm1Click();
            break;
        case 30:
            ui->nv1->setChecked(text == "ON");
            ui->WGS841->setChecked(text != "ON");
            break;
        case 31: ui->Edit13->setText(text); break;
        case 32: ui->Edit14->setText(text); break;
        case 33: ui->Edit15->setText(text); break;
        case 34: ui->I5->setChecked(text != "OFF"); break;
        }
    }
    if (more() && n == 35) {
        const std::string ratio = AspectRatioOfLine(lines[34]);
        if (const auto step = AspectStepOf(ratio)) ui->ScrollBar7->setValue(*step);
        ui->Edit16->setText(QString::fromStdString(ratio));
        ++n;
    }
    if (more() && n == 36) {
        (line(36) == "OFF" ? ui->RadioButton4 : ui->RadioButton3)->setChecked(true);
        ++n;
    }
    if (more() && n == 37) {
        (line(37) == "OFF" ? ui->RadioButton6 : ui->RadioButton5)->setChecked(true);
        ++n;
    }
    const bool applyDate = ui->RadioButton4->isChecked() && ui->RadioButton6->isChecked();
    for (; more() && n <= 41; ++n) {
        if (!applyDate) continue;
        const QString text = line(n);
        QDate shown = ui->Calendar1->selectedDate();
        switch (n) {
        case 38: {
            ui->ComboBox2->setCurrentText(text);
            const int month = LeadingInteger(text.left(2));
            if (month >= 1 && month <= 12) {
                const int day = std::min(shown.day(), kMonthDays[month - 1]);
                ui->Calendar1->setSelectedDate(QDate(shown.year(), month, day));
            }
            break;
        }
        case 39:
            if (const auto day = integer(n); day && *day >= 1 && *day <= shown.daysInMonth())
                ui->Calendar1->setSelectedDate(QDate(shown.year(), shown.month(), *day));
            break;
        case 40:
            if (const auto hour = integer(n)) ui->SpinEdit1->setValue(*hour);
            break;
        case 41:
            if (const auto minute = integer(n)) ui->SpinEdit2->setValue(*minute);
            break;
        }
    }
    // Lines 45 to 47 are read before the drawing that line 42 may order. A whole file without them
    // was written before they existed: its viewpoint is on the Tokyo datum and its sky the series',
    // so both boxes go off, and its pictures are drawn without names and without a peak table
    // beside them; its drawings stay as they were.
    if (!stopped && count >= 44) {
        ui->CheckBoxPrecise->setChecked(count >= 45 && line(45) == "ON");
        ui->CheckBoxWgs84->setChecked(count >= 46 && line(46) == "ON");
        ui->CheckBoxPeakNames->setChecked(count >= 47 && line(47) == "ON");
    }
    // Line 42 orders the drawing once the whole file is read: the data files of lines 43 and 44
    // belong to it.
    if (more() && n == 42) ++n;
    for (; more() && n <= 44; ++n) {
        OpenDialog& dialog = n == 43 ? OpenDialog5 : OpenDialog6;
        // A data file's path is kept whole: a cut path names another file, or none.
        dialog.fileName = line(n);
        if (!dialog.fileName.isEmpty())
            dialog.initialDir = QString::fromStdString(InitialDirectoryOf(dialog.fileName.toStdString()));
    }

    RefineButton();
    RefreshDrawButtons(true);
    if (ui->RadioButton3->isChecked()) RadioButton3Click();
    else RadioButton4Click();
    if (drawsAtOnce && !stopped) {
        orderingFile_ = QFileInfo(fileName).absoluteFilePath();
        Button1Click();
        orderingFile_.clear();
        unattended_ = wasUnattended;
        EndProgram(engine_.picture.outcome.written && !peakNamesFailed_ ? 0 : 1);
        return true;
    }
    unattended_ = wasUnattended;
    if (stopped && drawsAtOnce) EndProgram(1);
    return true;
}

std::vector<std::string> TForm1::SettingsLines() {
    PadZero(ui->Edit17);
    PadZero(ui->Edit18);
    PadZero(ui->Edit19);
    PadZero(ui->Edit20);
    // The source code of the last checked item, tested in this order; with none checked the code
    // written or read last time is kept.
    const std::pair<QAction*, int> sources[] = {
        {ui->USGSnf1, 1}, {ui->JV1, 2}, {ui->ln1, 0}, {ui->F2, 3}, {ui->N50bV1, 4}};
    for (const auto& [item, code] : sources)
        if (item->isChecked()) lastSourceCode_ = code;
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
        QString::number(height()),
        QString::number(width()),
        ui->Button6->text(),
        ui->Button7->text(),
        ui->Button8->text(),
        QString::number(pos().y()),
        QString::number(pos().x()),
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
        // The boxes' values: their texts are empty until the date page was first shown.
        QString::number(ui->SpinEdit1->value()),
        QString::number(ui->SpinEdit2->value()),
        "OFF",
        OpenDialog5.fileName,
        OpenDialog6.fileName,
        // After the 44 lines, which readers of the old file take whole and read no further.
        Flag(ui->CheckBoxPrecise->isChecked()),
        Flag(ui->CheckBoxWgs84->isChecked()),
        Flag(ui->CheckBoxPeakNames->isChecked()),
    };
    std::vector<std::string> text;
    for (const QString& entry : lines) text.push_back(entry.toStdString());
    return text;
}

bool TForm1::WriteSettings(const QString& fileName) {
    const std::string text = SettingsFileText(SettingsLines());
    // The file is written under a temporary name beside it and takes its name only when complete,
    // so a failed write leaves the previous file as it was.
    // Every write is checked up to the disk, so a full disk is seen before the rename.
    const int error = WriteFileWhole(fileName.toStdString(), text);
    if (error == 0) return true;
    ReportProblem(QString("設定ファイル「%1」を保存できませんでした。\n%2").arg(fileName, SystemErrorText(error)));
    return false;
}

} // namespace kestal
