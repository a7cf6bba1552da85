#pragma once
// The program from its start to the first input: the engine, the forms in their order, the start-up
// settings file (or the one named on the command line), the welcome form at the first start.

#include <QStringList>
#include <memory>

#include "core/engine_state.h"
#include "frontend/Ryxabout.h"
#include "frontend/Ryxinit2.h"
#include "frontend/Ryxplanner.h"
#include "frontend/Ryxtrouble.h"
#include "frontend/Ryxunit1.h"

class QApplication;

namespace kestal {

inline constexpr const char* kStartUpSettings = "KESTAL.INI";
inline constexpr const char* kFallbackSettings = "VARAZAD.RXD";

// Everything that lives from the start to the end of the program.
struct KestalProgram {
    Engine engine;
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TAboutBox> AboutBox;
    std::unique_ptr<TRyxinit> Ryxinit;
    std::unique_ptr<TFormTrouble> FormTrouble;
    std::unique_ptr<TFormPlanner> FormPlanner; // reached from the menu 描画
};

// Qt's own dialogs and the calendar in Japanese, like the forms.
void SpeakJapanese(QApplication& application);

// Starts the program with the command-line arguments after the program's name (only the first is
// used: a settings file). When a settings file drew at once and ended the program, the main form's
// EndStatus() holds the status and the message loop is not to be run; otherwise the main form is
// shown. The ender, when given, replaces leaving the message loop at the program's end.
// The menu 描画 of the main form offers the planner window below its drawing commands.
void AddPlannerCommand(TForm1& form, TFormPlanner& planner);

std::unique_ptr<KestalProgram> StartKestal(const QStringList& arguments, std::function<void(int)> ender = nullptr);

} // namespace kestal
