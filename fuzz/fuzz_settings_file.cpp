// The settings reader: arbitrary bytes as a settings file, read into a settings record and written
// back, with no form.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "frontend/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestal;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : SettingsFileLines(bytes)) {
        (void)SplitCoordinate(line);
        (void)AspectStepOf(AspectRatioOfLine(line));
        (void)InitialDirectoryOf(line);
    }
    (void)SettingsFileText(SettingsFileLines(bytes));

    // The text conversions may change a line once (a byte that is no CP932 character); after that a
    // complete record written and read again comes back line for line.
    const RyxSettings settings = ParseSettingsFile(SettingsFileBytes(ParseSettingsFile(bytes)));
    if (settings.badLine == 0 && settings.lineCount >= kSettingsLineCount + 3) {
        const RyxSettings again = ParseSettingsFile(SettingsFileBytes(settings));
        if (again.badLine != 0 || SettingsLinesOf(again) != SettingsLinesOf(settings)) std::abort();
    }
    return 0;
}
