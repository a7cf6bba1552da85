// The settings reader: arbitrary bytes as a settings file, read by the main form as the load
// command reads it (without window geometry). The first line is replaced by a fixed picture name,
// since a file that orders a drawing writes "<line 1>.RXD"; the drawing itself is not run. The
// form-free parts (lines, coordinates, the aspect ratio, folders) see the bytes as they are.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "frontend/Ryxunit1.h"
#include "frontend/settings_file.h"
#include "fuzz/fuzz_support.h"

namespace {

QApplication* application = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    application = new QApplication(*argc, *argv);
    std::setlocale(LC_NUMERIC, "C");
    // The form writes what a drawing order asks for into the current folder: the work folder.
    if (::chdir(kestal::fuzz::WorkFolder().c_str()) != 0) std::abort();
    // A message box (a number that does not convert) is answered at once.
    auto* closer = new QTimer(application);
    QObject::connect(closer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    closer->start(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestal;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : SettingsFileLines(bytes)) {
        (void)SplitCoordinate(line);
        (void)AspectStepOf(AspectRatioOfLine(line));
        (void)InitialDirectoryOf(line);
    }
    (void)SettingsFileText(SettingsFileLines(bytes));

    const std::size_t firstEnd = bytes.find('\n');
    const std::string file = "FUZZ\r\n" + (firstEnd == std::string::npos ? std::string() : bytes.substr(firstEnd + 1));
    fuzz::WriteBytes("FUZZ.RXD", reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    {
        Engine engine;
        TForm1 form(engine);
        form.SetEngineRunner([](Engine&) {});
        form.SetPictureOpener([](const QString&) {});
        form.SetProgramEnder([](int) {});
        form.SetDialogRunner([](OpenDialog&) { return false; });
        form.ReadSettings(QString::fromStdString(fuzz::WorkFolder() + "/FUZZ.RXD"), false);
    }
    return 0;
}
