#pragma once
// The text of a settings file: up to 44 lines of CP932 text, each ended by CR LF, a value's meaning
// being its line number. These are the parts of reading and writing that need no form; the form
// applies the lines to its controls (TForm1::ReadSettings) and collects them (TForm1::WriteSettings).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestal {

inline constexpr int kSettingsLineCount = 44;
inline constexpr std::size_t kSettingsLineBytes = 255; // a line is read into a short string
// The most a settings file is read of: more than any settings file holds.
inline constexpr std::size_t kLargestSettingsFile = 1 << 20;

// The lines of a settings file's bytes, converted to UTF-8, without their line ends and each cut
// to 255 CP932 bytes. A line ends at LF, with a CR before it dropped; a Ctrl+Z ends the text, as in
// old text files; a last line without a line end counts. Lines after the 44th are kept too (later
// versions of the file may hold more); the reader ignores what it does not know.
std::vector<std::string> SettingsFileLines(std::string_view bytes);

// The file's bytes for the given UTF-8 lines: each cut to 255 CP932 bytes, converted, ended by CR LF.
std::string SettingsFileText(const std::vector<std::string>& lines);

// A latitude or longitude line "DD.MMSS" split into the texts of its degree, minute and second
// edits. The digits come from the text itself: the integer part gives the degrees, the first two
// digits after the point the minutes, the next two the seconds (missing digits count as 0, digits
// after the fourth are ignored), each written without zero padding, so "35.0503" gives 35, 5, 3.
// Nothing when the line is not a decimal number (blanks around it are allowed).
struct CoordinateText {
    std::string degrees, minutes, seconds;
};
std::optional<CoordinateText> SplitCoordinate(std::string_view line);

// The aspect ratio of line 35 ("/%1.25"): the text after "/%", or "1.0" when the line holds no more
// than those two characters.
std::string AspectRatioOfLine(std::string_view line);
// The ratio shown for each step of the aspect-ratio scroll bar.
inline constexpr const char* kAspectRatioSteps[] = {"0.5", "0.75", "1.0", "1.25", "1.5", "2.0", "2.5", "3.0"};
// The step of the aspect-ratio scroll bar for a ratio text, or nothing for a ratio not in its list.
std::optional<int> AspectStepOf(std::string_view ratio);

// The folder part of a file name, up to and including its last ":", "\" or "/" ("" when none).
std::string InitialDirectoryOf(std::string_view fileName);

} // namespace kestal
