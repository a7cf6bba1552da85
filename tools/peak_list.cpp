/*
 * Turns the CSV text into the peak list in memory, with no file access. ConvertMountainList walks
 * the lines; Fields splits each one, ReadNumber parses its numbers, and WithCp932Forms and
 * ConvertsToCp932 fit its text to CP932 before it joins one UTF-8 string. That string is converted
 * in a single step at the end, so a bad line, which stops the work at once, leaves result.cp932
 * empty and result.error set.
 */
#include "tools/peak_list.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/cp932.h"

namespace kestal::tools {

namespace {

// Characters of the list that CP932 lacks, and the form in which Japanese text in CP932 writes
// them (the JIS X 0208 form of the same character).
struct CharacterForm {
    const char* original;
    const char* codePoint; // of the original, for the list's comment, which is CP932 text too
    const char* cp932Form;
};
constexpr CharacterForm kCharacterForms[] = {
    {"屛", "U+5C5B", "屏"}, // 屛風岳, 屛風山
    {"萊", "U+840A", "莱"}, // 薬萊山
};

std::string WithCp932Forms(std::string text) {
    for (const CharacterForm& form : kCharacterForms) {
        const std::string original = form.original;
        // The search resumes at the replacement itself, so it ends only because no cp932Form
        // contains its own original; a new table row must keep to that.
        for (std::size_t at = text.find(original); at != std::string::npos; at = text.find(original, at))
            text.replace(at, original.size(), form.cp932Form);
    }
    return text;
}

bool ConvertsToCp932(const std::string& utf8) { return Cp932ToUtf8(Utf8ToCp932(utf8)) == utf8; }

// The fields of one CSV line (no quoted fields in this list; quotes are taken off a field).
std::vector<std::string> Fields(std::string_view line) {
    // Starts with one empty field, so a trailing comma yields an empty last field: "a,b," gives
    // three.
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',') fields.emplace_back();
        else if (c != '"') fields.back() += c;
    }
    return fields;
}

bool ReadNumber(const std::string& text, double& value) {
    // strtod converts nothing in an empty text and leaves end on its terminator, so the test below
    // would accept it as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Trailing text as in "12m" stops end short of the terminator; isfinite turns away "nan",
    // "inf" and an overflow such as "1e999".
    return *end == '\0' && std::isfinite(value);
}

// DD.MMSS of a position to the whole second.
std::string DegreesMinutesSeconds(double degrees) {
    // Rounding comes before the split so that it carries: 35.99999 is 129599.964 seconds, becomes
    // 129600 and prints as 36.0000. The sign is printed apart because -0.5 has 0 whole degrees and
    // must still give -0.3000.
    const long seconds = std::lround(std::abs(degrees) * 3600);
    char text[32];
    std::snprintf(text, sizeof text, "%s%ld.%02ld%02ld", degrees < 0 ? "-" : "", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string HeightText(double metres) {
    char text[32];
    if (metres == std::floor(metres)) std::snprintf(text, sizeof text, "%.0f", metres);
    else std::snprintf(text, sizeof text, "%.1f", metres);
    return text;
}

} // namespace

PeakListConversion ConvertMountainList(std::string_view csv) {
    PeakListConversion result;
    std::string text =
        std::string("; 日本の主な山岳一覧（みねかごデータ）\r\n; ") + kMountainListAttribution +
        "\r\n"
        "; 国土地理院の「日本の主な山岳一覧」から Kestal の kestal-peak-list で作成。山名は一覧のとおり、\r\n"
        "; <> の中は山頂の名前。緯度・経度は 度.分秒（秒未満は四捨五入）で JGD2011（WGS84 と同じ）、\r\n"
        "; 標高は m（海抜）。備考は山名のよみ。\r\n";
    std::string forms;
    for (const CharacterForm& form : kCharacterForms)
        forms += std::string(forms.empty() ? "" : "、") + form.codePoint + " は" + form.cp932Form;
    text += "; CP932 にない字は CP932 の字体で記した（" + forms + "）。\r\n;山名 緯度 経度 標高 よみ\r\n";

    std::size_t start = 0;
    int lineNumber = 0;
    while (start < csv.size()) {
        std::size_t end = csv.find('\n', start);
        if (end == std::string_view::npos) end = csv.size();
        std::string_view line = csv.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The byte order mark has to go before the header test, or the first field would not equal
        // 名前 and the header would be refused as a bad line.
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        if (line.empty()) continue;
        const std::vector<std::string> fields = Fields(line);
        if (lineNumber == 1 && !fields.empty() && fields[0] == "名前") continue;
        const std::string where = "line " + std::to_string(lineNumber);
        double latitude = 0, longitude = 0, height = 0;
        // The count is tested first, since the later operands index the fields. An empty reading
        // passes and is written as "-".
        if (fields.size() != 5 || fields[0].empty() || !ReadNumber(fields[2], latitude) ||
            !ReadNumber(fields[3], longitude) || !ReadNumber(fields[4], height)) {
            result.error = where + ": not a mountain's name, reading, latitude, longitude and height";
            return result;
        }
        // A blank ends the name's token in the written line. The full-width blank needs its own
        // search, as find_first_of would match its single bytes inside other characters.
        if (fields[0].find_first_of(" ;") != std::string::npos || fields[0].find("　") != std::string::npos) {
            result.error = where + ": the name \"" + fields[0] + "\" holds a blank or a \";\"";
            return result;
        }
        if (std::abs(latitude) > 90 || std::abs(longitude) > 180) {
            result.error = where + ": the position " + fields[2] + ", " + fields[3] + " lies outside the Earth";
            return result;
        }
        // Replaced before the CP932 test, so that a name such as 屛風岳 passes it.
        const std::string name = WithCp932Forms(fields[0]);
        const std::string reading = WithCp932Forms(fields[1]);
        if (!ConvertsToCp932(name)) {
            result.error = where + ": the name \"" + fields[0] + "\" holds a character that CP932 lacks";
            return result;
        }
        if (name != fields[0]) result.notes.push_back(fields[0] + " is written " + name);
        // The remark after the height ends the height's token, as the format wants a blank there.
        text += name + ' ' + DegreesMinutesSeconds(latitude) + ' ' + DegreesMinutesSeconds(longitude) + ' ' +
                HeightText(height) + ' ' + (ConvertsToCp932(reading) && !reading.empty() ? reading : "-") + "\r\n";
        ++result.peaks;
    }
    if (result.peaks == 0) {
        result.error = "the list holds no mountain";
        return result;
    }
    result.cp932 = Utf8ToCp932(text);
    return result;
}

} // namespace kestal::tools
