#include "frontend/start_up.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>

#include "formats/peak_file.h"
#include "platform/block_file.h"

namespace kestal {

namespace {

// The peak list named by the settings just read (the peak-list dialog's file name); with none
// named, the default lists of the current folder, else the sample's own when started in the
// project folder, else the list that ships beside the program.
void LoadStartUpPeakList(TForm1& form) { form.LoadStartupPeakList(); }

// The real Mt Fuji that "./build.sh sample" converts into data/fuji, seen from Fuji city 22 km
// south of the summit, with the peaks of the list named: the view the first start offers when
// the program runs in the project folder.
void OfferRealFujiView(TForm1& form) {
    auto edit = [&form](const char* name, const char* text) {
        if (auto* control = form.findChild<QLineEdit*>(name)) control->setText(text);
    };
    edit("Edit1", "FUJI");
    edit("Edit3", "35");
    edit("Edit17", "10");
    edit("Edit18", "00");
    edit("Edit4", "138");
    edit("Edit19", "41");
    edit("Edit20", "00");
    auto* button = form.findChild<QPushButton*>("Button6");
    if (button != nullptr && button->text() != "北緯") form.Button6Click();
    button = form.findChild<QPushButton*>("Button7");
    if (button != nullptr && button->text() != "東経") form.Button7Click();
    button = form.findChild<QPushButton*>("Button8");
    if (button != nullptr && button->text() != "地上") form.Button8Click();
    edit("Edit5", "10");
    // The coupled edits pass their values to their scroll bars, as leaving them does.
    edit("Edit10", "14");
    form.Edit10Change();
    edit("Edit7", "80");
    form.Edit7Change();
    edit("Edit6", "5");
    form.Edit6Change();
    edit("Edit2", "60");
    form.Edit2Change();
    for (const char* box : {"CheckBoxWgs84", "CheckBoxPeakNames"})
        if (auto* check = form.findChild<QCheckBox*>(box)) check->setChecked(true);
    form.RefineButton();
}

// Without a settings file read, the date controls follow the date page's design choice.
void FollowDateChoice(TForm1& form) {
    const auto* noDate = form.findChild<QRadioButton*>("RadioButton3");
    if (noDate != nullptr && noDate->isChecked()) form.RadioButton3Click();
    else form.RadioButton4Click();
}

} // namespace

void AddPlannerCommand(TForm1& form, TFormPlanner& planner) {
    auto* menu = form.findChild<QMenu*>("D1");
    if (menu == nullptr) return;
    menu->addSeparator();
    QAction* item = menu->addAction("山頂に太陽・月が重なる日時(&P)...");
    item->setObjectName("PlannerItem");
    QObject::connect(item, &QAction::triggered, &planner, [&planner] {
        planner.show();
        planner.raise();
        planner.activateWindow();
    });
}

void SpeakJapanese(QApplication& application) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto* translator = new QTranslator(&application);
    if (translator->load(japanese, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

std::unique_ptr<KestalProgram> StartKestal(const QStringList& arguments, std::function<void(int)> ender) {
    auto program = std::make_unique<KestalProgram>();
    Engine& engine = program->engine;
    ClearMissingFiles(engine.missingFiles);
    QApplication::setApplicationName("Kestal");
    for (int slot = 1; slot <= 20; ++slot) engine.params.slot[static_cast<std::size_t>(slot)].clear();

    program->Form1 = std::make_unique<TForm1>(engine);
    program->AboutBox = std::make_unique<TAboutBox>();
    program->Ryxinit = std::make_unique<TRyxinit>();
    program->FormTrouble = std::make_unique<TFormTrouble>();
    TForm1& form = *program->Form1;
    form.FormTrouble = program->FormTrouble.get();
    program->FormPlanner = std::make_unique<TFormPlanner>(form);
    AddPlannerCommand(form, *program->FormPlanner);
    form.SetAboutBox(program->AboutBox.get());
    if (ender) form.SetProgramEnder(std::move(ender));
    engine.stopRequested = 1;

    // Started in the project folder, the automatic source finds the real Mt Fuji, else the
    // synthetic sample terrain.
    const bool realFuji = QFileInfo::exists("data/fuji/.complete");
    if (realFuji) form.automaticDataFolder = "data/fuji/";
    else if (QFileInfo::exists("data/sample/.complete")) form.automaticDataFolder = "data/sample/";

    if (arguments.isEmpty()) {
        if (form.ReadSettings(kStartUpSettings, true)) {
            LoadStartUpPeakList(form);
            form.FitControlsToFont();
        } else {
            // The first start: the welcome form, over the main form, and the peaks of the default
            // lists (the sample's own when the program runs in the project folder with only the
            // sample, else Kestal's own list of Japan's major mountains).
            FollowDateChoice(form);
            if (realFuji) OfferRealFujiView(form);
            const std::string programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
            if (!form.automaticDataFolder.isEmpty() || !ShippedPeakListFile(programFolder).empty())
                LoadStartUpPeakList(form);
            program->Ryxinit->show();
            form.FitControlsToFont();
            program->Ryxinit->raise();
        }
        return program;
    }
    if (!form.ReadSettings(arguments.first(), true) && !form.ReadSettings(kFallbackSettings, true))
        FollowDateChoice(form);
    if (form.EndStatus()) return program;
    form.FitControlsToFont();
    return program;
}

} // namespace kestal
