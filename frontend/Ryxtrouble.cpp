/*
 * Checks whether the machine and the configured data files are fit for drawing, and shows the
 * findings as lit radio buttons and fourteen memo lines. RunTroubleChecks drives a pass:
 * CheckSettingsAndData walks KESTAL.INI through SettingsLines, then the figures that
 * figuresSource_ returns go to the version, processor, memory and drive checks. The checks hand
 * their texts to Diagnose or Inform, and SystemInfoMode lets just one of the two write, so the
 * mode has to be set before a pass starts. The memo is rebuilt from lines_, which must hold its
 * fourteen entries before SetLine is first called.
 */
#include "frontend/Ryxtrouble.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtGlobal>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontend/number_text.h"
#include "frontend/settings_file.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "ui_Ryxtrouble.h"

namespace kestal {

namespace {

// Free memory below these, bytes: "poor" below 5.9 MB, "fair" below 9.9 MB.
constexpr double kPoorMemory = 5.9 * 1048576;
// The product is 10380902.4 bytes, which is why free memory is compared as a double: 10380902
// bytes still count as fair, 10380903 as ample.
constexpr double kFairMemory = 9.9 * 1048576;
// Free drive space below this, kilobytes, is "poor".
constexpr long long kPoorDriveKb = 4096;

constexpr int kMemoLineDots = 14;

// The memo lines of the data checks.
constexpr int kSettingsLine = 0, kKashmirLine = 9, kOneKmLine = 10, kMem50Line = 11, kMem250Line = 12, kUsgsLine = 13;

// A data file named in the settings counts as found when the name is not empty and the file can be
// opened for reading; it is closed again at once.
bool DataFileFound(const std::string& cp932Name) {
    if (cp932Name.empty()) return false;
    std::FILE* file = nullptr;
    // The settings hold names in cp932 while the opening call is given UTF-8, so a Japanese folder
    // name has to be converted first. Any result but kOpenOk counts as not found, a refused
    // permission as much as a missing file.
    if (OpenReadOnly(Cp932ToUtf8(cp932Name), file) != kOpenOk) return false;
    std::fclose(file);
    return true;
}

// The lines of a settings file as its reader sees them: reading past the end gives empty lines,
// and so does every line after one that held no number where a number was expected.
class SettingsLines {
public:
    // Splits at line feeds and drops one carriage return before each, so files with either line
    // ending read alike. A line feed at the very end adds no further line: "a\r\nb\n" gives the
    // two lines "a" and "b", which keeps AtEnd exact.
    explicit SettingsLines(const std::string& content) {
        std::size_t start = 0;
        while (start < content.size()) {
            std::size_t end = content.find('\n', start);
            if (end == std::string::npos) end = content.size();
            std::string line = content.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(std::move(line));
            start = end + 1;
        }
    }
    bool AtEnd() const { return next_ >= lines_.size(); }
    // The position moves on even while broken_ hides the text. AtEnd therefore still follows the
    // real length of the file, and the names after a bad number come back empty and are reported
    // as not found.
    std::string Next() {
        if (AtEnd()) return {};
        const std::string& line = lines_[next_++];
        return broken_ ? std::string() : line;
    }
    void Skip(int count) {
        for (int i = 0; i < count; ++i) Next();
    }
    // A line holding an integer (lines 2, 11, 12) or a real (lines 6, 7); the value is dropped.
    void Number(bool real) {
        // Asked before Next moves the position: a file that simply ends here is short, not broken,
        // and after the last line has been taken the two could no longer be told apart.
        const bool atEnd = AtEnd();
        std::string text = Next();
        if (atEnd || broken_) return;
        const std::size_t first = text.find_first_not_of(' ');
        const std::size_t last = text.find_last_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        // std::from_chars refuses a leading plus sign, so "+5" is handed over as "5".
        if (!text.empty() && text.front() == '+') text.erase(0, 1);
        const char* end = text.data() + text.size();
        bool ok = false;
        if (real) {
            double value = 0;
            const auto result = std::from_chars(text.data(), end, value);
            // The whole text must be used up: "12abc" converts to 12 but stops at the "a", and so
            // counts as no number.
            ok = result.ec == std::errc() && result.ptr == end;
        } else {
            long long value = 0;
            const auto result = std::from_chars(text.data(), end, value);
            ok = result.ec == std::errc() && result.ptr == end;
        }
        if (!ok || text.empty()) broken_ = true;
    }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    bool broken_ = false;
};

// Whether the current folder holds a file matching "*.TEM" (in any case, as data copied to this
// system may be upper or lower case).
bool OneKmMeshInCurrentFolder() {
    // The error code overloads keep an unreadable folder from throwing. A failed start or step
    // ends the loop, and the answer is then that no file was found.
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(".", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Five bytes are the least for a match: one before the dot and the four of ".TEM". The
        // test also keeps the substr below from starting before the name.
        if (name.size() < 5) continue;
        std::string extension = name.substr(name.size() - 4);
        // Only the ASCII letters are raised, by hand, so the outcome does not depend on the
        // locale.
        for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        std::error_code kindError;
        if (extension == ".TEM" && it->is_regular_file(kindError)) return true;
    }
    return false;
}

// At most what a settings file can hold, of a regular file only: a FIFO in its place would block
// and a link to an endless device would never end.
std::string ReadFileBytes(const char* name, bool& opened, bool& regular) {
    std::string content;
    const int result = ReadRegularFile(name, kLargestSettingsFile, content);
    // A file that is there but cannot be read, or is not a regular one, counts as opened. The
    // caller then reports it as invalid rather than as missing.
    opened = result != kFileNotFound && result != kPathNotFound;
    regular = result == kOpenOk;
    return content;
}

// The desktop program's figures: those of the machine, with the version of the window toolkit as
// the window system's version.
SystemFigures ThisMachine() {
    SystemFigures figures = ReadSystemFigures();
    figures.windowsVersion = VersionNumber(qVersion());
    return figures;
}

} // namespace

TFormTrouble::TFormTrouble(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::FormTrouble>()), figuresSource_(ThisMachine) {
    ui->setupUi(this);
    // One entry short of the memo's size; the last is appended once the memo has its font, and the
    // SetLine after it draws all fourteen lines for the first time.
    for (int i = 0; i < kMemoLines - 1; ++i) lines_ << QString();

    // Times New Roman where it is installed, else a serif of about its width.
    QFont labelFont;
    labelFont.setFamilies({"Times New Roman", "Liberation Serif", "DejaVu Serif Condensed"});
    labelFont.setBold(true);
    labelFont.setPixelSize(17);
    for (QLabel* label : findChildren<QLabel*>()) label->setFont(labelFont);
    // clang-format off
    const std::pair<QRadioButton*, Qt::GlobalColor> indicators[] = {
        {ui->RadioButton1, Qt::red},     {ui->RadioButton2, Qt::yellow},  {ui->RadioButton3, Qt::blue},
        {ui->RadioButton4, Qt::yellow},  {ui->RadioButton5, Qt::yellow},  {ui->RadioButton6, Qt::blue},
        {ui->RadioButton7, Qt::yellow},  {ui->RadioButton8, Qt::yellow},  {ui->RadioButton9, Qt::blue},
        {ui->RadioButton10, Qt::red},    {ui->RadioButton11, Qt::yellow}, {ui->RadioButton12, Qt::blue},
        {ui->RadioButton13, Qt::blue},   {ui->RadioButton14, Qt::blue},   {ui->RadioButton15, Qt::blue},
        {ui->RadioButton16, Qt::blue},   {ui->RadioButton17, Qt::blue},   {ui->RadioButton18, Qt::red},
    };
    // clang-format on
    for (const auto& [indicator, colour] : indicators) {
        indicator->setFont(labelFont);
        QPalette palette = indicator->palette();
        // The disabled colour group is left alone, so an indicator takes its red, yellow or blue
        // only once Light has enabled it.
        palette.setColor(QPalette::Active, QPalette::WindowText, colour);
        palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
        indicator->setPalette(palette);
    }
    QFont memoFont = ui->Memo1->font();
    memoFont.setPixelSize(12);
    ui->Memo1->setFont(memoFont);
    ui->Memo1->document()->setDocumentMargin(2);
    lines_ << QString();
    SetLine(kMemoLines - 1, QString());

    connect(ui->Exit1, &QAction::triggered, this, &TFormTrouble::BitBtn1Click);
    connect(ui->Diag1, &QAction::triggered, this, &TFormTrouble::Diag1Click);
    connect(ui->Info1, &QAction::triggered, this, &TFormTrouble::Info1Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormTrouble::BitBtn1Click);
    for (QRadioButton* indicator : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4,
                                    ui->RadioButton5, ui->RadioButton6, ui->RadioButton7, ui->RadioButton8,
                                    ui->RadioButton9, ui->RadioButton10, ui->RadioButton11, ui->RadioButton12})
        connect(indicator, &QRadioButton::toggled, this, [this](bool on) {
            // In a group of exclusive buttons toggled is also sent by the one going out; only the
            // one coming on is acted upon.
            if (on) RadioButton1Click();
        });
}

TFormTrouble::~TFormTrouble() = default;

// Each activation of the window repeats the checks, so a file copied or a setting changed in the
// meantime shows as soon as the user comes back.
bool TFormTrouble::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QMainWindow::event(event);
}

void TFormTrouble::FormActivate() {
    SystemInfoMode = false;
    RunTroubleChecks();
}

void TFormTrouble::Diag1Click() {
    SystemInfoMode = false;
    RunTroubleChecks();
}

void TFormTrouble::Info1Click() {
    SystemInfoMode = true;
    // No Inform call writes to these lines except 9, which CheckDrive fills again. Without the
    // clearing, diagnosis texts would stay between the figures.
    for (const int line : {0, 3, 9, 10, 11, 12, 13}) SetLine(line, QString());
    RunTroubleChecks();
}

void TFormTrouble::BitBtn1Click() { hide(); }

void TFormTrouble::RadioButton1Click() { SetLine(1, lines_.value(1)); }

// Sets the whole memo text again, which also drops the block formats; that is why the line height
// is applied after every change. A line number outside 0 to 13 is ignored.
void TFormTrouble::SetLine(int line, const QString& text) {
    if (line < 0 || line >= kMemoLines) return;
    lines_[line] = text;
    ui->Memo1->setPlainText(lines_.join('\n'));
    // Lines of 14 dots, as the memo's 14 lines fill its height.
    QTextCursor all(ui->Memo1->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(kMemoLineDots, QTextBlockFormat::FixedHeight);
    all.mergeBlockFormat(format);
}

void TFormTrouble::Diagnose(int line, const QString& text) {
    if (!SystemInfoMode) SetLine(line, text);
}

void TFormTrouble::Inform(int line, const QString& text) {
    if (SystemInfoMode) SetLine(line, text);
}

// Enabling comes with checking because the enabled state is read later as the sign that an
// indicator was lit, by the test for missing data at the end of RunTroubleChecks.
void TFormTrouble::Light(QRadioButton* indicator) {
    indicator->setEnabled(true);
    indicator->setChecked(true);
}

void TFormTrouble::RunTroubleChecks() {
    CheckSettingsAndData();
    const SystemFigures figures = figuresSource_();

    // Versions, compared in hundredths so that 3.2 is 3.2.
    const long dosVersion = std::lround(figures.dosVersion * 100);
    const long windowsVersion = std::lround(figures.windowsVersion * 100);
    Inform(1, "DOS Version           :" + FixedText(figures.dosVersion, 6, 2));
    Inform(2, "Windows Version       :" + FixedText(figures.windowsVersion, 6, 2));
    (void)dosVersion;
    if (windowsVersion < 300) Diagnose(1, "OSの判定に失敗しました。このバージョンのRyxが動作しない可能性があります。");
    else if (windowsVersion <= 320) Diagnose(1, "OSは16bits版Windowsです。");
    else Diagnose(1, "OSは32bits版Windowsです。");

    if (figures.winFlags & kWfCpu286) {
        Light(ui->RadioButton1);
        Diagnose(2, "CPUは80286相当です。Ryxは動作しません");
        Diagnose(3, "　本バージョンのRyxの動作には32bitsCPUとOSが必要です");
    }
    if (figures.winFlags & kWfCpu386) {
        Light(ui->RadioButton2);
        Diagnose(2, "CPUは80386相当です。Ryxは動作しますが、");
        Diagnose(3, "　多くの32bitsOSは80386での動作を保証していません");
    }
    if (figures.winFlags & kWfCpu486) {
        Light(ui->RadioButton3);
        Diagnose(2, "CPUはi486または上位互換です。");
        Diagnose(3, "　Ryxは快適に動作します");
    }

    if (figures.winFlags & kWf80x87) {
        Light(ui->RadioButton6);
        Diagnose(4, "有効な数値演算コプロセッサが動作しています。");
        Diagnose(5, "　Ryxは快適に動作します");
    } else {
        Light(ui->RadioButton4);
        Diagnose(4, "数値演算コプロセッサが見つかりません。");
        Diagnose(5, "　Ryxの描画に時間がかかります");
    }

    CheckMemory(figures);
    CheckDrive(figures);

    // RadioButton18 is the reverse of the five data indicators: it is enabled only while none of
    // them is. CheckSettingsAndData must have run before this, as it is what lights them.
    const bool anyData = ui->RadioButton13->isEnabled() || ui->RadioButton14->isEnabled() ||
                         ui->RadioButton15->isEnabled() || ui->RadioButton16->isEnabled() ||
                         ui->RadioButton17->isEnabled();
    ui->RadioButton18->setEnabled(!anyData);
}

void TFormTrouble::CheckMemory(const SystemFigures& figures) {
    Inform(4, QString("SystemResource        : %1").arg(figures.systemResource));
    Inform(5, QString("GDI Resource          : %1").arg(figures.gdiResource));
    Inform(6, QString("UserResource          : %1").arg(figures.userResource));
    Inform(7, QString("Available Memory      : %1 Kbytes").arg(figures.freeMemory / 1024));
    const auto memory = static_cast<double>(figures.freeMemory);
    // Six megabytes, 6291456 bytes, lie above the first limit of 6186598.4 and so count as fair. A
    // value equal to a limit would fall in the better class.
    if (memory < kPoorMemory) {
        Light(ui->RadioButton7);
        Diagnose(6, "メモリが不足しています。");
    } else if (memory < kFairMemory) {
        Light(ui->RadioButton8);
        Diagnose(6, "メモリ容量がやや不十分です");
    } else {
        Light(ui->RadioButton9);
        Diagnose(6, "メモリ容量は十分です");
    }
}

void TFormTrouble::CheckDrive(const SystemFigures& figures) {
    Inform(8, "Current Directory     : " + QString::fromStdString(figures.currentDirectory));
    Inform(9, QString("Drive Space           : %1Kbytes").arg(figures.driveFreeKb));
    // Zero or less stands both for a full drive and for a folder that cannot be written, hence the
    // wording of the message. Exactly 4096 KB already counts as ample.
    if (figures.driveFreeKb <= 0) {
        Light(ui->RadioButton10);
        Diagnose(7, "現在のフォルダーは書き込み禁止または空きがありません");
        Diagnose(8, "　描画結果が保存できません");
    } else if (figures.driveFreeKb < kPoorDriveKb) {
        Light(ui->RadioButton11);
        Diagnose(7, "ディスクの空き容量が不足しています");
        Diagnose(8, "　描画結果の保存に支障がある場合があります");
    } else {
        Light(ui->RadioButton12);
        Diagnose(7, "ディスクの空き容量は十分です");
        Diagnose(8, "");
    }
}

// Reads "KESTAL.INI" of the current folder as the settings reader does, looking only at the lines
// that name data files: 24 the Kashmir mesh, 25 the USGS DEM, 43 the 50 m mesh, 44 the 250 m mesh.
void TFormTrouble::CheckSettingsAndData() {
    bool opened = false, regular = false;
    const std::string content = ReadFileBytes("KESTAL.INI", opened, regular);
    if (!opened) {
        Diagnose(kSettingsLine, "KESTAL.INIがありません。Ryxを一度動作後終了してください");
    } else if (!regular || content.empty()) {
        Diagnose(kSettingsLine, "KESTAL.INIが不正です。KESTAL.INIを一旦削除してください");
    } else {
        Diagnose(kSettingsLine, "KESTAL.INIが見つかりました");
        // From here the position in the file is what gives a line its meaning, so the Skip and
        // Number calls must add up to the line numbers in the comments.
        SettingsLines lines(content);
        bool complete = false;
        // Lines 1 to 15; 2, 6, 7, 11 and 12 hold numbers.
        lines.Skip(1);
        lines.Number(false);
        lines.Skip(3);
        lines.Number(true);
        lines.Number(true);
        lines.Skip(3);
        lines.Number(false);
        lines.Number(false);
        lines.Skip(3);
        if (!lines.AtEnd()) {
            lines.Skip(5); // 16 to 20
            if (!lines.AtEnd()) {
                lines.Skip(3); // 21 to 23
                complete = true;
            }
        }
        if (complete) {
            if (DataFileFound(lines.Next())) {
                Light(ui->RadioButton16);
                Diagnose(kKashmirLine, "指定されたカシミールメッシュファイルが見つかりました");
            } else {
                Diagnose(kKashmirLine, "指定されたカシミールメッシュファイルが見つかりません。");
            }
            if (DataFileFound(lines.Next())) {
                Light(ui->RadioButton17);
                Diagnose(kUsgsLine, "指定されたUSGSのDCWDEMファイルが見つかりました");
            } else {
                Diagnose(kUsgsLine, "指定されたUSGSのDCWDEMファイルが見つかりません。");
            }
            lines.Skip(9); // 26 to 34
        }
        lines.Skip(8);
        if (DataFileFound(lines.Next())) {
            Light(ui->RadioButton13);
            Diagnose(kMem50Line, "指定された50mメッシュファイルが見つかりました");
        } else {
            Diagnose(kMem50Line, "指定された50mメッシュファイルが見つかりません。");
        }
        if (DataFileFound(lines.Next())) {
            Light(ui->RadioButton14);
            Diagnose(kMem250Line, "指定された250mメッシュファイルが見つかりました");
        } else {
            Diagnose(kMem250Line, "指定された250mメッシュファイルが見つかりません。");
        }
    }
    if (OneKmMeshInCurrentFolder()) {
        Light(ui->RadioButton15);
        Diagnose(kOneKmLine, "一つ以上の1kmメッシュ数値地図が現在のフォルダーに見つかりました");
    } else {
        Diagnose(kOneKmLine, "1kmメッシュ数値地図が現在のフォルダーに見つかりません。");
    }
}

} // namespace kestal
