// The trouble shooter: the settings and data files of the current folder, the machine's figures
// (supplied by the test) on the indicators, the diagnosis and system-information memo lines.

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <clocale>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/engine_state.h"
#include "frontend/Ryxtrouble.h"
#include "frontend/Ryxunit1.h"
#include "platform/cp932.h"
#include "tests/fixtures/temp_folder.h"

using kestal::SystemFigures;
using kestal::TFormTrouble;

class TroubleShooterTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<kestal::fixtures::TempFolder> folder;
    std::unique_ptr<kestal::fixtures::InFolder> inside;
    std::unique_ptr<TFormTrouble> trouble;
    // The form gets these through the source set in init(), so a test may change a field at any
    // time before it starts the diagnosis.
    SystemFigures figures;

    // Finds the button by its object name. A missing one aborts the run through qFatal, so callers
    // can use the pointer unchecked.
    QRadioButton* Indicator(int number) {
        auto* button = trouble->findChild<QRadioButton*>(QString("RadioButton%1").arg(number));
        if (button == nullptr) qFatal("no RadioButton%d", number);
        return button;
    }
    // The numbers of the enabled indicators among first..last, and of the checked one.
    QList<int> Enabled(int first, int last) {
        QList<int> enabled;
        for (int i = first; i <= last; ++i)
            if (Indicator(i)->isEnabled()) enabled << i;
        return enabled;
    }
    // Returns the first checked number, or 0 when none is; 0 cannot be mistaken for an indicator
    // because they start at 1.
    int Checked(int first, int last) {
        for (int i = first; i <= last; ++i)
            if (Indicator(i)->isChecked()) return i;
        return 0;
    }
    // Binary mode keeps the CR LF and CP932 bytes as given. The stream is a temporary, so it is
    // flushed and closed before the call returns and the form reads a complete file.
    static void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    // A settings file of the given lines, CR LF.
    static void WriteSettings(const QStringList& lines) {
        std::string text;
        for (const QString& line : lines) text += kestal::Utf8ToCp932(line.toStdString()) + "\r\n";
        WriteFile("KESTAL.INI", text);
    }
    // The 44 lines the main form writes, with the data files named on their lines.
    static QStringList CompleteSettings(const QString& kashmir, const QString& usgs, const QString& mem50,
                                        const QString& mem250) {
        QStringList lines;
        for (int i = 1; i <= 44; ++i) lines << "1";
        lines[23] = kashmir;
        lines[24] = usgs;
        lines[42] = mem50;
        lines[43] = mem250;
        return lines;
    }

private slots:
    // QApplication takes over the environment's locale on Unix, and it already exists when this
    // runs. Without the reset, a locale with a decimal comma could change how "-1.5" is read or
    // 6.01 is printed.
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void init() {
        folder = std::make_unique<kestal::fixtures::TempFolder>();
        inside = std::make_unique<kestal::fixtures::InFolder>(*folder);
        // The tests use bare names such as "KESTAL.INI", so nothing may run unless the temporary
        // folder has become the current one.
        QVERIFY(inside->Entered());
        // The figures belong to the test object, which lives through all tests; without this, one
        // test's changes would reach the next.
        figures = SystemFigures{};
        figures.dosVersion = 6.01;
        figures.windowsVersion = 6.04;
        figures.winFlags = kestal::kWfCpu486 | kestal::kWf80x87;
        figures.systemResource = 80;
        figures.gdiResource = 99;
        figures.userResource = 95;
        // The lowest amount that the table below expects to light indicator 9; one byte less gives
        // 8. The 4096 KB of drive space likewise sits on the edge of indicator 12.
        figures.freeMemory = 10380903;
        figures.currentDirectory = "/home/user/kestal";
        figures.driveFreeKb = 4096;
        trouble = std::make_unique<TFormTrouble>();
        // The lambda reads the member when it is called, so changes made after init() still count.
        trouble->SetFiguresSource([this] { return figures; });
    }

    // Takes things down in the reverse order of init(): the form first, then the stay in the
    // folder, and last the folder that the stay was built on.
    void cleanup() {
        trouble.reset();
        inside.reset();
        folder.reset();
    }

    void theWindowAsItStarts() {
        QCOMPARE(trouble->windowTitle(), QString("Ryx Trouble Shooter"));
        QCOMPARE(trouble->size(), QSize(504, 491));
        // Nothing is lit until a diagnosis or the system information is asked for.
        QCOMPARE(Enabled(1, 18), QList<int>{});
        const QStringList items{"終了(&X)", "動作状況(&D)", "ｼｽﾃﾑ情報(&)"};
        const QStringList names{"Exit1", "Diag1", "Info1"};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(trouble->findChild<QAction*>(names[i])->text() == items[i], qPrintable(names[i]));
        QCOMPARE(Indicator(18)->text(), QString("NO DATA!"));
    }

    void anEmptyFolderReportsTheMissingSettingsAndNoData() {
        trouble->Diag1Click();
        QCOMPARE(trouble->MemoLine(0), QString("KESTAL.INIがありません。Ryxを一度動作後終了してください"));
        QCOMPARE(trouble->MemoLine(10), QString("1kmメッシュ数値地図が現在のフォルダーに見つかりません。"));
        QCOMPARE(Enabled(13, 18), QList<int>{18});
        // "NO DATA!" is only enabled, not checked, unlike the indicators for memory, drive and
        // processor.
        QVERIFY(!Indicator(18)->isChecked());
        for (const int line : {9, 11, 12, 13})
            QVERIFY2(trouble->MemoLine(line).isEmpty(),
                     qPrintable(QString("line %1: %2").arg(line).arg(trouble->MemoLine(line))));
    }

    // A file of zero bytes exists, so it must get the "invalid" message and not the "missing" one.
    void anEmptySettingsFileIsReportedAsInvalid() {
        WriteFile("KESTAL.INI", "");
        trouble->Diag1Click();
        QCOMPARE(trouble->MemoLine(0), QString("KESTAL.INIが不正です。KESTAL.INIを一旦削除してください"));
        QCOMPARE(Enabled(13, 18), QList<int>{18});
    }

    // What stands as KESTAL.INI and is no settings file: a FIFO would block the diagnosis and a link
    // to an endless device would be read without end.
    void aSettingsFileThatIsNotARegularFileIsReportedAsInvalid_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("folder") << "folder";
    }
    // Getting as far as the comparison is part of the test, as opening a FIFO that has no writer
    // would hang in Diag1Click.
    void aSettingsFileThatIsNotARegularFileIsReportedAsInvalid() {
        QFETCH(QString, kind);
        if (kind == "fifo") QCOMPARE(::mkfifo("KESTAL.INI", 0600), 0);
        if (kind == "zero") QCOMPARE(::symlink("/dev/zero", "KESTAL.INI"), 0);
        if (kind == "folder") QCOMPARE(::mkdir("KESTAL.INI", 0700), 0);
        trouble->Diag1Click();
        QCOMPARE(trouble->MemoLine(0), QString("KESTAL.INIが不正です。KESTAL.INIを一旦削除してください"));
    }

    void theDataFilesOfACompleteSettingsFileLightTheirIndicators() {
        WriteFile("5338.SEM", "x");
        WriteFile("533846.MEM", "x");
        // A folder is no data file.
        folder->SubFolder("SEM.MSH");
        // Four different cases: a name that is a folder, a name that does not exist, a plain name
        // in the current folder, and a full path whose "5338.sem" differs in case from the
        // "5338.SEM" on disk. The last two must be found.
        WriteSettings(CompleteSettings("SEM.MSH", "missing.bil", "533846.MEM",
                                       QString::fromStdString(folder->Path() + "/5338.sem")));
        trouble->Diag1Click();
        QCOMPARE(trouble->MemoLine(0), QString("KESTAL.INIが見つかりました"));
        QCOMPARE(trouble->MemoLine(9), QString("指定されたカシミールメッシュファイルが見つかりません。"));
        QCOMPARE(trouble->MemoLine(13), QString("指定されたUSGSのDCWDEMファイルが見つかりません。"));
        QCOMPARE(trouble->MemoLine(11), QString("指定された50mメッシュファイルが見つかりました"));
        QCOMPARE(trouble->MemoLine(12), QString("指定された250mメッシュファイルが見つかりました"));
        // 15 stays off because neither data file counts as a 1 km mesh, and 18 because data was
        // found.
        QCOMPARE(Enabled(13, 18), (QList<int>{13, 14}));
        QCOMPARE(Checked(13, 18), 14); // the last lit
    }

    // Joins writer and reader: the file comes from TForm1::WriteSettings and not from
    // CompleteSettings, so a line added or moved in the main form shows up here as a file not
    // found.
    void theSettingsFileTheMainFormWritesIsReadThroughToItsLastLines() {
        WriteFile("5338.SEM", "x");
        WriteFile("533846.MEM", "x");
        WriteFile("SEM.MSH", "x");
        WriteFile("JN_DEM.BIL", "x");
        // The form is built on the engine, so the engine is declared first and is destroyed last.
        kestal::Engine engine;
        kestal::TForm1 form(engine);
        form.OpenDialog2.fileName = "SEM.MSH";
        form.OpenDialog3.fileName = "JN_DEM.BIL";
        form.OpenDialog5.fileName = "533846.MEM";
        form.OpenDialog6.fileName = "5338.SEM";
        form.WriteSettings("KESTAL.INI");
        trouble->Diag1Click();
        QCOMPARE(trouble->MemoLine(9), QString("指定されたカシミールメッシュファイルが見つかりました"));
        QCOMPARE(trouble->MemoLine(13), QString("指定されたUSGSのDCWDEMファイルが見つかりました"));
        QCOMPARE(Enabled(13, 18), (QList<int>{13, 14, 16, 17}));
        // Indicators stay enabled, and "NO DATA!" is recomputed, when the files go away.
        std::remove("KESTAL.INI");
        // With the settings gone, no file is named any more, yet the four indicators keep their
        // state and 18 remains off.
        trouble->Diag1Click();
        QCOMPARE(Enabled(13, 18), (QList<int>{13, 14, 16, 17}));
    }

    void aShortSettingsFileLeavesTheLaterFilesNotFound() {
        WriteFile("533846.MEM", "x");
        // The 50 m and 250 m lines both name the one file that exists, while the Kashmir file is
        // absent and the USGS name is empty.
        QStringList lines = CompleteSettings("SEM.MSH", "", "533846.MEM", "533846.MEM");
        WriteSettings(lines);
        trouble->Diag1Click();
        const QString kashmir = trouble->MemoLine(9), usgs = trouble->MemoLine(13);
        QCOMPARE(kashmir, QString("指定されたカシミールメッシュファイルが見つかりません。"));
        // A file of 15 lines does not reach the Kashmir and USGS lines: they keep their text.
        WriteSettings(lines.mid(0, 15));
        // The same form runs a second time, since kept text can only be told from new text after
        // an earlier run.
        trouble->Diag1Click();
        QCOMPARE(trouble->MemoLine(9), kashmir);
        QCOMPARE(trouble->MemoLine(13), usgs);
        QCOMPARE(trouble->MemoLine(11), QString("指定された50mメッシュファイルが見つかりません。"));
        QCOMPARE(trouble->MemoLine(12), QString("指定された250mメッシュファイルが見つかりません。"));
    }

    void aLineWithoutItsNumberEndsTheUsefulReading() {
        WriteFile("533846.MEM", "x");
        QStringList lines = CompleteSettings("", "", "533846.MEM", "533846.MEM");
        lines[10] = "wide"; // the picture width
        WriteSettings(lines);
        trouble->Diag1Click();
        QCOMPARE(trouble->MemoLine(11), QString("指定された50mメッシュファイルが見つかりません。"));
        QCOMPARE(Enabled(13, 18), QList<int>{18});
        lines[10] = "640";
        lines[5] = "-1.5"; // the elevation, a real
        WriteSettings(lines);
        trouble->Diag1Click();
        QCOMPARE(trouble->MemoLine(11), QString("指定された50mメッシュファイルが見つかりました"));
    }

    // No KESTAL.INI is written: the mesh is recognised from the folder's contents alone, and its
    // presence keeps "NO DATA!" off.
    void aOneKmMeshInTheFolderLightsItsIndicator() {
        WriteFile("5338av.tem", "x");
        trouble->Diag1Click();
        QCOMPARE(trouble->MemoLine(10), QString("一つ以上の1kmメッシュ数値地図が現在のフォルダーに見つかりました"));
        QCOMPARE(Enabled(13, 18), QList<int>{15});
    }

    // The rows stand on both sides of each limit: memory changes between 10380902 and 10380903 and
    // between 6186598 and 6186599 bytes, drive space between 4095 and 4096 KB and between 0 and 1
    // KB. The LL suffixes are needed because Qt Test requires each value to have exactly its
    // column's type.
    void theFiguresLightTheRightIndicators_data() {
        QTest::addColumn<long long>("memory");
        QTest::addColumn<long long>("drive");
        QTest::addColumn<int>("memoryIndicator");
        QTest::addColumn<QString>("memoryLine");
        QTest::addColumn<int>("driveIndicator");
        QTest::addColumn<QString>("driveLine7");
        QTest::addColumn<QString>("driveLine8");
        QTest::newRow("10380903 bytes, 4096 KB")
            << 10380903LL << 4096LL << 9 << "メモリ容量は十分です" << 12 << "ディスクの空き容量は十分です"
            << "";
        QTest::newRow("10380902 bytes, 4095 KB")
            << 10380902LL << 4095LL << 8 << "メモリ容量がやや不十分です" << 11 << "ディスクの空き容量が不足しています"
            << "　描画結果の保存に支障がある場合があります";
        QTest::newRow("6186599 bytes, 1 KB")
            << 6186599LL << 1LL << 8 << "メモリ容量がやや不十分です" << 11 << "ディスクの空き容量が不足しています"
            << "　描画結果の保存に支障がある場合があります";
        // A free space of 0 stands for a write-protected folder as well as a full one, and the
        // message names both.
        QTest::newRow("6186598 bytes, a folder that cannot be written")
            << 6186598LL << 0LL << 7 << "メモリが不足しています。" << 10
            << "現在のフォルダーは書き込み禁止または空きがありません"
            << "　描画結果が保存できません";
    }

    void theFiguresLightTheRightIndicators() {
        QFETCH(long long, memory);
        QFETCH(long long, drive);
        QFETCH(int, memoryIndicator);
        QFETCH(QString, memoryLine);
        QFETCH(int, driveIndicator);
        QFETCH(QString, driveLine7);
        QFETCH(QString, driveLine8);
        figures.freeMemory = memory;
        figures.driveFreeKb = drive;
        trouble->Diag1Click();
        // Indicators 7 to 9 and 10 to 12 each hold their own checked button, so a memory result
        // does not clear the drive result.
        QCOMPARE(Checked(7, 9), memoryIndicator);
        QCOMPARE(trouble->MemoLine(6), memoryLine);
        QCOMPARE(Checked(10, 12), driveIndicator);
        QCOMPARE(trouble->MemoLine(7), driveLine7);
        QCOMPARE(trouble->MemoLine(8), driveLine8);
    }

    void theProcessorAndItsCoprocessor_data() {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<int>("cpu");
        QTest::addColumn<QStringList>("lines"); // 2 to 5
        QTest::newRow("80286 without a coprocessor")
            << unsigned(kestal::kWfCpu286) << 1
            << QStringList{"CPUは80286相当です。Ryxは動作しません",
                           "　本バージョンのRyxの動作には32bitsCPUとOSが必要です",
                           "数値演算コプロセッサが見つかりません。", "　Ryxの描画に時間がかかります"};
        QTest::newRow("80386 with one") << unsigned(kestal::kWfCpu386 | kestal::kWf80x87) << 2
                                        << QStringList{"CPUは80386相当です。Ryxは動作しますが、",
                                                       "　多くの32bitsOSは80386での動作を保証していません",
                                                       "有効な数値演算コプロセッサが動作しています。",
                                                       "　Ryxは快適に動作します"};
        QTest::newRow("i486 or upper with one")
            << unsigned(kestal::kWfCpu486 | kestal::kWf80x87) << 3
            << QStringList{"CPUはi486または上位互換です。", "　Ryxは快適に動作します",
                           "有効な数値演算コプロセッサが動作しています。", "　Ryxは快適に動作します"};
    }

    void theProcessorAndItsCoprocessor() {
        QFETCH(unsigned, flags);
        QFETCH(int, cpu);
        QFETCH(QStringList, lines);
        figures.winFlags = flags;
        trouble->Diag1Click();
        QCOMPARE(Checked(1, 3), cpu);
        // Checked() stops at the first hit, so this also makes sure that the other two processor
        // indicators stay off.
        QCOMPARE(Enabled(1, 3), QList<int>{cpu});
        for (int i = 0; i < 4; ++i)
            QVERIFY2(
                trouble->MemoLine(2 + i) == lines[i],
                qPrintable(QString("line %1: %2 instead of %3").arg(2 + i).arg(trouble->MemoLine(2 + i), lines[i])));
        // The coprocessor has only two outcomes here, 6 with the flag and 4 without it; 5 stays
        // disabled in every row.
        QCOMPARE(Checked(4, 6), (flags & kestal::kWf80x87) ? 6 : 4);
        QVERIFY(!Indicator(5)->isEnabled());
    }

    // 3.10 and 3.20 count as 16-bit, 3.95 as 32-bit, and 2.99 is too low to be judged. The rows do
    // not fix where between 3.20 and 3.95 the change lies.
    void theSystemsVersion_data() {
        QTest::addColumn<double>("version");
        QTest::addColumn<QString>("line");
        QTest::newRow("3.10") << 3.10 << "OSは16bits版Windowsです。";
        QTest::newRow("3.20") << 3.20 << "OSは16bits版Windowsです。";
        QTest::newRow("3.95") << 3.95 << "OSは32bits版Windowsです。";
        QTest::newRow("2.99") << 2.99 << "OSの判定に失敗しました。このバージョンのRyxが動作しない可能性があります。";
    }

    void theSystemsVersion() {
        QFETCH(double, version);
        QFETCH(QString, line);
        figures.windowsVersion = version;
        trouble->Diag1Click();
        QCOMPARE(trouble->MemoLine(1), line);
    }

    void systemInformationAfterDiagnosisShowsTheFigures() {
        WriteFile("5338av.tem", "x");
        trouble->Diag1Click();
        QVERIFY(!trouble->MemoLine(10).isEmpty());
        trouble->Info1Click();
        QVERIFY(trouble->SystemInfoMode);
        // One entry for each memo line, as the loop below runs to kMemoLines; a longer memo needs
        // more entries here. The memory is 10380903 / 1024 = 10137.6, shown cut to 10137.
        const QStringList expected{
            "",
            "DOS Version           :  6.01",
            "Windows Version       :  6.04",
            "",
            "SystemResource        : 80",
            "GDI Resource          : 99",
            "UserResource          : 95",
            "Available Memory      : 10137 Kbytes",
            "Current Directory     : /home/user/kestal",
            "Drive Space           : 4096Kbytes",
            "",
            "",
            "",
            "",
        };
        for (int i = 0; i < TFormTrouble::kMemoLines; ++i)
            QVERIFY2(trouble->MemoLine(i) == expected[i],
                     qPrintable(QString("line %1: %2 instead of %3").arg(i).arg(trouble->MemoLine(i), expected[i])));
        // The indicators are lit in this mode too.
        QCOMPARE(Checked(13, 18), 15);
        // 13 to 18 and 7 to 9 each have a checked button at the same time, so the groups are
        // independent in this mode as well.
        QCOMPARE(Checked(7, 9), 9);
        // Back to the diagnosis.
        trouble->findChild<QAction*>("Diag1")->trigger();
        // Triggering the action instead of calling Diag1Click also tests that the menu item is
        // connected.
        QVERIFY(!trouble->SystemInfoMode);
        QCOMPARE(trouble->MemoLine(0), QString("KESTAL.INIがありません。Ryxを一度動作後終了してください"));
        QCOMPARE(trouble->MemoLine(1), QString("OSは32bits版Windowsです。"));
    }

    void okAndExitHideTheWindowAndTheHelpMenuOpensIt() {
        kestal::Engine engine;
        kestal::TForm1 form(engine);
        // The main form gets a plain pointer while the fixture keeps ownership. The local form is
        // gone at the end of the test, before cleanup() deletes the trouble shooter.
        form.FormTrouble = trouble.get();
        form.findChild<QAction*>("gu1")->trigger();
        QVERIFY(trouble->isVisible());
        trouble->findChild<QPushButton*>("BitBtn1")->click();
        QVERIFY(!trouble->isVisible());
        // The window was hidden and not destroyed, so the same object can be shown again, this
        // time by calling the handler directly.
        form.gu1Click();
        QVERIFY(trouble->isVisible());
        trouble->findChild<QAction*>("Exit1")->trigger();
        QVERIFY(!trouble->isVisible());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file included after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TroubleShooterTest)
#include "trouble_shooter_test.moc"
