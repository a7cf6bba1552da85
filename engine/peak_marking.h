#pragma once
// The peaks of a peak list in a drawing: which lie in the picture and which can be seen, their
// names set into the picture, and the table of them written beside the picture file.

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "render/peak_sight.h"

namespace kestal {

struct PeakList;

// The peaks of a loaded peak list with a latitude, a longitude and a height, in the list's order;
// peaks without one of them are left out.
std::vector<PeakPlace> PeakPlacesOf(const PeakList& list);

// The peaks of the peak list files (separated by ",", read as the desktop program reads its peak
// list) with a latitude, a longitude and a height; peaks without one of them are left out. A file
// that cannot be opened is a failure, with the reason in problem.
bool ReadPeakPlaces(const std::string& fileNames, std::vector<PeakPlace>& places, std::string& problem);

// After the terrain is drawn: finds the peaks of marking.peaks in the drawing (into found.sights)
// and, when labels are wanted, names the visible ones in the picture. A missing label font is
// reported on the console and in found.problem; the picture is then drawn without labels.
void MarkPeaks(EngineConsole& console, const DrawnView& drawn, ImagePlanes& picture, const PeakMarking& marking,
               PeaksFound& found);

// The table's name: the picture's file name with its extension (if any) replaced by ".csv".
std::string PeakTableFileName(const std::string& pictureFileName);

// The table as UTF-8 CSV text: a header line, then one line per peak in the order given.
std::string PeakTableText(const std::vector<PeakSight>& sights);

// After the picture is written under pictureFileName: writes the table of found.sights beside it
// (to a temporary name, renamed when complete). Sets found.tableFileName and tableWritten, or the
// problem, which the console is told too.
void WritePeakTable(EngineConsole& console, const std::string& pictureFileName, PeaksFound& found);

} // namespace kestal
