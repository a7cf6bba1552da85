#pragma once
// The text of a settings file: up to 44 lines of CP932 text, each ended by CR LF, a value's meaning
// being its line number, and three lines of check boxes after them. These are the parts of reading
// and writing that need no form: the file's bytes become a settings record and a record becomes
// bytes; the form applies a record to its controls (TForm1::ReadSettings) and fills one from them
// (TForm1::Settings).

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

// Every value a settings file holds, by its line. Numbers stay the texts the form's edits show;
// flags are true for "ON" except where "OFF" is the only value that clears them (lines 34, 36, 37).
struct RyxSettings {
    std::string pictureName;         // 1, without extension
    std::string farthestDistance;    // 2, km
    CoordinateText latitude;         // 3, written "degrees.minutesseconds", two digits each
    CoordinateText longitude;        // 4
    std::string height;              // 5, m
    std::string elevationAngle;      // 6, degrees
    std::string pictureAngle;        // 7, degrees
    std::string turbidity;           // 8
    std::string shadeDepth;          // 9
    std::string direction;           // 10, degrees clockwise from north
    std::string pictureWidth;        // 11, dots
    std::string pictureHeight;       // 12, dots
    std::string scene;               // 13
    std::string colourMode;          // 14
    bool clearFarAway = false;       // 15
    std::string windowHeight;        // 16
    std::string windowWidth;         // 17
    std::string latitudeHemisphere;  // 18, "北緯" or "南緯"
    std::string longitudeHemisphere; // 19, "東経" or "西経"
    std::string heightReference;     // 20, "海抜" or "地上"
    std::string windowTop;           // 21
    std::string windowLeft;          // 22
    std::string peakListFile;        // 23
    std::string kashmirMeshFile;     // 24
    std::string usgsFile;            // 25
    std::string sourceCode;          // 26, 0 to 4
    bool saveOnExit = false;         // 27
    bool writeBeforeDrawing = false; // 28
    bool specialSettings = false;    // 29
    bool besselEllipsoid = false;    // 30
    std::string seaLevel;            // 31, m
    std::string snowLine;            // 32, m
    std::string refraction;          // 33
    bool openPicture = true;         // 34
    std::string aspectRatio;         // 35, written after "/%", "1.0" when empty
    bool noDate = true;              // 36
    bool currentTime = true;         // 37
    std::string month;               // 38
    std::string day;                 // 39
    std::string hour;                // 40
    std::string minute;              // 41
    bool drawAtOnce = false;         // 42
    std::string mesh50File;          // 43
    std::string mesh250File;         // 44
    bool preciseSky = false;         // 45
    bool viewpointOnWgs84 = false;   // 46
    bool peakNames = false;          // 47

    // The lines read: a file may end early, and its values past the end are not held. A record to
    // be written holds them all.
    int lineCount = kSettingsLineCount + 3;
    // The line whose latitude or longitude is not a number (0 when none). The reading stops
    // before it: lineCount is one less, and drawAtOnce still comes from the whole file.
    int badLine = 0;
    std::string badText;
};

// The record of a settings file's bytes (see SettingsFileLines).
RyxSettings ParseSettingsFile(std::string_view bytes);
// The 47 lines of a record, as UTF-8 text.
std::vector<std::string> SettingsLinesOf(const RyxSettings& settings);
// The file's bytes for a record: all its lines, each cut, converted and ended as SettingsFileText does.
std::string SettingsFileBytes(const RyxSettings& settings);

} // namespace kestal
