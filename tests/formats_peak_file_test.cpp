// Peak lists: the token rules of the みねかご format, the five tables, lists of several files, the
// 5000-peak limit, names that are not CP932, and the coordinates as the main form shows them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/peak_file.h"
#include "platform/cp932.h"
#include "tests/fixtures/temp_folder.h"

using namespace kestal;

namespace {

// Writes UTF-8 text as a CP932 file and returns its path.
std::string WritePeakFile(const fixtures::TempFolder& folder, const std::string& name, const std::string& utf8) {
    const std::string path = folder.Path() + "/" + name;
    // Binary mode keeps the line ends as the test wrote them, since CR and LF matter to the token
    // rules. The unnamed stream closes at the end of the statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << Utf8ToCp932(utf8);
    return path;
}

// Writes the bytes unconverted, for files that hold sequences which are not valid CP932.
std::string WriteBytes(const fixtures::TempFolder& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder.Path() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::vector<std::string> Names(const PeakList& list) {
    std::vector<std::string> names;
    for (const Peak& peak : PeaksOf(list)) names.push_back(peak.name);
    return names;
}

} // namespace

TEST(PeakFile, ReadsTheFujiLineAndTheNextPeak) {
    fixtures::TempFolder folder;
    const std::string file = WritePeakFile(folder, "yama.ymd",
                                           "富士山 35.2138 138.4339 3776 静岡県\r\n"
                                           "北岳 35.4028 138.1411 3193 山梨県\r\n"
                                           "阿蘇山　-32.5302　-131.0609　1592\r\n");
    const PeakList list = ReadPeakList(file);
    // The checks below read peaks 1 to 3, so the test stops here if fewer were stored.
    ASSERT_EQ(list.storedPeaks, 3);
    EXPECT_EQ(list.peakCount, 3);
    EXPECT_TRUE(list.notes.empty());
    const Peak fuji = PeakAt(list, 1);
    EXPECT_EQ(fuji.name, "富士山");
    EXPECT_EQ(fuji.nameCp932, Utf8ToCp932("富士山"));
    // The three values are optional and are dereferenced below, so a missing one must end the test
    // first.
    ASSERT_TRUE(fuji.latitude && fuji.longitude && fuji.height);
    EXPECT_FALSE(fuji.latitude->negative);
    // The text is not a decimal fraction: 35.2138 means 35 degrees, 21 minutes and 38 seconds,
    // which makes about 35.3606 decimal degrees.
    EXPECT_EQ(fuji.latitude->degrees, 35);
    EXPECT_EQ(fuji.latitude->minutes, 21);
    EXPECT_EQ(fuji.latitude->seconds, 38);
    EXPECT_EQ(fuji.longitude->degrees, 138);
    EXPECT_EQ(fuji.longitude->minutes, 43);
    EXPECT_EQ(fuji.longitude->seconds, 39);
    EXPECT_EQ(fuji.heightText, "3776");
    EXPECT_DOUBLE_EQ(*fuji.height, 3776.0);
    EXPECT_NEAR(DecimalDegrees(*fuji.latitude), 35 + 21 / 60.0 + 38 / 3600.0, 1e-12);
    // The remark after the height is not a peak: the second line starts the next one.
    EXPECT_EQ(PeakAt(list, 2).name, "北岳");
    EXPECT_EQ(PeakAt(list, 2).heightText, "3193");
    // Full-width blanks separate as blanks do; negative coordinates are south and west.
    const Peak aso = PeakAt(list, 3);
    EXPECT_EQ(aso.name, "阿蘇山");
    ASSERT_TRUE(aso.latitude && aso.longitude);
    EXPECT_TRUE(aso.latitude->negative);
    EXPECT_TRUE(aso.longitude->negative);
    EXPECT_EQ(aso.latitudeText, "-32.5302");
    // The sign applies to the minutes and seconds as well as the degrees: -131.0609 is 131 degrees
    // 6 minutes 9 seconds west, or -131.1025.
    EXPECT_NEAR(DecimalDegrees(*aso.longitude), -(131 + 6 / 60.0 + 9 / 3600.0), 1e-12);
}

struct TokenCase {
    const char* what;
    const char* text;                 // UTF-8, written as CP932
    std::vector<std::string> names;   // the peaks' names, in order
    // Compared as text and not as numbers, because a token that runs on into the next line gives
    // "100B".
    std::vector<std::string> heights; // their height fields
};

// A line end alone does not close a token, a blank does. In "100\nB 35.2 138.2 200" the height
// therefore becomes "100B", the rest of that line is passed over as a remark, and B is never a
// peak. The cases that expect two peaks put a blank after each height for this reason. Of the
// lines like memos, "memo's" does not match the skipped word and so is read as a name with the
// height 7.
TEST(PeakFile, FollowsTheTokenRules) {
    // clang-format off
    const TokenCase cases[] = {
        {"comment lines, -1 lines and MEMOS lines are not peaks",
         "; みねかごデータ\n-1 これも読まない 1 2\nMEMOS 読まない 3 4\nMemos 5 6 7\nmemo's 5 6 7 \nA 35.1 138.1 100\n",
         {"memo's", "A"}, {"7", "100"}},
        {"a ';' ends the useful part of a line", "A;remark\n 35.1 138.1 100 ; 1 2 3\nB 35.2 138.2 200 \n", {"A", "B"}, {"100", "200"}},
        {"a ';' does not close the token before it", "A 35.1 138.1 100;remark\nB 35.2 138.2 200\n", {"A"}, {"100B"}},
        {"a line beginning with a blank while a name is expected is ignored",
         " X 1 2 3\nA 35.1 138.1 100\n", {"A"}, {"100"}},
        {"a line ending after the height makes the next line's first token part of it",
         "A 35.1 138.1 100\nB 35.2 138.2 200\n", {"A"}, {"100B"}},
        {"fields continue across line ends", "A\n 35.1\n 138.1 100 \nB 35.2 138.2 200 \n", {"A", "B"}, {"100", "200"}},
        {"several blanks are one separator", "A   35.1  138.1   100 \n", {"A"}, {"100"}},
        {"CR ends a line", "A 35.1 138.1 100 \r\nB 35.2 138.2 200 \r\n", {"A", "B"}, {"100", "200"}},
        {"a field keeps its first 12 bytes", "A 35.123456789012345 138.1 100 \n", {"A"}, {"100"}},
    };
    // clang-format on
    for (const TokenCase& c : cases) {
        // Each case gets a folder of its own, as all of them write the same file name.
        fixtures::TempFolder folder;
        const PeakList list = ReadPeakList(WritePeakFile(folder, "t.ymd", c.text));
        EXPECT_EQ(Names(list), c.names) << c.what;
        std::vector<std::string> heights;
        for (const Peak& peak : PeaksOf(list)) heights.push_back(peak.heightText);
        EXPECT_EQ(heights, c.heights) << c.what;
    }
    fixtures::TempFolder folder;
    const PeakList list = ReadPeakList(WritePeakFile(folder, "t.ymd", "A 35.123456789012345 138.1 100 \n"));
    // The table above compares only names and heights, so the cut latitude is checked here: "35."
    // and nine digits make the 12 bytes. The digits left over are dropped and do not move into the
    // longitude.
    EXPECT_EQ(PeakAt(list, 1).latitudeText, "35.123456789");
}

TEST(PeakFile, SplitsTheNameAtColumn12AndShowsItWhole) {
    fixtures::TempFolder folder;
    // 15 bytes: seven double-byte characters and one ASCII letter; the character at columns 12 and
    // 13 is split between the two entries.
    const PeakList list = ReadPeakList(WritePeakFile(folder, "t.ymd",
                                                     "A南アルプス赤石 35.1 138.1 3120 \n"
                                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123 35.1 138.1 1 \n"
                                                     "長長長長長長長長長長長長長長 35.1 138.1 2 \n"));
    ASSERT_EQ(list.storedPeaks, 3);
    // The tables count peaks from 0 while PeakAt counts from 1, so entry 0 is peak 1. The letter
    // and five double-byte characters fill 11 bytes; byte 12 is the first half of the sixth
    // character, and its second half opens the tail of 15 - 12 = 3 bytes.
    EXPECT_EQ(list.tables[kPeakNameHead][0].size(), 12u);
    EXPECT_EQ(list.tables[kPeakNameTail][0].size(), 3u);
    EXPECT_EQ(PeakAt(list, 1).name, "A南アルプス赤石");
    // Beyond 24 bytes a name is cut, and never inside a character.
    EXPECT_EQ(PeakAt(list, 2).name, "ABCDEFGHIJKLMNOPQRSTUVWX");
    // Fourteen characters take 28 bytes, and the 24 that are kept hold exactly twelve of them.
    EXPECT_EQ(PeakAt(list, 3).name, "長長長長長長長長長長長長");
    EXPECT_EQ(list.tables[kPeakNameHead][1], "ABCDEFGHIJKL");
    // Six bytes would end in the middle of the fourth character, so the cut falls back to five:
    // one letter and two double-byte characters. In the next line a limit of five likewise leaves
    // four bytes.
    EXPECT_EQ(CutCp932Bytes(Utf8ToCp932("A南アルプス"), 6), Utf8ToCp932("A南ア"));
    EXPECT_EQ(CutCp932Bytes(Utf8ToCp932("富士山"), 5), Utf8ToCp932("富士"));
    EXPECT_EQ(CutCp932Bytes("ABCDEFGH", 6), "ABCDEF");
}

TEST(PeakFile, ReadsTwoFilesInOrderAndContinuesAPeakAcrossThem) {
    fixtures::TempFolder folder;
    // The file ends inside peak B, right after its latitude and without a line end. The blank that
    // opens the second file closes that token, so 138.2 becomes the longitude and is not joined to
    // 35.2.
    const std::string first = WritePeakFile(folder, "a.ymd", "A 35.1 138.1 100 \nB 35.2");
    const std::string second = WritePeakFile(folder, "b.dat", " 138.2 200 \nC 35.3 138.3 300 \n");
    const PeakList list = ReadPeakList(first + "," + second);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(PeakAt(list, 2).longitudeText, "138.2");
    EXPECT_EQ(PeakAt(list, 2).heightText, "200");
    // In the other order the first line of b.dat begins with a blank and is no peak, and B stays
    // incomplete at the end of the load.
    const PeakList reversed = ReadPeakList(second + "," + first);
    EXPECT_EQ(Names(reversed), (std::vector<std::string>{"C", "A", "B"}));
    // An unfinished peak still counts and keeps the fields it has, even the last one, which no
    // blank closed.
    EXPECT_EQ(PeakAt(reversed, 3).latitudeText, "35.2");
    EXPECT_EQ(PeakAt(reversed, 3).heightText, "");
}

TEST(PeakFile, AnEmptyListReadsTheDefaultFilesOfTheCurrentFolder) {
    fixtures::TempFolder folder;
    WritePeakFile(folder, "yama.ymd", "B 35.2 138.2 200 \n");
    // Written second but expected first: the order of the default files comes from the reader, not
    // from when they were made.
    WritePeakFile(folder, "YAMADB.NDB", "A 35.1 138.1 100 \n");
    const fixtures::InFolder inside(folder);
    // If the folder were not entered, the empty list would look for its files wherever the test
    // happens to run.
    ASSERT_TRUE(inside.Entered());
    const PeakList list = ReadPeakList("");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B"}));
}

TEST(PeakFile, WithNoFileReadTheListHoldsOneEmptyPeak) {
    fixtures::TempFolder folder;
    // Neither a path that does not exist nor a folder in place of a file leaves a note.
    const PeakList list = ReadPeakList(folder.Path() + "/missing.ymd," + folder.Path());
    // The count shown is 1 although nothing is stored, and PeakAt(list, 1) must still give an
    // empty peak. A PeakList that was never loaded has a count of 0, which tells the two states
    // apart.
    EXPECT_EQ(list.peakCount, 1);
    EXPECT_EQ(list.storedPeaks, 0);
    EXPECT_TRUE(list.notes.empty());
    EXPECT_EQ(PeakAt(list, 1).name, "");
    EXPECT_FALSE(PeakAt(list, 1).latitude.has_value());
    EXPECT_EQ(PeakList{}.peakCount, 0);
}

TEST(PeakFile, StopsAtThe5001stPeakAndSaysSo) {
    fixtures::TempFolder folder;
    std::ostringstream text;
    for (int i = 1; i <= 5003; ++i) text << "P" << i << " 35.1 138.1 " << i << " \n";
    const std::string file = WritePeakFile(folder, "many.ymd", text.str());
    // A further file after the limit must add neither a peak nor a second note.
    const std::string after = WritePeakFile(folder, "after.ymd", "Z 35.1 138.1 1 \n");
    const PeakList list = ReadPeakList(file + "," + after);
    EXPECT_EQ(list.storedPeaks, 5000);
    EXPECT_EQ(list.peakCount, 5000);
    EXPECT_EQ(PeakAt(list, 5000).name, "P5000");
    EXPECT_EQ(PeakAt(list, 5000).heightText, "5000");
    ASSERT_EQ(list.notes.size(), 1u);
    EXPECT_EQ(list.notes[0].kind, PeakNote::TooManyPeaks);
    // The note names the line of the first peak that was not stored, not the last one that was.
    EXPECT_EQ(list.notes[0].line, 5001);
    EXPECT_EQ(list.notes[0].file, file);
    const std::string status = PeakListStatus(list);
    EXPECT_NE(status.find("5000 座"), std::string::npos) << status;
    EXPECT_NE(status.find("5001 行目から後は読み込んでいません"), std::string::npos) << status;
}

TEST(PeakFile, SkipsANameThatIsNotCp932WithANote) {
    fixtures::TempFolder folder;
    // 0x85 0x40 is a byte pair that names no character; 0x82 at the end of a name has no second byte.
    const std::string bytes = Utf8ToCp932("富士山 35.2138 138.4339 3776 \r\n") + "\x85\x40X 35.1 138.1 1 \r\n" +
                              "Y\x82 35.1 138.1 2 \r\n" + Utf8ToCp932("北岳 35.4028 138.1411 3193 \r\n");
    const PeakList list = ReadPeakList(WriteBytes(folder, "bad.ymd", bytes));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"富士山", "北岳"}));
    // A skipped name takes its whole line with it. Were its coordinates left in the stream, they
    // would be read as the next name and shift every later field.
    EXPECT_EQ(PeakAt(list, 2).heightText, "3193");
    ASSERT_EQ(list.notes.size(), 2u);
    EXPECT_EQ(list.notes[0].kind, PeakNote::NotCp932);
    // Lines count from 1, and skipped lines count too.
    EXPECT_EQ(list.notes[0].line, 2);
    EXPECT_EQ(list.notes[1].line, 3);
    EXPECT_NE(PeakListStatus(list).find("2 行目"), std::string::npos);
}

struct CoordinateCase {
    const char* text;
    bool valid;
    // A flag of its own, because "-0.3000" has 0 degrees and a zero cannot carry the sign.
    bool negative;
    // Left at zero and not compared where the text is not valid.
    int degrees, minutes, seconds;
};

// The first two digits after the point are minutes and the next two seconds, with missing ones
// taken as zeros on the right: "35.4" is 40 minutes, "35.05" is 5. Digits after the fourth are
// ignored, so 138.43391234 gives 43 minutes 39 seconds. A missing whole part means 0 degrees, but
// a text without digits is refused.
TEST(PeakCoordinate, TakesDegreesMinutesAndSecondsFromTheDigits) {
    // clang-format off
    constexpr CoordinateCase cases[] = {
        {"35.2138", true, false, 35, 21, 38},  {"-12.3045", true, true, 12, 30, 45},
        {"35.05", true, false, 35, 5, 0},      {"35.4", true, false, 35, 40, 0},
        {"35", true, false, 35, 0, 0},         {"138.43391234", true, false, 138, 43, 39},
        {"-0.3000", true, true, 0, 30, 0},     {" +35.1", true, false, 35, 10, 0},
        {".5", true, false, 0, 50, 0},         {"", false, false, 0, 0, 0},
        {"-", false, false, 0, 0, 0},          {"35.21.38", false, false, 0, 0, 0},
        {"N35", false, false, 0, 0, 0},        {"35,2138", false, false, 0, 0, 0},
        {"1234567890.1", false, false, 0, 0, 0},
    };
    // clang-format on
    for (const CoordinateCase& c : cases) {
        const auto read = ParsePeakCoordinate(c.text);
        ASSERT_EQ(read.has_value(), c.valid) << c.text;
        if (!read) continue;
        EXPECT_EQ(read->negative, c.negative) << c.text;
        EXPECT_EQ(read->degrees, c.degrees) << c.text;
        EXPECT_EQ(read->minutes, c.minutes) << c.text;
        EXPECT_EQ(read->seconds, c.seconds) << c.text;
    }
}

// The major mountains of Japan, converted into the peak-list format as a user would convert them.
TEST(PeakFileRealData, ReadsTheMajorMountainsOfJapan) {
    const std::filesystem::path csv = std::filesystem::path(KESTAL_SOURCE_DIR) / "../shared/peaks/JapanMountain.csv";
    if (!std::filesystem::exists(csv)) GTEST_SKIP() << "no real peak data beside the project";
    std::ifstream in(csv);
    std::string line;
    // Drops the first line, which holds no peak.
    std::getline(in, line);
    std::ostringstream out;
    // The leading ';' makes this a comment line for the reader, so it is not counted in written.
    out << ";出典：国土地理院ウェブサイト（日本の主な山岳一覧）\r\n";
    int written = 0;
    const auto dms = [](double degrees) {
        const double a = std::abs(degrees);
        // Rounds to whole seconds before splitting, so that a carry reaches minutes and degrees:
        // 35.99999 becomes 129600 seconds and "36.0000", never 60 seconds.
        long seconds = std::lround(a * 3600.0);
        char text[32];
        std::snprintf(text, sizeof text, "%s%ld.%02ld%02ld", degrees < 0 ? "-" : "", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
        return std::string(text);
    };
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
        // The loop above yields no field after a final comma, so a row whose last column is empty
        // fails here.
        ASSERT_EQ(fields.size(), 5u) << line;
        const std::string name = fields[0];
        // The conversion puts '?' for a character CP932 lacks. Such a row is left out before the
        // count, so written stays equal to the number of peaks the reader should store.
        if (Utf8ToCp932(name).find('?') != std::string::npos) continue; // not every name has CP932 characters
        // The blank before the line end closes the height; without it the next mountain's name
        // would be joined to it.
        out << name << ' ' << dms(std::stod(fields[2])) << ' ' << dms(std::stod(fields[3])) << ' ' << fields[4]
            << " \r\n";
        ++written;
    }
    fixtures::TempFolder folder;
    const PeakList list = ReadPeakList(WritePeakFile(folder, "JAPAN.YMD", out.str()));
    EXPECT_EQ(list.storedPeaks, written);
    // Guards the comparison above, which would also hold if no row had been converted.
    EXPECT_GT(written, 1000);
    EXPECT_TRUE(list.notes.empty());
    bool foundFuji = false;
    for (const Peak& peak : PeaksOf(list)) {
        if (peak.name != "富士山<剣ヶ峯>") continue;
        foundFuji = true;
        ASSERT_TRUE(peak.latitude && peak.longitude && peak.height);
        // Packs the three parts into one number, so 35 degrees 21 minutes 39 seconds reads 352139.
        EXPECT_EQ(peak.latitude->degrees * 10000 + peak.latitude->minutes * 100 + peak.latitude->seconds, 352139);
        EXPECT_EQ(peak.longitude->degrees * 10000 + peak.longitude->minutes * 100 + peak.longitude->seconds, 1384339);
        EXPECT_DOUBLE_EQ(*peak.height, 3776.0);
    }
    // Without this check the test would pass when the name is absent and the loop compares
    // nothing.
    EXPECT_TRUE(foundFuji);
}
