// The desktop program's drawing against the engine's own: the same picture drawn through the main
// form, whose console window serves the event loop while the engine runs, and through the engine
// with the command line's console. Colour 1280 x 650, dawn colours 1280 x 650 and a dusk sky
// 640 x 160, on fixture terrain written once per run (without a display: offscreen).

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <clocale>
#include <cmath>
#include <memory>
#include <sstream>

#include "engine/run_engine.h"
#include "frontend/Ryxunit1.h"
#include "frontend/picture_window.h"
#include "frontend/settings_file.h"
#include "platform/command_line_console.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

double Landscape(double latitude, double longitude) {
    const double hills = 500 + 350 * std::sin(longitude * 60) * std::cos(latitude * 45) +
                         250 * std::sin(longitude * 170 + 1) * std::sin(latitude * 130);
    const double range = std::max(0.0, 1800 * std::cos((latitude - 36.6) * 6) * std::cos((longitude - 138.4) * 3));
    return std::max(0.0, hills + range);
}

const std::string& Terrain() {
    return render_test::FolderWrittenOnce("program-bench", [](const std::string& path) {
        render_test::WriteSemTerrain(path, 34.5, 37.3, 136.0, 140.99, Landscape);
    });
}

struct View {
    const char* name;
    const char* colourMode;
    int width, height;
    const char* direction;
    const char* elevation;
    bool dusk; // 20 December, 16:25
};

constexpr View kViews[] = {
    {"COLOUR", "3.カラー", 1280, 650, "20", "-3", false},
    {"DAWN", "4.夜明け風(カラー)", 1280, 650, "20", "-3", false},
    {"DUSK", "3.カラー", 640, 160, "235", "1", true},
};

// The settings file of a view: the form reads it as the user's load command would.
void WriteViewSettings(const View& view, const QString& file) {
    QStringList lines = {view.name,
                         "150",
                         "35.5400",
                         "138.3000",
                         "800",
                         view.elevation,
                         "60",
                         "1",
                         "2",
                         view.direction,
                         QString::number(view.width),
                         QString::number(view.height),
                         "AUTO",
                         view.colourMode,
                         "OFF",
                         "500",
                         "530",
                         "北緯",
                         "東経",
                         "地上",
                         "29",
                         "30",
                         "",
                         "",
                         "",
                         "3",
                         "OFF",
                         "OFF",
                         "OFF",
                         "OFF",
                         "0",
                         "2900",
                         "0.133",
                         "OFF",
                         "/%1.0"};
    if (view.dusk)
        lines << "OFF"
              << "OFF"
              << "12月"
              << "20"
              << "16"
              << "25";
    else
        lines << "ON"
              << "ON"
              << "今月"
              << "1"
              << "0"
              << "0";
    lines << "OFF"
          << ""
          << "";
    std::vector<std::string> text;
    for (const QString& line : lines) text.push_back(line.toStdString());
    const std::string bytes = SettingsFileText(text);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

struct ProgramScene {
    Engine engine;
    std::unique_ptr<TForm1> form;
};

std::unique_ptr<ProgramScene> SetUpProgram(const View& view) {
    QDir::setCurrent(QString::fromStdString(Terrain()));
    auto scene = std::make_unique<ProgramScene>();
    scene->form = std::make_unique<TForm1>(scene->engine);
    scene->form->SetPictureOpener([](const QString&) {});
    scene->form->automaticDataFolder = QString::fromStdString(Terrain()) + "/";
    WriteViewSettings(view, "BENCH.RXD");
    scene->form->ReadSettings("BENCH.RXD", false);
    return scene;
}

void BM_Program(benchmark::State& state) {
    const View& view = kViews[state.range(0)];
    state.SetLabel(view.name);
    auto scene = SetUpProgram(view);
    for (auto _ : state) scene->form->DrawStartClick();
    if (!scene->engine.outcome.written) state.SkipWithError("no picture was written");
}

void BM_Engine(benchmark::State& state) {
    const View& view = kViews[state.range(0)];
    state.SetLabel(view.name);
    // The slots the program sends, taken from one drawing through the form.
    auto scene = SetUpProgram(view);
    scene->form->DrawStartClick();
    const EngineParams params = scene->engine.params;
    std::ostringstream out;
    std::istringstream in;
    CommandLineConsole console(out, in, false);
    Engine engine;
    engine.console = &console;
    for (auto _ : state) {
        engine.params = params;
        out.str({});
        RunEngine(engine);
    }
    if (!engine.outcome.written) state.SkipWithError("no picture was written");
}

// Aiming live: a click on the compass turns the view by 5 degrees; the time until the reduced
// preview is shown in the picture window, and until the whole picture is (the iteration's time,
// real time). 1280 x 650 colour, on the fixture terrain (0) and on the real Mt Fuji data from
// Fuji city facing 10 degrees (1, when the data lie in ../shared/realdem beside the project).
void BM_LiveTurn(benchmark::State& state) {
    const bool real = state.range(0) == 1;
    state.SetLabel(real ? "Mt Fuji, 250 m" : "fixture terrain");
    auto scene = SetUpProgram(kViews[0]);
    TForm1& form = *scene->form;
    if (real) {
        const QString beside = QDir(QString(KESTAL_SOURCE_DIR)).absoluteFilePath("../shared/realdem/gsi250/5338.SEM");
        if (!QFile::exists(beside)) {
            state.SkipWithError("no real data beside the project");
            return;
        }
        form.OpenDialog6.fileName = beside;
        form.findChild<QAction*>("ln1")->setChecked(true);
        form.findChild<QAction*>("F2")->setChecked(false);
        for (const auto& [name, text] : {std::pair{"Edit3", "35"},
                                         {"Edit17", "09"},
                                         {"Edit18", "41"},
                                         {"Edit4", "138"},
                                         {"Edit19", "40"},
                                         {"Edit20", "35"},
                                         {"Edit5", "10"},
                                         {"Edit2", "60"}})
            form.findChild<QLineEdit*>(name)->setText(text);
    }
    form.PictureWindow()->show();
    double previewSeconds = 0;
    int turns = 0;
    QElapsedTimer clock;
    bool reducedSeen = false, wholeSeen = false;
    QObject::connect(&form, &TForm1::livePictureShown, [&](bool reduced) {
        if (reduced && !reducedSeen) {
            reducedSeen = true;
            previewSeconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        }
        if (!reduced) wholeSeen = true;
    });
    QScrollBar* direction = form.findChild<QScrollBar*>("ScrollBar6");
    for (auto _ : state) {
        reducedSeen = wholeSeen = false;
        clock.start();
        // A compass click east of the needle: the direction moves on by 5 degrees.
        direction->setValue((direction->value() + 50 + 1800) % 3600 - 1800);
        while (!wholeSeen) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        ++turns;
    }
    state.counters["first_preview_ms"] = benchmark::Counter(turns == 0 ? 0 : previewSeconds * 1000 / turns);
}

BENCHMARK(BM_Program)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LiveTurn)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Engine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace kestal

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
