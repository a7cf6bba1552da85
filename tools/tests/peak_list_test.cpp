// The shipped peak list: converting GSI's list of Japan's major mountains, and the list as
// committed, read by the programs' own peak-list reader.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/peak_file.h"
#include "platform/cp932.h"
#include "tests/fixtures/temp_folder.h"
#include "tools/peak_list.h"

namespace kestal::tools {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF line ends as they are, which the byte comparison with the shipped
// list depends on. A file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The list the converter made, read back by the programs' reader.
PeakList ReadBack(const std::string& cp932) {
    fixtures::TempFolder folder;
    const std::string path = folder.Path() + "/LIST.NDB";
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before the reader opens it.
    std::ofstream(path, std::ios::binary) << cp932;
    return ReadPeakList(path);
}

TEST(MountainList, BecomesAPeakListInCp932WithTheAttribution) {
    // The rows bring together a byte order mark, CR LF ends, a header, readings in angle brackets,
    // two characters to be replaced by their CP932 form (屛 and 萊), and a position south of the
    // equator and west of Greenwich with a fractional height.
    const std::string csv = "\xEF\xBB\xBF名前,かな,緯度,経度,標高\r\n"
                            "富士山<剣ヶ峯>,ふじさん<けんがみね>,35.36083333333333,138.7275,3776\r\n"
                            "蔵王山<屛風岳>,ざおうさん<びょうぶだけ>,38.09583333333334,140.47611111111112,1825\r\n"
                            "薬萊山,やくらいさん,38.57555555555556,140.70527777777778,553\r\n"
                            "南の島,みなみのしま,-20.5,-150.25,12.5\r\n";
    const PeakListConversion list = ConvertMountainList(csv);
    ASSERT_EQ(list.error, "");
    EXPECT_EQ(list.peaks, 4);
    ASSERT_EQ(list.notes.size(), 2u) << "the two names written in the CP932 form of a character";
    EXPECT_TRUE(IsCp932Text(list.cp932));
    const std::string text = Cp932ToUtf8(list.cp932);
    EXPECT_NE(text.find(std::string("; ") + kMountainListAttribution + "\r\n"), std::string::npos) << text;
    // Positions are written as degrees, a point, then two digits of minutes and two of seconds.
    // 35.360833° is 35° and 21.65′, that is 35°21′39″, hence 35.2139; 138.7275° becomes 138.4339
    // in the same way.
    EXPECT_NE(text.find("\r\n富士山<剣ヶ峯> 35.2139 138.4339 3776 ふじさん<けんがみね>\r\n"), std::string::npos)
        << text;

    const PeakList read = ReadBack(list.cp932);
    EXPECT_TRUE(read.notes.empty()) << PeakListStatus(read);
    struct Expected {
        const char* name;
        const char* latitude;
        const char* longitude;
        double height;
    };
    // The sign stands before the whole position: -20.5 is 20°30′00″ south and becomes -20.3000,
    // not a rounding of the decimal value. The second and third names carry the replaced
    // characters.
    const Expected expected[] = {
        {"富士山<剣ヶ峯>", "35.2139", "138.4339", 3776},
        {"蔵王山<屏風岳>", "38.0545", "140.2834", 1825},
        {"薬莱山", "38.3432", "140.4219", 553},
        {"南の島", "-20.3000", "-150.1500", 12.5},
    };
    // The loop below reads peaks 1 to 4, so a different count has to stop the test here.
    ASSERT_EQ(read.storedPeaks, 4);
    for (int r = 1; r <= 4; ++r) {
        // PeakAt counts from 1 while the expected rows count from 0.
        const Peak peak = PeakAt(read, r);
        const Expected& e = expected[r - 1];
        EXPECT_EQ(peak.name, e.name);
        EXPECT_EQ(peak.latitudeText, e.latitude) << e.name;
        EXPECT_EQ(peak.longitudeText, e.longitude) << e.name;
        // The height is optional; the assertion keeps the dereference below from running on an
        // empty one.
        ASSERT_TRUE(peak.height.has_value()) << e.name;
        EXPECT_DOUBLE_EQ(*peak.height, e.height) << e.name;
    }
}

TEST(MountainList, RefusesWhatIsNotTheList) {
    struct Case {
        const char* what;
        const char* csv;
        const char* message;
    };
    const Case cases[] = {
        {"a field missing", "名前,かな,緯度,経度,標高\n山,やま,35.1,138.2\n", "line 2"},
        {"a height that is not a number", "名前,かな,緯度,経度,標高\n山,やま,35.1,138.2,高い\n", "line 2"},
        {"a position off the Earth", "山,やま,135.1,138.2,100\n", "outside the Earth"},
        {"a character CP932 has no form of", "\xF0\xA0\xAE\xB7山,よしやま,35.1,138.2,100\n", "CP932 lacks"},
        {"a blank in a name", "大 山,だいせん,35.1,138.2,100\n", "blank"},
        {"no mountain", "名前,かな,緯度,経度,標高\n", "no mountain"},
    };
    for (const Case& c : cases) {
        const PeakListConversion list = ConvertMountainList(c.csv);
        EXPECT_NE(list.error.find(c.message), std::string::npos) << c.what << ": " << list.error;
        // A refused list leaves no output at all, not the rows converted before the bad one.
        EXPECT_TRUE(list.cp932.empty()) << c.what;
    }
}

TEST(ShippedPeakList, HoldsJapansMajorMountainsWithTheirSource) {
    const fs::path shipped = fs::path(KESTAL_SOURCE_DIR) / "data" / "peaks" / kShippedPeakListName;
    const PeakList list = ReadPeakList(shipped.string());
    // This count belongs to the committed list and has to be changed together with it.
    EXPECT_EQ(list.storedPeaks, 1059);
    EXPECT_TRUE(list.notes.empty()) << PeakListStatus(list);
    const std::vector<std::string> credits = PeakListCredits(shipped.string());
    ASSERT_EQ(credits.size(), 1u);
    EXPECT_EQ(credits[0], kMountainListAttribution);
    bool fuji = false;
    // The flag stays false both when the name is missing and when a value differs. The texts are
    // compared, not the numbers, so the way they are written counts as well.
    for (const Peak& peak : PeaksOf(list))
        if (peak.name == "富士山<剣ヶ峯>")
            fuji = peak.latitudeText == "35.2139" && peak.longitudeText == "138.4339" && peak.heightText == "3776";
    EXPECT_TRUE(fuji) << "Mt Fuji's summit at 35°21′39″ N 138°43′39″ E, 3776 m";

    // The list beside the project is its source: the committed list is what the converter makes of it.
    const fs::path source = fs::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "peaks" / "JapanMountain.csv";
    // The skip returns from the test at once: the checks above have already run, and only the
    // comparison with the source is left out.
    if (!fs::exists(source)) GTEST_SKIP() << "no source list beside the project";
    const PeakListConversion converted = ConvertMountainList(ReadBytes(source));
    ASSERT_EQ(converted.error, "");
    EXPECT_EQ(converted.notes.size(), 3u) << "屛風岳, 屛風山 and 薬萊山";
    // Comparing inside EXPECT_TRUE keeps a failure from printing both lists in full.
    EXPECT_TRUE(converted.cp932 == ReadBytes(shipped)) << "data/peaks/YAMADB.NDB is not the converter's list; "
                                                          "make it again with kestal-peak-list";
}

} // namespace
} // namespace kestal::tools
