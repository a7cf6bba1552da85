#pragma once
// Peak lists in the みねかご format: CP932 text files of named mountain peaks. Tokens are separated
// by blanks or full-width blanks; four tokens make one peak (name, latitude, longitude, height),
// the name beginning in column 1. Latitude and longitude are DD.MMSS, negative for south and west;
// the height is in metres. Lines beginning with ";", "-1" or "MEMOS"-style lines are not read, a
// ";" ends the useful part of a line, and a token still open at the end of a line continues with
// the first bytes of the next one.
//
// A load reads one or more files into five tables of 5000 entries of at most 12 CP932 bytes each:
// the part of the name in columns 1 to 12, the part from column 13 on, latitude, longitude and
// height. The reader keeps its state from one file of a load to the next, so a peak left
// incomplete at the end of one file continues in the next.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestal {

inline constexpr int kPeakTableEntries = 5000;     // peaks a list holds
inline constexpr std::size_t kPeakEntryBytes = 12; // CP932 bytes of one table entry
inline constexpr int kPeakFieldLimit = 25000;      // no line is read once the field counter passes it
inline constexpr std::size_t kPeakLineBytes = 255; // longer lines are cut

// The five tables, by their index in PeakList::tables.
enum PeakTableIndex : std::size_t {
    kPeakNameHead = 0, // the name in columns 1 to 12 of its line
    kPeakNameTail = 1, // the name from column 13 on
    kPeakLatitude = 2,
    kPeakLongitude = 3,
    kPeakHeight = 4,
};

// Something the reader did not store, for the program's status.
struct PeakNote {
    enum Kind {
        TooManyPeaks, // the list was full: reading stopped at the peak that would have been the 5001st
        NotCp932,     // a peak whose name is not CP932 text was skipped
    };
    Kind kind;
    std::string file; // the file name as given to ReadPeakFile
    int line;         // line of the file (from 1) where the peak's name begins
    std::string text; // the note in the program's words, UTF-8
};

// The reader's state, shared by all files of one load.
struct PeakReaderState {
    int field = 1;          // field counter F, from 1; peak (F - 1) / 4 + 1, field F % 4 (1 name ... 0 height)
    bool fieldOpen = false; // a token has begun and not yet ended
    bool stopped = false;   // the list is full; nothing more is read in this load
    // The peak being read, stored in the tables once the next peak begins or the load ends.
    int pendingRecord = 0; // its record number from the field counter, 0 for none
    std::array<std::string, 5> pending;
    bool nameCut = false; // bytes of its name were dropped beyond the two entries
    std::string pendingFile;
    int pendingLine = 0;
};

// A loaded peak list.
struct PeakList {
    // tables[t][r - 1] is entry r of table t (kPeakTableEntries entries each, CP932 bytes).
    std::array<std::vector<std::string>, 5> tables;
    // The number of peaks offered: the record reached by the reader, so 1 (one empty peak) when no
    // file was read, 0 before any load.
    int peakCount = 0;
    int storedPeaks = 0; // peaks stored in the tables
    PeakReaderState reader;
    std::vector<PeakNote> notes;
};

// Clears the tables and reads the files of the list, separated by ","; an empty list reads
// "YAMADB.NDB" and then "YAMA.YMD". Files that cannot be opened are skipped without a note.
void LoadPeakList(PeakList& list, std::string_view fileNames);
// Appends the peaks of one file, continuing the reader's state. The name is opened as a data file
// (folder separators "/" or "\", names matched without regard to case).
void ReadPeakFile(PeakList& list, const std::string& fileName);
// Stores the peak still being read; LoadPeakList calls it at the end of the load. Callers that use
// ReadPeakFile directly call it after their last file.
void FinishPeakList(PeakList& list);

// A latitude or longitude of a peak as the main form shows it.
struct PeakCoordinate {
    bool negative; // the text begins with "-": south or west
    int degrees;
    int minutes; // the first two digits after the point (missing digits count 0)
    int seconds; // the next two; further digits are ignored
};
// Reads a DD.MMSS text: optional blanks, an optional sign, digits with at most one decimal point
// (at least one digit in all). Nothing when the text is not such a number.
std::optional<PeakCoordinate> ParsePeakCoordinate(std::string_view text);
// The coordinate in decimal degrees, negative for south and west.
double DecimalDegrees(const PeakCoordinate& coordinate);

// One stored peak in plain form.
struct Peak {
    std::string nameCp932;    // table 1 entry followed by table 2 entry
    std::string name;         // the same in UTF-8
    std::string latitudeText; // the fields as they stand in the tables (CP932, in practice ASCII)
    std::string longitudeText;
    std::string heightText;
    std::optional<PeakCoordinate> latitude; // nothing when the field is not a DD.MMSS number
    std::optional<PeakCoordinate> longitude;
    std::optional<double> height; // metres; nothing when the field is not a number
};
// Peak r (1 to peakCount) of the list.
Peak PeakAt(const PeakList& list, int record);
// Every stored peak in order.
std::vector<Peak> PeaksOf(const PeakList& list);
// The first bytes of a CP932 name, at most maxBytes, never ending inside a double-byte character.
std::string CutCp932Bytes(std::string_view cp932, std::size_t maxBytes);
// A one-line account of the list for the program's status: the number of peaks and the notes.
std::string PeakListStatus(const PeakList& list);

// Reads a whole peak list from the files, as LoadPeakList does.
PeakList ReadPeakList(std::string_view fileNames);

// The list of Japan's major mountains that ships with Kestal (on JGD2011, that is WGS84, heights
// above sea level): the build puts it beside the programs, an installation in share/kestal/.
inline constexpr const char* kShippedPeakList = "YAMADB.NDB";
// The shipped list beside the program of programFolder (ending in "/") or in ../share/kestal/
// from it; empty when neither is there.
std::string ShippedPeakListFile(const std::string& programFolder);
// The peak lists read when none is named: the default files of the current folder ("YAMADB.NDB",
// "YAMA.YMD", separated by ",") when either is there, else the shipped list; empty when there is
// none of them.
std::string DefaultPeakListFiles(const std::string& programFolder);
// The sources the lists' comment lines credit: each comment line (";") holding "出典" in UTF-8,
// without the ";" and the blanks after it, in the order of the files.
std::vector<std::string> PeakListCredits(std::string_view fileNames);

} // namespace kestal
