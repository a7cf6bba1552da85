/*
 * Reads lists of mountain peaks, CP932 text of blank-separated fields, into parallel tables of
 * byte strings, and turns table entries into names, positions and heights on request. The field
 * count and the peak being gathered live in the PeakList itself, so reading carries on from one
 * file into the next. A peak enters the tables only when the first byte of the next one arrives,
 * so FinishPeakList must follow the last ReadPeakFile, as it does in LoadPeakList. Skipped peaks
 * and a full table leave notes, which PeakListStatus appends to its count.
 */
#include "formats/peak_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "platform/cp932.h"
#include "platform/files.h"

namespace kestal {

namespace {

// Lead and trail bytes of a double-byte CP932 character. The gap from 0xA0 to 0xDF is left to
// single bytes, and no trail byte equals a blank, ';', CR or LF, so splitting at those cannot cut
// a character.
bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void AllocateTables(PeakList& list) {
    for (std::vector<std::string>& table : list.tables)
        table.assign(static_cast<std::size_t>(kPeakTableEntries), std::string());
}

std::string FileLineText(const PeakNote& note) {
    return Cp932ToUtf8(note.file) + " の " + std::to_string(note.line) + " 行目";
}

// Stores the peak being read in the next free entry of the tables, or notes why it is skipped.
void StorePending(PeakList& list) {
    PeakReaderState& reader = list.reader;
    if (reader.pendingRecord == 0) return;
    // Cleared before anything else, so a second call, or FinishPeakList after a stop, stores
    // nothing twice.
    reader.pendingRecord = 0;
    std::string& tail = reader.pending[kPeakNameTail];
    // A long name cut at the end of its second entry may end in the first byte of a character.
    if (reader.nameCut) {
        // The limit is the whole length, so only an incomplete last character goes. With 12-byte
        // entries, one single-byte character and twelve double-byte ones make 25 bytes: 24 are
        // kept, the last a lone lead byte, and the tail shrinks from 12 to 11.
        const std::string whole =
            CutCp932Bytes(reader.pending[kPeakNameHead] + tail, reader.pending[kPeakNameHead].size() + tail.size());
        tail.resize(whole.size() - std::min(whole.size(), reader.pending[kPeakNameHead].size()));
    }
    // Head and tail are tested joined, since a character may be split between them. A skipped peak
    // does not advance storedPeaks, so the next one takes its entry and the tables have no gaps.
    if (!IsCp932Text(reader.pending[kPeakNameHead] + tail)) {
        PeakNote note{PeakNote::NotCp932, reader.pendingFile, reader.pendingLine, {}};
        note.text = FileLineText(note) + "の山名は CP932 の文字でないため読み飛ばしました";
        list.notes.push_back(std::move(note));
        return;
    }
    // In range because Append begins a new pending peak only while storedPeaks is below
    // kPeakTableEntries.
    const auto entry = static_cast<std::size_t>(list.storedPeaks);
    for (std::size_t t = 0; t < list.tables.size(); ++t) list.tables[t][entry] = std::move(reader.pending[t]);
    ++list.storedPeaks;
}

// One file's reading: the lines of the file against the load's reader state.
class PeakFileReader {
public:
    // Keeps references to both arguments, which must outlive the reader.
    PeakFileReader(PeakList& list, const std::string& fileName) : list_(list), fileName_(fileName) {}

    void Read(const std::string& content) {
        PeakReaderState& reader = list_.reader;
        std::size_t start = 0;
        // The field limit and the stop flag belong to the whole load, so once either is reached
        // later files add nothing. The field limit is tested between lines only.
        while (start < content.size() && reader.field <= kPeakFieldLimit && !reader.stopped) {
            std::size_t end = content.find('\n', start);
            if (end == std::string::npos) end = content.size();
            std::string_view line(content.data() + start, end - start);
            start = end + 1;
            // Counts skipped lines too, so the numbers in the notes match the file's own lines.
            ++lineNumber_;
            if (line.size() > kPeakLineBytes) line = line.substr(0, kPeakLineBytes);
            ReadLine(line);
        }
    }

private:
    // Only a blank closes a field. A line ending, a ';' or a CR leaves an open field open, and the
    // bytes of the next line read go on in it.
    void ReadLine(std::string_view line) {
        PeakReaderState& reader = list_.reader;
        if (line.starts_with("-1")) return;
        if (line.size() >= 5 && Upper(line[0]) == 'M' && Upper(line[1]) == 'E' && Upper(line[4]) == 'S') return;
        // Double-byte characters are taken in pairs, so 0x81 0x40 counts as a full-width blank
        // only where a character begins, not where one character's trail byte meets the next byte.
        for (std::size_t i = 0; i < line.size();) {
            const auto b = static_cast<unsigned char>(line[i]);
            if (b == ';' || b == '\r') return;
            if (b == ' ') {
                CloseField();
                i += 1;
            } else if (IsLeadByte(b) && i + 1 < line.size() && IsTrailByte(static_cast<unsigned char>(line[i + 1]))) {
                // A double-byte character: the full-width blank separates like a blank; others
                // are stored byte by byte, so a character at columns 12 and 13 is split between
                // the two name entries and joined again in the whole name.
                if (b == 0x81 && static_cast<unsigned char>(line[i + 1]) == 0x40) {
                    CloseField();
                } else {
                    Append(i + 1, line[i]);
                    // The first byte may have begun a peak that no longer fits; the second must
                    // then not be appended.
                    if (reader.stopped) return;
                    Append(i + 2, line[i + 1]);
                }
                i += 2;
            } else {
                Append(i + 1, line[i]);
                i += 1;
            }
            if (reader.stopped) return;
            // A name must begin in column 1: with a name expected and none begun, the rest of the
            // line (remarks after the height, a line beginning with a blank) is not read.
            if (reader.field % 4 == 1 && !reader.fieldOpen) return;
        }
    }

    void CloseField() {
        PeakReaderState& reader = list_.reader;
        // A run of blanks advances the field number once, because only the first finds a field
        // open.
        if (!reader.fieldOpen) return;
        reader.fieldOpen = false;
        ++reader.field;
    }

    // Appends one byte at column (from 1) to the field being read.
    void Append(std::size_t column, char byte) {
        PeakReaderState& reader = list_.reader;
        // Four fields make a peak: field 5 gives (5 - 1) / 4 + 1 = 2 and 5 % 4 = 1, the name of
        // peak 2; field 8 is still peak 2, and 8 % 4 = 0 is its height. These numbers count
        // skipped peaks too, so they can run ahead of storedPeaks.
        const int record = (reader.field - 1) / 4 + 1;
        if (record != reader.pendingRecord) {
            StorePending(list_);
            if (list_.storedPeaks >= kPeakTableEntries) {
                // Set only when a peak beyond the last entry really begins; a list that exactly
                // fills the tables gives no note.
                reader.stopped = true;
                PeakNote note{PeakNote::TooManyPeaks, fileName_, lineNumber_, {}};
                note.text = "みねかごデータは " + std::to_string(kPeakTableEntries) + " 座までです。" +
                            FileLineText(note) + "から後は読み込んでいません";
                list_.notes.push_back(std::move(note));
                return;
            }
            reader.pendingRecord = record;
            // Empties what the previous peak left, whether its strings were moved into the tables
            // or it was skipped.
            reader.pending = {};
            reader.nameCut = false;
            reader.pendingFile = fileName_;
            reader.pendingLine = lineNumber_;
        }
        std::size_t table = kPeakHeight;
        switch (reader.field % 4) {
        case 1: table = column <= kPeakEntryBytes ? kPeakNameHead : kPeakNameTail; break;
        case 2: table = kPeakLatitude; break;
        case 3: table = kPeakLongitude; break;
        default: break;
        }
        std::string& entry = reader.pending[table];
        // Bytes beyond the entry are dropped. Only for names is that remembered, since only they
        // need trimming to a whole character.
        if (entry.size() < kPeakEntryBytes) entry += byte;
        else if (table == kPeakNameHead || table == kPeakNameTail) reader.nameCut = true;
        reader.fieldOpen = true;
    }

    PeakList& list_;
    const std::string& fileName_;
    int lineNumber_ = 0;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole text must be a number, otherwise there is no height. from_chars accepts neither
// leading blanks nor '+', so both are removed first.
std::optional<double> ParseHeight(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

} // namespace

void ReadPeakFile(PeakList& list, const std::string& fileName) {
    if (list.tables[0].empty()) AllocateTables(list);
    if (list.reader.stopped) return;
    std::FILE* opened = nullptr;
    // A file that cannot be opened is passed over without a note, leaving the list as it was.
    if (OpenReadOnly(fileName, opened) != kOpenOk) return;
    const std::unique_ptr<std::FILE, FileCloser> file(opened);
    std::string content;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) content.append(buffer, got);
    PeakFileReader(list, fileName).Read(content);
}

void FinishPeakList(PeakList& list) {
    if (list.tables[0].empty()) AllocateTables(list);
    StorePending(list);
    // At least 1 even when nothing was stored; record 1 then reads as a peak of empty texts. Use
    // storedPeaks for the true number.
    list.peakCount = std::max(1, list.storedPeaks);
}

void LoadPeakList(PeakList& list, std::string_view fileNames) {
    list = PeakList{};
    AllocateTables(list);
    if (fileNames.empty()) {
        ReadPeakFile(list, "YAMADB.NDB");
        ReadPeakFile(list, "YAMA.YMD");
    } else {
        while (!fileNames.empty()) {
            const std::size_t comma = fileNames.find(',');
            // Without a comma the position is npos and substr takes all that is left. Blanks
            // around a name are kept as part of it.
            ReadPeakFile(list, std::string(fileNames.substr(0, comma)));
            fileNames = comma == std::string_view::npos ? std::string_view() : fileNames.substr(comma + 1);
        }
    }
    FinishPeakList(list);
}

PeakList ReadPeakList(std::string_view fileNames) {
    PeakList list;
    LoadPeakList(list, fileNames);
    return list;
}

// Reads degrees.minutes-seconds, not a decimal fraction: "35.2138" is 35 degrees 21 minutes 38
// seconds. Missing digits count as 0, so "35.5" is 35 degrees 50 minutes; digits after the fourth
// are checked but not used, and minutes or seconds above 59 are accepted.
std::optional<PeakCoordinate> ParsePeakCoordinate(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    PeakCoordinate coordinate{false, 0, 0, 0};
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        // The sign is kept apart from the degrees because "-0.30" has 0 degrees and would lose it.
        coordinate.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto allDigits = [](std::string_view digits) {
        return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (!allDigits(whole) || !allDigits(fraction)) return std::nullopt;
    // Degrees beyond nine digits are no position on the Earth and would not fit the edit's integer.
    const std::string_view degrees = whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
    if (degrees.size() > 9) return std::nullopt;
    for (const char c : degrees) coordinate.degrees = coordinate.degrees * 10 + (c - '0');
    const auto twoDigits = [&fraction](std::size_t from) {
        int value = 0;
        for (std::size_t i = from; i < from + 2; ++i)
            value = value * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
        return value;
    };
    coordinate.minutes = twoDigits(0);
    coordinate.seconds = twoDigits(2);
    return coordinate;
}

double DecimalDegrees(const PeakCoordinate& coordinate) {
    // For "35.2138": 35 + 21 / 60 + 38 / 3600, about 35.36056.
    const double value = coordinate.degrees + coordinate.minutes / 60.0 + coordinate.seconds / 3600.0;
    return coordinate.negative ? -value : value;
}

Peak PeakAt(const PeakList& list, int record) {
    Peak peak;
    // Records count from 1. One past the stored peaks but within the tables gives empty texts and
    // no position or height.
    if (record < 1 || record > kPeakTableEntries || list.tables[0].empty()) return peak;
    const auto entry = static_cast<std::size_t>(record - 1);
    peak.nameCp932 = list.tables[kPeakNameHead][entry] + list.tables[kPeakNameTail][entry];
    peak.name = Cp932ToUtf8(peak.nameCp932);
    peak.latitudeText = list.tables[kPeakLatitude][entry];
    peak.longitudeText = list.tables[kPeakLongitude][entry];
    peak.heightText = list.tables[kPeakHeight][entry];
    peak.latitude = ParsePeakCoordinate(peak.latitudeText);
    peak.longitude = ParsePeakCoordinate(peak.longitudeText);
    peak.height = ParseHeight(peak.heightText);
    return peak;
}

std::vector<Peak> PeaksOf(const PeakList& list) {
    std::vector<Peak> peaks;
    peaks.reserve(static_cast<std::size_t>(list.storedPeaks));
    for (int r = 1; r <= list.storedPeaks; ++r) peaks.push_back(PeakAt(list, r));
    return peaks;
}

// The longest beginning of at most maxBytes bytes that splits no character: three double-byte
// characters cut to 5 bytes give 4. A lead byte at the very end, without its partner, is dropped
// too.
std::string CutCp932Bytes(std::string_view cp932, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < cp932.size()) {
        const std::size_t length = IsLeadByte(static_cast<unsigned char>(cp932[i])) ? 2 : 1;
        if (i + length > maxBytes || i + length > cp932.size()) break;
        i += length;
    }
    return std::string(cp932.substr(0, i));
}

std::string PeakListStatus(const PeakList& list) {
    std::string status = "みねかごデータ: " + std::to_string(list.storedPeaks) + " 座";
    for (const PeakNote& note : list.notes) status += "　" + note.text;
    return status;
}

// programFolder must end in a separator, as the names are joined straight onto it. The first
// candidate that opens wins.
std::string ShippedPeakListFile(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    for (const std::string& candidate :
         {programFolder + kShippedPeakList, programFolder + "../share/kestal/" + kShippedPeakList}) {
        std::FILE* file = nullptr;
        if (OpenReadOnly(candidate, file) == kOpenOk) {
            std::fclose(file);
            return candidate;
        }
    }
    return {};
}

// Gives a comma-separated list as LoadPeakList takes it, with files in the current directory going
// before the shipped one.
std::string DefaultPeakListFiles(const std::string& programFolder) {
    std::string present;
    for (const char* name : {"YAMADB.NDB", "YAMA.YMD"}) {
        std::FILE* file = nullptr;
        if (OpenReadOnly(name, file) != kOpenOk) continue;
        std::fclose(file);
        present += (present.empty() ? "" : ",") + std::string(name);
    }
    return present.empty() ? ShippedPeakListFile(programFolder) : present;
}

std::vector<std::string> PeakListCredits(std::string_view fileNames) {
    std::vector<std::string> credits;
    while (!fileNames.empty()) {
        const std::size_t comma = fileNames.find(',');
        std::FILE* file = nullptr;
        if (OpenReadOnly(std::string(fileNames.substr(0, comma)), file) == kOpenOk) {
            // Room for kPeakLineBytes bytes, the line feed and the closing zero; fgets hands over
            // a longer line in pieces, each tested as a line of its own.
            char line[kPeakLineBytes + 2];
            while (std::fgets(line, sizeof line, file) != nullptr) {
                std::string text = Cp932ToUtf8(line);
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
                if (!text.starts_with(';') || text.find("出典") == std::string::npos) continue;
                // Always finds a place, since the text is known to hold more than semicolons and
                // blanks.
                const std::size_t start = text.find_first_not_of("; ");
                credits.push_back(text.substr(start));
            }
            std::fclose(file);
        }
        fileNames = comma == std::string_view::npos ? std::string_view() : fileNames.substr(comma + 1);
    }
    return credits;
}

} // namespace kestal
