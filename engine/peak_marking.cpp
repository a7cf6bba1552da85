/*
 * Turns peak list files into places, finds those places in a finished drawing, labels them and
 * writes them out as a CSV table. ReadPeakPlaces checks and loads the files. MarkPeaks then fills
 * found.sights, which WritePeakTable later turns into text, so marking has to come before the
 * table. Label and table failures are recorded in PeaksFound and told to the console without being
 * returned to the caller.
 */
#include "engine/peak_marking.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "formats/peak_file.h"
#include "picture/peak_labels.h"
#include "picture/text_raster.h"
#include "platform/files.h"
#include "render/peak_sight.h"

namespace kestal {
namespace {

// A field of the table, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside the field is doubled, so a"b comes out as "a""b" and a reader does not
        // take it for the end of the field.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // No "-0.0" for a value that rounds to zero.
    std::string result = text;
    // With one decimal, -0.04 prints as "-0.0", which holds nothing but signs, zeros and points,
    // so the sign goes; "-0.1" contains another digit and keeps it.
    if (result[0] == '-' && result.find_first_not_of("-0.") == std::string::npos) result.erase(0, 1);
    return result;
}

} // namespace

std::vector<PeakPlace> PeakPlacesOf(const PeakList& list) {
    std::vector<PeakPlace> places;
    for (const Peak& peak : PeaksOf(list)) {
        // These tests ask whether a value is present, not whether it differs from zero, so a peak
        // at height 0 or on the equator stays. They must precede the dereferences below.
        if (!peak.latitude || !peak.longitude || !peak.height) continue;
        places.push_back({peak.name, DecimalDegrees(*peak.latitude), DecimalDegrees(*peak.longitude), *peak.height});
    }
    return places;
}

// Works in two passes: each name is opened once as a probe, then ReadPeakList gets the whole
// string. places is emptied first, so a failure leaves no peaks of an earlier call.
bool ReadPeakPlaces(const std::string& fileNames, std::vector<PeakPlace>& places, std::string& problem) {
    places.clear();
    // Every file named must be there: a list silently missing would look like a view without peaks.
    std::size_t start = 0;
    // The <= lets an empty last name through: "a.txt," yields "a.txt" and then "", which is
    // refused as not found. An empty fileNames fails the same way.
    while (start <= fileNames.size()) {
        const std::size_t comma = std::min(fileNames.find(',', start), fileNames.size());
        const std::string name = fileNames.substr(start, comma - start);
        std::FILE* file = nullptr;
        const int result = name.empty() ? kFileNotFound : OpenReadOnly(name, file);
        // The probe is closed before its result is judged, so the early return leaves no file
        // open.
        if (file != nullptr) std::fclose(file);
        if (result != kOpenOk) {
            problem = "the peak list \"" + name + "\" cannot be read" +
                      (result == kAccessDenied   ? " (access denied)"
                       : result == kFileNotFound ? " (no such file)"
                                                 : "");
            return false;
        }
        start = comma + 1;
    }
    places = PeakPlacesOf(ReadPeakList(fileNames));
    return true;
}

void MarkPeaks(EngineConsole& console, const DrawnView& drawn, ImagePlanes& picture, const PeakMarking& marking,
               PeaksFound& found) {
    // The sights are stored before labels are considered, so the table has its rows even when
    // labels are off or no font opens.
    found.sights = SightPeaks(drawn, marking.peaks);
    if (!marking.labels) return;
    std::string problem;
    const std::unique_ptr<LabelFont> font = LabelFont::Open(FindLabelFont(), LabelPixelSize(drawn.settings.H), problem);
    if (!font) {
        found.problem = "peak labels: " + problem;
        console.WriteLine(found.problem);
        return;
    }
    DrawPeakLabels(drawn.settings, picture, found.sights, *font);
}

std::string PeakTableFileName(const std::string& pictureFileName) {
    const std::size_t folderEnd = pictureFileName.find_last_of("/\\");
    const std::size_t nameStart = folderEnd == std::string::npos ? 0 : folderEnd + 1;
    const std::size_t dot = pictureFileName.find_last_of('.');
    // The dot counts only after the first character of the name itself: "out/v1.2/view" becomes
    // "out/v1.2/view.csv", and "pics/.bmp" becomes "pics/.bmp.csv".
    const std::string stem =
        dot != std::string::npos && dot > nameStart ? pictureFileName.substr(0, dot) : pictureFileName;
    return stem + ".csv";
}

std::string PeakTableText(const std::vector<PeakSight>& sights) {
    std::string text = "name,latitude,longitude,height,distance_km,azimuth,elevation,x,y,visible\n";
    for (const PeakSight& sight : sights) {
        // The fields must keep the order of the header line. Distance goes from metres to
        // kilometres, so 12345.6 is written as 12.346. The last field is 1 or 0, or empty when the
        // sight is not known.
        text += CsvField(sight.peak.name) + "," + Fixed(sight.peak.latitude, 6) + "," + Fixed(sight.peak.longitude, 6) +
                "," + Fixed(sight.peak.height, 1) + "," + Fixed(sight.distance / 1000, 3) + "," +
                Fixed(sight.azimuth, 3) + "," + Fixed(sight.elevation, 3) + "," + Fixed(sight.x, 1) + "," +
                Fixed(sight.y, 1) + "," + (sight.known ? (sight.visible ? "1" : "0") : "") + "\n";
    }
    return text;
}

void WritePeakTable(EngineConsole& console, const std::string& pictureFileName, PeaksFound& found) {
    found.tableWritten = false;
    found.tableFileName = PeakTableFileName(pictureFileName);
    const std::string text = PeakTableText(found.sights);

    // Written as the picture is: to a new file of its own beside the table, which takes the
    // table's name only when complete and is removed on failure and by an ending signal.
    std::FILE* file = nullptr;
    std::string temporary;
    int error = 0;
    bool written = CreateTemporaryBeside(found.tableFileName, file, temporary, error) == kOpenOk;
    if (written && std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        written = false;
        // errno is taken at once, because the fclose below may overwrite it.
        error = errno;
    }
    // Closing flushes what is still buffered, so a full disk may show only here. The file is
    // closed after a failed write too, but then the first error is kept.
    if (file != nullptr && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) {
        // The rename comes after the close, when the contents are complete; until then an existing
        // table of that name is untouched.
        error = CommitTemporary(temporary, found.tableFileName);
        written = error == 0;
    } else {
        DiscardTemporary(temporary);
    }
    if (!written) {
        found.problem = "the peak table \"" + found.tableFileName + "\" could not be written: " + std::strerror(error);
        console.WriteLine(found.problem);
        return;
    }
    found.tableWritten = true;
}

} // namespace kestal
