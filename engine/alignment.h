#pragma once
// When the sun or the moon stands on a summit: the moments at which the centre of its disc crosses
// the skyline that the engine draws above a target's azimuth, rising and setting, day by day over a
// range of dates. The skyline is drawn once per viewpoint and target (in narrow tiles of the real
// terrain, read from the depth plane); the moments are then searched in the precise sky.

#include <functional>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "sky/precise_sky.h"

namespace kestal {

// A date of the engine's local time (Japan).
struct CivilDate {
    int year = 2000, month = 1, day = 1;
};
// "YYYY-MM-DD" read into date; false for anything else or a day that does not exist.
bool ParseCivilDate(const std::string& text, CivilDate& date);
// Day number (days since 2000-01-01 12:00 UT) of the local midnight that begins the date.
double LocalMidnight(const CivilDate& date);
// The local date and time of a day number, rounded to the second.
struct LocalMoment {
    CivilDate date;
    int hour = 0, minute = 0, second = 0;
};
LocalMoment LocalMomentOf(double dayNumber);
std::string FormatCivilDate(const CivilDate& date); // YYYY-MM-DD
std::string FormatDegrees(double radians);          // degrees with three decimals
std::string FormatKilometres(double metres);        // "12.345 km away"

// The target named on the command line: a peak of the lists (its exact name, else the name before
// its summit's own name in "<...>", else a part of the name), or "LAT,LON,HEIGHT" in decimal
// degrees and metres. False with the reason in problem when nothing, or more than one peak, fits.
bool FindAlignmentTarget(const std::string& text, const std::vector<PeakPlace>& peaks, PeakPlace& target,
                         std::string& problem);

// The skyline as drawn around the target's azimuth: one elevation per picture column.
struct Skyline {
    double targetAzimuth = 0;   // radians from north through east
    double targetElevation = 0; // radians above the eye's horizon, refraction included
    double targetDistance = 0;  // metres
    // The target stands on the skyline: the skyline above it is drawn about as far away as the
    // target, not by a nearer ridge in front of it or a farther range behind it.
    bool targetVisible = false;
    double skylineDistance = 0;    // metres to the skyline above the target; NaN when none was found
    double firstAzimuth = 0;       // radians: the centre of the first column
    double step = 0;               // radians from one column to the next
    std::vector<double> elevation; // radians, refraction included; NaN where none was found
    // What the skyline's drawing did not find of its data (the engine's lines), "" when it found all.
    std::string dataWarning;
    // Linear between the columns; NaN outside them or next to a column without a skyline.
    double ElevationAt(double azimuth) const;
};

// Where the sky is seen from: the eye as the drawing places it.
struct AlignmentObserver {
    GeodeticObserver place; // WGS84
    double viewHeight = 0;  // metres above sea level, for the refraction
};

// One crossing of the skyline by the centre of the disc.
struct AlignmentEvent {
    double dayNumber = 0; // days since 2000-01-01 12:00 UT
    SkyBody body = SkyBody::Sun;
    bool rise = true;
    double azimuth = 0, elevation = 0; // degrees, of the disc's centre, refraction included
    double offset = 0;                 // arcminutes: the centre's azimuth minus the target's, east positive
    double radius = 0;                 // arcminutes, the disc's apparent radius
    double phase = 1;                  // illuminated fraction
    bool onSummit = false;             // |offset| <= radius
};

// The crossings within this many arcminutes of the target's azimuth are listed.
constexpr double kAlignmentWindow = 60;

struct AlignmentRequest {
    std::vector<std::string> optionSlots; // the drawing's option slots: viewpoint, data, datum words
    PeakPlace target;
    CivilDate from, to; // local dates, both included
    SkyBody body = SkyBody::Sun;
};

struct AlignmentResult {
    bool done = false;
    std::string problem;  // why there is no result
    bool stopped = false; // the search was stopped: the events are those found before
    Skyline skyline;
    AlignmentObserver observer;
    std::string outputName; // the picture name the option slots give ("AUTO.BMP"), beside which the table goes
    std::vector<AlignmentEvent> events; // sorted by time
};

// Progress of a long search, 0 to 1; returning false stops it.
using AlignmentProgress = std::function<bool(double)>;

// Draws the skyline around the target's azimuth with the request's option slots in engine (its console
// receives the drawings' text) and searches every day of the range. result.done false when the
// viewpoint or the target cannot be placed, with the reason in result.problem.
AlignmentResult PlanAlignment(Engine& engine, const AlignmentRequest& request, const AlignmentProgress& progress = {});

// The skyline drawn with the option slots; false with the reason in problem.
bool DrawSkyline(Engine& engine, const std::vector<std::string>& optionSlots, const PeakPlace& target, Skyline& skyline,
                 AlignmentObserver& observer, std::string& outputName, std::string& problem);
// The crossings of the skyline by the body between two day numbers, searched on threads threads.
std::vector<AlignmentEvent> FindAlignments(const Skyline& skyline, const AlignmentObserver& observer, SkyBody body,
                                           double firstDay, double lastDay, const AlignmentProgress& progress = {},
                                           int threads = 1);

// The table as UTF-8 CSV text, a header line and one line per event.
std::string AlignmentTableText(const std::vector<AlignmentEvent>& events);
// Writes the text to a temporary name beside the file and renames it when complete; false with the
// reason in problem.
bool WriteTextFile(const std::string& fileName, const std::string& text, std::string& problem);

// The option slots without the options of the given letters (any case); option words stay.
std::vector<std::string> WithoutOptions(const std::vector<std::string>& optionSlots, const std::string& letters);
// What the skyline's tiles set themselves: direction, elevation, angle, size, aspect, colour mode
// and time.
inline constexpr const char* kSkylineReplaces = "OTZFXY%\\VNESW!M#+";
// What an event's picture sets itself: direction, elevation and time.
inline constexpr const char* kMomentReplaces = "OTNESW!M#+";

// The picture name of an event: the output name's stem with "-YYYYMMDD-hhmm".
std::string AlignmentPictureName(const std::string& outputName, const AlignmentEvent& event);
// The option slots that draw the event's moment, facing the target, with the sky of the precise ephemeris.
// Empty when they do not fit into the option slots.
std::vector<std::string> AlignmentPictureSlots(const std::vector<std::string>& optionSlots, const Skyline& skyline,
                                               const AlignmentEvent& event, const std::string& pictureName);

} // namespace kestal
