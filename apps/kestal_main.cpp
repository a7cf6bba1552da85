// The desktop program: the main form over one engine. "kestal FILE.RXD" starts with the settings
// of that file; a file whose line 42 is "ON" draws at once and ends, with exit status 0 when a
// picture was written and 1 when none was.

#include <QApplication>
#include <clocale>
#include <cstdio>

#include "frontend/start_up.h"
#include "platform/files.h"
#include "render/row_samples.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The engine reads and writes numbers with a decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    kestal::SpeakJapanese(application);
    if (const kestal::ThreadSetting threads = kestal::ThreadsFromEnvironment(); !threads.problem.empty())
        std::fprintf(stderr, "kestal: %s\n", threads.problem.c_str());
    // A picture being written when the program is interrupted leaves no partial file behind.
    kestal::RemoveTemporaryFilesOnSignals();

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const std::unique_ptr<kestal::KestalProgram> program = kestal::StartKestal(arguments);
    if (const auto status = program->Form1->EndStatus()) return *status;
    return QApplication::exec();
}
