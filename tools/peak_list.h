#pragma once
// The peak list that ships with Kestal: the official list of Japan's major mountains (GSI's
// 日本の主な山岳一覧) turned into the みねかご format the engine and the desktop program read.

#include <string>
#include <string_view>
#include <vector>

namespace kestal::tools {

// The attribution the source's terms ask for wherever its data are shown or passed on.
inline constexpr const char* kMountainListAttribution = "出典：国土地理院ウェブサイト（日本の主な山岳一覧）";

// The name under which the desktop program reads its own peak list by default.
inline constexpr const char* kShippedPeakListName = "YAMADB.NDB";

struct PeakListConversion {
    std::string cp932;              // the list file's bytes: CP932 text, CRLF line ends
    int peaks = 0;                  // peak lines written
    std::vector<std::string> notes; // names written in another form of a character, one per name
    std::string error;              // empty on success
};

// Converts the list as published in CSV (UTF-8; the header 名前,かな,緯度,経度,標高, then one
// mountain a line: its name, the reading, latitude and longitude in decimal degrees on JGD2011 and
// the height above sea level in metres) into a peak list: comment lines with the attribution, then
// one line per mountain with its name, the position as DD.MMSS to the whole second (JGD2011, which
// is WGS84 to well under a metre) and the height, the reading as the remark. Characters outside
// CP932 are written in their usual CP932 form (屛 as 屏, 萊 as 莱); a name with another character
// outside CP932 is an error, as is a line that is not name, reading and three numbers.
PeakListConversion ConvertMountainList(std::string_view csv);

} // namespace kestal::tools
