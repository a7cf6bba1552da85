// The desktop program: the main form over one engine.

#include <QApplication>
#include <QFileInfo>
#include <QRadioButton>
#include <clocale>

#include "engine/engine_state.h"
#include "frontend/Ryxunit1.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The engine reads and writes numbers with a decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Kestal");

    kestal::Engine engine;
    engine.missingFiles = {};
    for (int slot = 1; slot <= 20; ++slot) engine.params.slot[static_cast<std::size_t>(slot)].clear();
    engine.stopRequested = 1;

    kestal::TForm1 form(engine);
    // Started in the project folder, the automatic source finds the sample terrain.
    if (QFileInfo::exists("data/sample/.complete")) form.automaticDataFolder = "data/sample/";
    // With no settings file read, the date controls still follow the date page's choice.
    const auto* noDate = form.findChild<QRadioButton*>("RadioButton3");
    if (noDate != nullptr && noDate->isChecked())
        form.RadioButton3Click();
    else
        form.RadioButton4Click();
    form.show();
    return QApplication::exec();
}
