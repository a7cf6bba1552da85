// Settings files: 44 lines of CP932 text, each ended by CR LF; a value's meaning is its line number.
// Lines 45 to 47 follow them, "ON" or "OFF": the precise sky, viewpoints given on WGS84 and the
// peaks named in the picture. The file's bytes become a record first; the form reads the record.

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

// Counted in CP932 bytes, where a Japanese character usually takes two, not in QString characters.
constexpr std::size_t kDialogNameBytes = 79;
constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}; // February always 28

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

// The counterpart of SettingsFileLines, with the same length limit, so a line that was cut on
// reading is not cut further on writing.
std::string SettingsFileText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += Utf8ToCp932(CutToCp932Bytes(line, kSettingsLineBytes));
        text += "\r\n";
    }
    return text;
}

// The fraction is not decimal: its first two digits are minutes and the next two seconds.
// "35.4130" gives 35, 41 and 30. Missing digits count as zeros on the right, so "35.5" gives 50
// minutes and 0 seconds, and digits past the fourth are dropped without rounding. Text with no
// digits, or with anything but an exponent after the number, gives nothing.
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
        // "3.54e1" is written out as "35.4000" and split again, giving 35, 40 and 0. The second
        // call cannot come back here, since "%.4f" writes no exponent.
        std::string number(TrimBlanks(line));
        // from_chars does not accept a leading plus sign.
        if (number.front() == '+') number.erase(0, 1);
        double value = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The limit keeps the written text to at most 21 characters, within the buffer below.
        if (error != std::errc() || end != number.data() + number.size() || !(std::abs(value) < 1e15))
            return std::nullopt;
        char written[40];
        std::snprintf(written, sizeof written, "%.4f", value);
        return SplitCoordinate(written);
    }
    std::string digits(fraction.substr(0, 4));
    // Padding to exactly four digits lets both substr calls below take two.
    digits.resize(4, '0');
    CoordinateText parts;
    parts.degrees = PlainInteger(whole);
    if (parts.degrees != "0") parts.degrees = sign + parts.degrees;
    parts.minutes = PlainInteger(std::string_view(digits).substr(0, 2));
    parts.seconds = PlainInteger(std::string_view(digits).substr(2, 2));
    return parts;
}

// SettingsLines writes the ratio behind the two characters "/%", which are dropped here: "/%1.5"
// gives "1.5". A line with nothing after them counts as "1.0".
std::string AspectRatioOfLine(std::string_view line) {
    return line.size() <= 2 ? std::string("1.0") : std::string(line.substr(2));
}

// The ratio is compared as text, not as a number, so another spelling of the same value matches no
// step.
std::optional<int> AspectStepOf(std::string_view ratio) {
    for (int step = 0; step < static_cast<int>(std::size(kAspectRatioSteps)); ++step)
        if (ratio == kAspectRatioSteps[step]) return step;
    return std::nullopt;
}

// Keeps the separator: "C:\maps\a.bmp" gives "C:\maps\", and a bare file name gives an empty
// string.
std::string InitialDirectoryOf(std::string_view fileName) {
    // In UTF-8 no byte of a multi-byte character is ASCII, so a trail byte never counts.
    const std::size_t last = fileName.find_last_of(":\\/");
    return last == std::string_view::npos ? std::string() : std::string(fileName.substr(0, last + 1));
}

RyxSettings ParseSettingsFile(std::string_view bytes) {
    const std::vector<std::string> lines = SettingsFileLines(bytes);
    RyxSettings settings;
    int count = static_cast<int>(lines.size());
    auto text = [&lines, &count](int number) {
        return number <= count ? lines[static_cast<std::size_t>(number - 1)] : std::string();
    };
    auto on = [&text](int number) { return text(number) == "ON"; };
    // A file that orders a drawing orders it even when its reading stops early.
    settings.drawAtOnce = on(42);
    for (const int number : {3, 4}) {
        if (number > count) break;
        const std::optional<CoordinateText> parts = SplitCoordinate(text(number));
        if (!parts) {
            settings.badLine = number;
            settings.badText = text(number);
            count = number - 1;
            break;
        }
        (number == 3 ? settings.latitude : settings.longitude) = *parts;
    }
    settings.lineCount = count;
    settings.pictureName = text(1);
    settings.farthestDistance = text(2);
    settings.height = text(5);
    settings.elevationAngle = text(6);
    settings.pictureAngle = text(7);
    settings.turbidity = text(8);
    settings.shadeDepth = text(9);
    settings.direction = text(10);
    settings.pictureWidth = text(11);
    settings.pictureHeight = text(12);
    settings.scene = text(13);
    settings.colourMode = text(14);
    settings.clearFarAway = on(15);
    settings.windowHeight = text(16);
    settings.windowWidth = text(17);
    settings.latitudeHemisphere = text(18);
    settings.longitudeHemisphere = text(19);
    settings.heightReference = text(20);
    settings.windowTop = text(21);
    settings.windowLeft = text(22);
    settings.peakListFile = text(23);
    settings.kashmirMeshFile = text(24);
    settings.usgsFile = text(25);
    settings.sourceCode = text(26);
    settings.saveOnExit = on(27);
    settings.writeBeforeDrawing = on(28);
    settings.specialSettings = on(29);
    settings.besselEllipsoid = on(30);
    settings.seaLevel = text(31);
    settings.snowLine = text(32);
    settings.refraction = text(33);
    settings.openPicture = text(34) != "OFF";
    settings.aspectRatio = count >= 35 ? AspectRatioOfLine(text(35)) : std::string();
    settings.noDate = text(36) != "OFF";
    settings.currentTime = text(37) != "OFF";
    settings.month = text(38);
    settings.day = text(39);
    settings.hour = text(40);
    settings.minute = text(41);
    settings.mesh50File = text(43);
    settings.mesh250File = text(44);
    settings.preciseSky = on(45);
    settings.viewpointOnWgs84 = on(46);
    settings.peakNames = on(47);
    return settings;
}

std::vector<std::string> SettingsLinesOf(const RyxSettings& settings) {
    auto flag = [](bool on) { return std::string(on ? "ON" : "OFF"); };
    // Minutes and seconds of one digit are written with two, as the form pads them, so that the
    // digits read back are the digits written.
    auto twoDigits = [](const std::string& text) { return text.size() == 1 ? '0' + text : text; };
    auto coordinate = [&twoDigits](const CoordinateText& parts) {
        return parts.degrees + '.' + twoDigits(parts.minutes) + twoDigits(parts.seconds);
    };
    return {
        settings.pictureName,
        settings.farthestDistance,
        coordinate(settings.latitude),
        coordinate(settings.longitude),
        settings.height,
        settings.elevationAngle,
        settings.pictureAngle,
        settings.turbidity,
        settings.shadeDepth,
        settings.direction,
        settings.pictureWidth,
        settings.pictureHeight,
        settings.scene,
        settings.colourMode,
        flag(settings.clearFarAway),
        settings.windowHeight,
        settings.windowWidth,
        settings.latitudeHemisphere,
        settings.longitudeHemisphere,
        settings.heightReference,
        settings.windowTop,
        settings.windowLeft,
        settings.peakListFile,
        settings.kashmirMeshFile,
        settings.usgsFile,
        settings.sourceCode,
        flag(settings.saveOnExit),
        flag(settings.writeBeforeDrawing),
        flag(settings.specialSettings),
        flag(settings.besselEllipsoid),
        settings.seaLevel,
        settings.snowLine,
        settings.refraction,
        flag(settings.openPicture),
        "/%" + (settings.aspectRatio.empty() ? std::string("1.0") : settings.aspectRatio),
        flag(settings.noDate),
        flag(settings.currentTime),
        settings.month,
        settings.day,
        settings.hour,
        settings.minute,
        flag(settings.drawAtOnce),
        settings.mesh50File,
        settings.mesh250File,
        // After the 44 lines, which readers of the old file take whole and read no further.
        flag(settings.preciseSky),
        flag(settings.viewpointOnWgs84),
        flag(settings.peakNames),
    };
}

std::string SettingsFileBytes(const RyxSettings& settings) { return SettingsFileText(SettingsLinesOf(settings)); }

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
    const RyxSettings file = ParseSettingsFile(bytes);
    const int count = file.lineCount;
    auto q = [](const std::string& text) { return QString::fromStdString(text); };
    auto integer = [&q](const std::string& text) { return StrictInteger(q(text)); };
    auto real = [&q](const std::string& text) { return StrictReal(q(text)); };
    // A file that orders a drawing has nobody to answer a message: its problems are written out
    // and end the program.
    const bool drawsAtOnce = file.drawAtOnce;
    const bool wasUnattended = unattended_;
    if (drawsAtOnce) unattended_ = true;

    // Lines 1 to 15, then the blocks the file may end after; a file that ends inside a block
    // keeps everything it does not hold.
    const bool stopped = file.badLine != 0;
    int n = 1;
    auto more = [&] { return n <= count; };
    auto coordinate = [&q](const CoordinateText& parts, QLineEdit* degrees, QLineEdit* minutes, QLineEdit* seconds) {
        degrees->setText(q(parts.degrees));
        minutes->setText(q(parts.minutes));
        seconds->setText(q(parts.seconds));
    };
    for (; more() && n <= 15; ++n) {
        switch (n) {
        case 1: ui->Edit1->setText(q(file.pictureName)); break;
        case 2:
            ui->Edit2->setText(q(file.farthestDistance));
            if (const auto value = integer(file.farthestDistance)) ui->ScrollBar3->setValue(*value);
            break;
        case 3: coordinate(file.latitude, ui->Edit3, ui->Edit17, ui->Edit18); break;
        case 4: coordinate(file.longitude, ui->Edit4, ui->Edit19, ui->Edit20); break;
        case 5: ui->Edit5->setText(q(file.height)); break;
        case 6:
            ui->Edit6->setText(q(file.elevationAngle));
            if (const auto value = real(file.elevationAngle)) ui->ScrollBar4->setValue(Tenths(*value));
            break;
        case 7:
            ui->Edit7->setText(q(file.pictureAngle));
            if (const auto value = real(file.pictureAngle)) {
                ui->ScrollBar6->setPageStep(std::max(Tenths(*value), 1));
                ui->ScrollBar5->setValue(Tenths(*value));
            }
            break;
        case 8: ui->Edit8->setText(q(file.turbidity)); break;
        case 9: ui->Edit9->setText(q(file.shadeDepth)); break;
        case 10:
            ui->Edit10->setText(q(file.direction));
            if (const auto value = real(file.direction)) ui->ScrollBar6->setValue(Tenths(*value));
            break;
        case 11:
            ui->Edit11->setText(q(file.pictureWidth));
            if (const auto value = integer(file.pictureWidth)) ui->ScrollBar1->setValue(*value);
            break;
        case 12:
            ui->Edit12->setText(q(file.pictureHeight));
            if (const auto value = integer(file.pictureHeight)) ui->ScrollBar2->setValue(*value);
            break;
        case 13: ui->AUTO->setCurrentText(q(file.scene)); break;
        case 14:
            ui->FULLCOLOR->setCurrentText(q(file.colourMode));
            FULLCOLORChange();
            break;
        case 15:
            ui->RadioButton1->setChecked(file.clearFarAway);
            ui->RadioButton2->setChecked(!file.clearFarAway);
            break;
        }
    }
    if (stopped) ShowConversionError(q(file.badText), "浮動小数点数");
    // Lines 16 to 22: the window's size, the three captions, the window's place. The form keeps
    // its design size; the place is applied when it lies on a screen.
    std::optional<int> top, left;
    for (; more() && n <= 22; ++n) {
        switch (n) {
        case 18: ui->Button6->setText(q(file.latitudeHemisphere)); break;
        case 19: ui->Button7->setText(q(file.longitudeHemisphere)); break;
        case 20: ui->Button8->setText(q(file.heightReference)); break;
        case 21: top = integer(file.windowTop); break;
        case 22: left = integer(file.windowLeft); break;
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
        switch (n) {
        case 23: OpenDialog1.fileName = CutName(q(file.peakListFile)); break;
        case 24: OpenDialog2.fileName = q(file.kashmirMeshFile); break;
        case 25: OpenDialog3.fileName = q(file.usgsFile); break;
        case 26:
            if (const auto code = integer(file.sourceCode)) {
                QAction* const items[] = {ui->ln1, ui->USGSnf1, ui->JV1, ui->F2, ui->N50bV1};
                CheckSourceItem(*code >= 0 && *code <= 4 ? items[*code] : nullptr);
                lastSourceCode_ = *code;
            }
            break;
        case 27:
            ShowSourceMap();
            ui->I4->setChecked(file.saveOnExit);
            break;
        case 28: ui->tC1->setChecked(file.writeBeforeDrawing); break;
        case 29:
            if (file.specialSettings != ui->nm1->isChecked()) nm1Click();
            break;
        case 30:
            ui->nv1->setChecked(file.besselEllipsoid);
            ui->WGS841->setChecked(!file.besselEllipsoid);
            break;
        case 31: ui->Edit13->setText(q(file.seaLevel)); break;
        case 32: ui->Edit14->setText(q(file.snowLine)); break;
        case 33: ui->Edit15->setText(q(file.refraction)); break;
        case 34: ui->I5->setChecked(file.openPicture); break;
        }
    }
    if (more() && n == 35) {
        if (const auto step = AspectStepOf(file.aspectRatio)) ui->ScrollBar7->setValue(*step);
        ui->Edit16->setText(q(file.aspectRatio));
        ++n;
    }
    if (more() && n == 36) {
        (file.noDate ? ui->RadioButton3 : ui->RadioButton4)->setChecked(true);
        ++n;
    }
    if (more() && n == 37) {
        (file.currentTime ? ui->RadioButton5 : ui->RadioButton6)->setChecked(true);
        ++n;
    }
    const bool applyDate = ui->RadioButton4->isChecked() && ui->RadioButton6->isChecked();
    for (; more() && n <= 41; ++n) {
        if (!applyDate) continue;
        QDate shown = ui->Calendar1->selectedDate();
        switch (n) {
        case 38: {
            const QString text = q(file.month);
            ui->ComboBox2->setCurrentText(text);
            const int month = LeadingInteger(text.left(2));
            if (month >= 1 && month <= 12) {
                const int day = std::min(shown.day(), kMonthDays[month - 1]);
                ui->Calendar1->setSelectedDate(QDate(shown.year(), month, day));
            }
            break;
        }
        case 39:
            if (const auto day = integer(file.day); day && *day >= 1 && *day <= shown.daysInMonth())
                ui->Calendar1->setSelectedDate(QDate(shown.year(), shown.month(), *day));
            break;
        case 40:
            if (const auto hour = integer(file.hour)) ui->SpinEdit1->setValue(*hour);
            break;
        case 41:
            if (const auto minute = integer(file.minute)) ui->SpinEdit2->setValue(*minute);
            break;
        }
    }
    // Lines 45 to 47 are read before the drawing that line 42 may order. A whole file without them
    // was written before they existed: its viewpoint is on the Tokyo datum and its sky the series',
    // so both boxes go off, and its pictures are drawn without names and without a peak table
    // beside them; its drawings stay as they were.
    if (count >= 44) {
        ui->CheckBoxPrecise->setChecked(file.preciseSky);
        ui->CheckBoxWgs84->setChecked(file.viewpointOnWgs84);
        ui->CheckBoxPeakNames->setChecked(file.peakNames);
    }
    // Line 42 orders the drawing once the whole file is read: the data files of lines 43 and 44
    // belong to it.
    if (more() && n == 42) ++n;
    for (; more() && n <= 44; ++n) {
        OpenDialog& dialog = n == 43 ? OpenDialog5 : OpenDialog6;
        // A data file's path is kept whole: a cut path names another file, or none.
        dialog.fileName = q(n == 43 ? file.mesh50File : file.mesh250File);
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
        EndProgram(engine_.outcome.written && !peakNamesFailed_ ? 0 : 1);
        return true;
    }
    unattended_ = wasUnattended;
    if (stopped && drawsAtOnce) EndProgram(1);
    return true;
}

RyxSettings TForm1::Settings() {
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
    auto s = [](const QString& text) { return text.toStdString(); };
    RyxSettings settings;
    settings.pictureName = s(ui->Edit1->text());
    settings.farthestDistance = s(ui->Edit2->text());
    settings.latitude = {s(ui->Edit3->text()), s(ui->Edit17->text()), s(ui->Edit18->text())};
    settings.longitude = {s(ui->Edit4->text()), s(ui->Edit19->text()), s(ui->Edit20->text())};
    settings.height = s(ui->Edit5->text());
    settings.elevationAngle = s(ui->Edit6->text());
    settings.pictureAngle = s(ui->Edit7->text());
    settings.turbidity = s(ui->Edit8->text());
    settings.shadeDepth = s(ui->Edit9->text());
    settings.direction = s(ui->Edit10->text());
    settings.pictureWidth = s(ui->Edit11->text());
    settings.pictureHeight = s(ui->Edit12->text());
    settings.scene = s(ui->AUTO->currentText());
    settings.colourMode = s(ui->FULLCOLOR->currentText());
    settings.clearFarAway = ui->RadioButton1->isChecked();
    settings.windowHeight = std::to_string(height());
    settings.windowWidth = std::to_string(width());
    settings.latitudeHemisphere = s(ui->Button6->text());
    settings.longitudeHemisphere = s(ui->Button7->text());
    settings.heightReference = s(ui->Button8->text());
    settings.windowTop = std::to_string(pos().y());
    settings.windowLeft = std::to_string(pos().x());
    settings.peakListFile = s(OpenDialog1.fileName);
    settings.kashmirMeshFile = s(OpenDialog2.fileName);
    settings.usgsFile = s(OpenDialog3.fileName);
    settings.sourceCode = std::to_string(lastSourceCode_);
    settings.saveOnExit = ui->I4->isChecked();
    settings.writeBeforeDrawing = ui->tC1->isChecked();
    settings.specialSettings = ui->nm1->isChecked();
    settings.besselEllipsoid = ui->nv1->isChecked();
    settings.seaLevel = s(ui->Edit13->text());
    settings.snowLine = s(ui->Edit14->text());
    settings.refraction = s(ui->Edit15->text());
    settings.openPicture = ui->I5->isChecked();
    settings.aspectRatio = s(ui->Edit16->text());
    settings.noDate = ui->RadioButton3->isChecked();
    settings.currentTime = ui->RadioButton5->isChecked();
    settings.month = s(ui->ComboBox2->currentText());
    settings.day = std::to_string(ui->Calendar1->selectedDate().day());
    // The boxes' values: their texts are empty until the date page was first shown.
    settings.hour = std::to_string(ui->SpinEdit1->value());
    settings.minute = std::to_string(ui->SpinEdit2->value());
    // A written file never orders a drawing.
    settings.drawAtOnce = false;
    settings.mesh50File = s(OpenDialog5.fileName);
    settings.mesh250File = s(OpenDialog6.fileName);
    settings.preciseSky = ui->CheckBoxPrecise->isChecked();
    settings.viewpointOnWgs84 = ui->CheckBoxWgs84->isChecked();
    settings.peakNames = ui->CheckBoxPeakNames->isChecked();
    return settings;
}

std::vector<std::string> TForm1::SettingsLines() { return SettingsLinesOf(Settings()); }

bool TForm1::WriteSettings(const QString& fileName) {
    const std::string text = SettingsFileBytes(Settings());
    // The file is written under a temporary name beside it and takes its name only when complete,
    // so a failed write leaves the previous file as it was.
    // Every write is checked up to the disk, so a full disk is seen before the rename.
    const int error = WriteFileWhole(fileName.toStdString(), text);
    if (error == 0) return true;
    ReportProblem(QString("設定ファイル「%1」を保存できませんでした。\n%2").arg(fileName, SystemErrorText(error)));
    return false;
}

} // namespace kestal
