/*
 * Reads GSI elevation files, which are XML either loose or inside zip archives, and joins them
 * into one height source. The inputs are expanded to a list of files, and a first pass parses just
 * the headers to learn each tile's box and cell size. These fix the grid of one layer per cell
 * size; a second pass then parses the files in full and copies their heights into the layers. A
 * lookup tries the layers from the finest to the coarsest until one gives a height. NaN marks a
 * cell without a value from the parser to the lookup, and an empty string means success.
 */
#include "tools/gsi_dem.h"

#include <sys/stat.h>

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <new>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>

#include "platform/cp932.h"

namespace kestal::tools {

namespace {

constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();
// Heights at or below this mark a cell without a value (the files write -9999.).
constexpr double kNoValueHeight = -9999;
// The cells a mosaic of one cell size may hold (4 bytes each); a larger one asks for --region.
constexpr double kMosaicCellLimit = 400e6;

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 names pass through as
// they are.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// Only the text is lowered, so the tail must be given in lower case.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == tail;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What one file says, as far as it was read.
struct DemHeader {
    // Each stays empty until its element is read, which is how TileGeometry and ReadGsiDemFile see
    // what a file lacks. Corners are latitude first, the reverse of a raster's x and y.
    std::optional<std::pair<double, double>> lower, upper; // latitude, longitude
    std::optional<std::pair<long, long>> low, high, start; // x, y of grid cells
    std::string order;                                     // the sequence rule's order
    // Tells a file with an empty tuple list, which is accepted and gives a tile of NaN, from a
    // file with no list.
    bool tuplesSeen = false;
};

// The files made before the end of 2016 are Shift_JIS text (later ones UTF-8): the characters of
// CP932 by their byte pairs, for the XML parser.
class ShiftJisCharacters {
public:
    // Fills a table indexed by lead byte * 256 + trail byte. All pairs are converted in one call,
    // and the UTF-8 result is then walked in step with them; entries not filled stay -1.
    ShiftJisCharacters() : codes_(65536, -1) {
        std::string pairs;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            // The bytes 0xA0 to 0xDF do not begin a pair in CP932.
            if (lead > 0x9F && lead < 0xE0) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F) continue;
                pairs += static_cast<char>(lead);
                pairs += static_cast<char>(trail);
            }
        }
        // One character out for each pair in, "?" for a pair that names none.
        const std::string utf8 = Cp932ToUtf8(pairs);
        std::size_t at = 0;
        for (std::size_t pair = 0; pair + 1 < pairs.size() && at < utf8.size(); pair += 2) {
            const auto first = static_cast<unsigned char>(utf8[at]);
            // The first byte gives the length, and its mask drops the length bits. For E6 B5 B7
            // the length is 3 and the mask 0x0F, so the code grows from 0x6 to 0x1B5 to 0x6D77,
            // the character 海.
            const std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
            int code = length == 1 ? first : first & (0x3F >> (length - 1));
            for (std::size_t k = 1; k < length && at + k < utf8.size(); ++k)
                code = code << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
            at += length;
            const auto index = static_cast<std::size_t>(static_cast<unsigned char>(pairs[pair])) << 8 |
                               static_cast<unsigned char>(pairs[pair + 1]);
            // No pair stands for a real question mark, which is a single ASCII byte, so "?" can be
            // turned into -1, expat's sign for a malformed sequence.
            codes_[index] = code == '?' ? -1 : code;
        }
    }

    // Expat calls this for an encoding it does not know itself. An error status makes the parse
    // fail, so a name not listed here ends in an error message from Parse.
    static int XMLCALL Handler(void* data, const XML_Char* name, XML_Encoding* info) {
        const std::string encoding = Lower(name);
        if (encoding != "shift_jis" && encoding != "shift-jis" && encoding != "sjis" && encoding != "windows-31j" &&
            encoding != "cp932")
            return XML_STATUS_ERROR;
        // In expat's map a value from 0 up is the character itself, -1 is an invalid byte and -2
        // begins a two-byte sequence that is passed to Convert. The byte 0xB1, for example, maps
        // to 0xFF61 + 0x10 = 0xFF71.
        for (int b = 0; b < 256; ++b) {
            if (b < 0x80) info->map[b] = b;
            else if (b >= 0xA1 && b <= 0xDF) info->map[b] = 0xFF61 + (b - 0xA1);              // half-width katakana
            else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) info->map[b] = -2; // the lead byte of a pair
            else info->map[b] = -1;
        }
        info->data = data;
        info->convert = &ShiftJisCharacters::Convert;
        // Expat has nothing to free, because the table belongs to the DemParser.
        info->release = nullptr;
        return XML_STATUS_OK;
    }

private:
    // Bytes from 0x80 up may be negative as char, so they are made unsigned before they form the
    // index: 0x8A 0x43 looks up entry 0x8A43.
    static int XMLCALL Convert(void* data, const char* bytes) {
        const auto& self = *static_cast<const ShiftJisCharacters*>(data);
        return self.codes_[static_cast<std::size_t>(static_cast<unsigned char>(bytes[0])) << 8 |
                           static_cast<unsigned char>(bytes[1])];
    }

    std::vector<int> codes_;
};

// Expat reads the file and calls back here: Start decides what is gathered, Text gathers it in
// pieces, End interprets it. The state is not reset between files, so each file needs an object of
// its own. After Parse returns an empty string, Header and Heights hold the result.
class DemParser {
public:
    // With headerOnly the parse ends where the tuples begin (the envelope and the grid come first).
    explicit DemParser(bool headerOnly) : headerOnly_(headerOnly), parser_(XML_ParserCreate(nullptr)) {
        // The callbacks are static, so they get the object back through this pointer. The encoding
        // handler is given it separately.
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &DemParser::Start, &DemParser::End);
        XML_SetCharacterDataHandler(parser_, &DemParser::Text);
        XML_SetUnknownEncodingHandler(parser_, &DemParser::Encoding, this);
    }
    // The parser is freed before the members are destroyed, so the character table it may point to
    // is still there.
    ~DemParser() { XML_ParserFree(parser_); }
    DemParser(const DemParser&) = delete;
    DemParser& operator=(const DemParser&) = delete;

    std::string Parse(const std::string& path) {
        struct stat info {};
        // Names such as /vsizip/... fail stat and go on to VSIFOpenL, which opens both those and
        // ordinary files.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return "it is not a regular file";
        VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
        if (file == nullptr) return "cannot open it";
        std::vector<char> buffer(1 << 20);
        std::string problem;
        for (;;) {
            const std::size_t got = VSIFReadL(buffer.data(), 1, buffer.size(), file);
            // A short read marks the end. A file of exactly 1 MiB takes a second, empty read,
            // which passes the end to expat.
            const bool last = got < buffer.size();
            if (XML_Parse(parser_, buffer.data(), static_cast<int>(got), last ? 1 : 0) == XML_STATUS_ERROR) {
                // XML_StopParser also makes XML_Parse return an error. stopped_ marks a stop made
                // here, so that the end of a header-only parse is not reported as bad XML.
                if (!stopped_) {
                    problem = std::string("not XML that can be read (") + XML_ErrorString(XML_GetErrorCode(parser_)) +
                              ", line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + ")";
                }
                break;
            }
            if (last) break;
        }
        VSIFCloseL(file);
        if (!problem.empty()) return problem;
        if (!error_.empty()) return error_;
        if (!headerOnly_ && !pending_.empty()) Tuple();
        return error_;
    }

    const DemHeader& Header() const { return header_; }
    const std::vector<float>& Heights() const { return heights_; }

private:
    static int XMLCALL Encoding(void* data, const XML_Char* name, XML_Encoding* info) {
        auto& self = *static_cast<DemParser*>(data);
        // The table is built on first use, so files in an encoding that expat knows do not pay for
        // converting it.
        if (!self.shiftJis_) self.shiftJis_ = std::make_unique<ShiftJisCharacters>();
        return ShiftJisCharacters::Handler(self.shiftJis_.get(), name, info);
    }

    // Drops the namespace prefix, so gml:low and low are treated alike.
    static std::string Local(const XML_Char* name) {
        const std::string full = name;
        const std::size_t colon = full.rfind(':');
        return colon == std::string::npos ? full : full.substr(colon + 1);
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& self = *static_cast<DemParser*>(data);
        const std::string local = Local(name);
        // Text from before this element is dropped, and collecting_ is set anew, so only the text
        // directly after one of the five start tags is kept.
        self.text_.clear();
        self.collecting_ = local == "lowerCorner" || local == "upperCorner" || local == "low" || local == "high" ||
                           local == "startPoint";
        // Expat passes the attributes as names and values in turn, ended by a null pointer, hence
        // the step of 2.
        if (local == "sequenceRule")
            for (int i = 0; attributes[i] != nullptr; i += 2)
                if (std::string(attributes[i]) == "order") self.header_.order = attributes[i + 1];
        if (local == "tupleList") {
            self.header_.tuplesSeen = true;
            if (self.headerOnly_) {
                self.stopped_ = true;
                // XML_FALSE makes the stop final. The first pass thus ends without storing
                // heights.
                XML_StopParser(self.parser_, XML_FALSE);
                return;
            }
            self.inTuples_ = true;
        }
    }

    static void XMLCALL End(void* data, const XML_Char* name) {
        auto& self = *static_cast<DemParser*>(data);
        const std::string local = Local(name);
        if (local == "tupleList") {
            // The last tuple may have no white space after it, so it is completed here.
            if (!self.pending_.empty()) self.Tuple();
            self.inTuples_ = false;
            return;
        }
        if (!self.collecting_) return;
        self.collecting_ = false;
        double first = 0, second = 0;
        char tail = 0;
        // The %c catches surplus text: "35.0 138.0" gives 2, but "35.0 138.0 5" gives 3 and is
        // refused. White space at the end does no harm.
        const bool two = std::sscanf(self.text_.c_str(), "%lf %lf %c", &first, &second, &tail) == 2;
        if (!two) {
            self.Fail("the " + local + " \"" + self.text_ + "\" is not two numbers");
            return;
        }
        if (local == "lowerCorner") self.header_.lower = {first, second};
        if (local == "upperCorner") self.header_.upper = {first, second};
        // Grid cells are whole numbers, so they are rounded to long; for the two corners this
        // value is not used.
        const auto cell = std::make_pair(std::lround(first), std::lround(second));
        if (local == "low") self.header_.low = cell;
        if (local == "high") self.header_.high = cell;
        if (local == "startPoint") self.header_.start = cell;
    }

    static void XMLCALL Text(void* data, const XML_Char* text, int length) {
        auto& self = *static_cast<DemParser*>(data);
        // Expat may split text anywhere, even inside a number. pending_ keeps the unfinished tuple
        // between calls, so "12" followed by "3.4" still becomes 123.4. The text arrives as UTF-8,
        // in which no byte of a Japanese character equals a space or line break.
        if (self.inTuples_) {
            for (int i = 0; i < length; ++i) {
                const char c = text[i];
                if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                    if (!self.pending_.empty()) self.Tuple();
                } else {
                    self.pending_ += c;
                }
            }
        } else if (self.collecting_) {
            self.text_.append(text, static_cast<std::size_t>(length));
        }
    }

    // One "type,height" tuple: 海水面 (sea) is 0 m, データなし (no data) and -9999 have no value.
    void Tuple() {
        // A string that was moved from has no specified content, so it is cleared before it
        // gathers the next tuple.
        const std::string tuple = std::move(pending_);
        pending_.clear();
        // Text goes on through the rest of its piece after a failure, so later tuples must be
        // dropped here.
        if (!error_.empty()) return;
        const std::size_t comma = tuple.find(',');
        char* end = nullptr;
        const double height = comma == std::string::npos ? 0 : std::strtod(tuple.c_str() + comma + 1, &end);
        // The missing comma is tested first because end is still null then. "地表面,12.5" passes,
        // whereas "地表面,12.5m" leaves text at end and "地表面," has no number to read.
        if (comma == std::string::npos || end == tuple.c_str() + comma + 1 || *end != '\0' || !std::isfinite(height)) {
            Fail("cell " + std::to_string(heights_.size() + 1) + " of the tuple list, \"" + tuple +
                 "\", is not a type and a height");
            return;
        }
        const std::string type = tuple.substr(0, comma);
        // The type is tested before the height, so a sea cell written with -9999. becomes 0 m and
        // not a gap.
        if (type == "海水面" || type == "海水底面") // the sea, or the sea floor under it
            heights_.push_back(0.0F);
        else if (type == "データなし" || type == "内水底面" || height <= kNoValueHeight) // a lake's floor: no surface
            heights_.push_back(kNoValue);
        else heights_.push_back(static_cast<float>(height));
    }

    // Keeps the first problem, which is the cause, and marks the stop as deliberate so that Parse
    // returns this text and not expat's.
    void Fail(const std::string& problem) {
        if (error_.empty()) error_ = problem;
        stopped_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }

    bool headerOnly_;
    std::unique_ptr<ShiftJisCharacters> shiftJis_; // made when a file names Shift_JIS
    XML_Parser parser_;
    DemHeader header_;
    std::vector<float> heights_;
    std::string text_, pending_, error_;
    bool collecting_ = false, inTuples_ = false, stopped_ = false;
};

// The tile's box and grid from its header; an error text when the header lacks them.
std::string TileGeometry(const DemHeader& h, DemRaster& raster, long& lowX, long& lowY) {
    if (!h.lower || !h.upper) return "no envelope (gml:lowerCorner, gml:upperCorner): not a DEM file";
    if (!h.low || !h.high) return "no grid (gml:low, gml:high): not a DEM file";
    const double south = h.lower->first, west = h.lower->second, north = h.upper->first, east = h.upper->second;
    // The high cell is part of the grid, hence the + 1: low 0 and high 224 are 225 columns.
    const long columns = h.high->first - h.low->first + 1, rows = h.high->second - h.low->second + 1;
    // The negated comparison also refuses NaN, which sscanf can read as a number.
    if (!(south < north && west < east) || south < -90 || north > 90 || west < -180 || east > 360)
        return "the envelope is not a box of latitude and longitude";
    // The product is formed in double so that it cannot overflow. The limit also keeps both counts
    // within the int casts below.
    if (columns < 1 || rows < 1 || static_cast<double>(columns) * static_cast<double>(rows) > 1e8)
        return "the grid's low and high cells give no sensible grid";
    raster.columns = static_cast<int>(columns);
    raster.rows = static_cast<int>(rows);
    raster.originX = west;
    raster.originY = north;
    // The envelope follows the outer edges of the cells, so its width is divided by the full
    // count: 0.0125 degrees (45″) over 225 columns gives cells of 0.2″.
    raster.pixelWidth = (east - west) / static_cast<double>(columns);
    raster.pixelHeight = -(north - south) / static_cast<double>(rows);
    lowX = h.low->first;
    lowY = h.low->second;
    return {};
}

// The outer edges of the tile, where CentreBox gives the centres. pixelHeight is negative, so
// adding the rows to originY leads to the south edge.
GeoBox TileBox(const DemRaster& r) {
    return {r.originY + r.rows * r.pixelHeight, r.originX, r.originY, r.originX + r.columns * r.pixelWidth};
}

// Adds the DEM files of an archive to files and counts the rest in others, folders excepted. A zip
// inside the zip is listed by recursion; the braces show GDAL where the archive's name ends, as in
// /vsizip/{/vsizip/{a.zip}/b.zip}.
void ListArchive(const std::string& archive, std::vector<std::string>& files, int& others) {
    // The result may be null, for which the loop does nothing. The archive then adds no files, and
    // ListGsiDemFiles reports it when nothing else was found in it.
    char** entries = VSIReadDirRecursive(archive.c_str());
    for (int i = 0; entries != nullptr && entries[i] != nullptr; ++i) {
        const std::string entry = entries[i];
        const std::string member = std::string(archive).append("/").append(entry);
        if (IsGsiDemName(BaseName(entry))) files.push_back(member);
        else if (EndsWith(entry, ".zip")) ListArchive("/vsizip/{" + member + "}", files, others);
        else if (!entry.empty() && entry.back() != '/') ++others;
    }
    CSLDestroy(entries);
}

} // namespace

// Applied to the members of archives, which also hold other files. A name such as
// FG-GML-5238-DEM10B.xml passes in upper or lower case.
bool IsGsiDemName(const std::string& name) {
    const std::string lower = Lower(BaseName(name));
    return lower.starts_with("fg-gml-") && lower.find("-dem") != std::string::npos && EndsWith(lower, ".xml");
}

// Goes by the extension alone; whether an XML file really is a DEM shows when it is parsed.
bool IsGsiDemInput(const std::string& path) { return EndsWith(path, ".xml") || EndsWith(path, ".zip"); }

std::string ReadGsiDemFile(const std::string& path, GsiDemTile& tile) {
    // A tile used before is emptied first. After an error it may be partly filled, so its content
    // counts only when the result is empty.
    tile = GsiDemTile{};
    tile.name = path;
    DemParser parser(false);
    if (const std::string problem = parser.Parse(path); !problem.empty()) return path + ": " + problem;
    const DemHeader& h = parser.Header();
    long lowX = 0, lowY = 0;
    if (const std::string problem = TileGeometry(h, tile.raster, lowX, lowY); !problem.empty())
        return path + ": " + problem;
    if (!h.tuplesSeen) return path + ": no tuple list (gml:tupleList): not a DEM file";
    // A file that names no order is read as +x-y, the row order of DemRaster.
    if (!h.order.empty() && h.order != "+x-y")
        return path + ": the cells are in the order " + h.order + "; only +x-y (west to east, north to south) is read";
    const auto columns = static_cast<std::size_t>(tile.raster.columns);
    const std::size_t cells = columns * static_cast<std::size_t>(tile.raster.rows);
    std::size_t first = 0;
    // The start point is the cell of the first tuple. With 225 columns and a start at x = 10, y =
    // 2 from the low cell, first is 2 * 225 + 10 = 460, and cells 0 to 459 stay NaN.
    if (h.start) {
        const long x = h.start->first - lowX, y = h.start->second - lowY;
        if (x < 0 || y < 0 || x >= tile.raster.columns || y >= tile.raster.rows)
            return path + ": the start point lies outside the grid";
        first = static_cast<std::size_t>(y) * columns + static_cast<std::size_t>(x);
    }
    const std::vector<float>& heights = parser.Heights();
    // A list that is too long would be copied past the end of values, so it is refused. A shorter
    // one is accepted, and the cells after it stay NaN.
    if (heights.size() > cells - first)
        return path + ": the tuple list holds " + std::to_string(heights.size()) + " cells, more than the " +
               std::to_string(cells - first) + " of the grid from its start point";
    tile.raster.values.assign(cells, kNoValue);
    std::copy(heights.begin(), heights.end(), tile.raster.values.begin() + static_cast<std::ptrdiff_t>(first));
    return {};
}

std::string ListGsiDemFiles(const std::vector<std::string>& inputs, std::vector<std::string>& files,
                            std::vector<std::string>& notes) {
    // The list of files starts afresh, while notes are added to those already there.
    files.clear();
    for (const std::string& input : inputs) {
        struct stat info {};
        if (::stat(input.c_str(), &info) != 0) return "cannot read " + input + ": no such file";
        if (!S_ISREG(info.st_mode)) return "cannot read " + input + ": it is not a regular file";
        // A file named directly is taken whatever its name; the name test applies to archive
        // members.
        if (!EndsWith(input, ".zip")) {
            files.push_back(input);
            continue;
        }
        // Remembered so that an archive without DEM files is noticed even when earlier inputs gave
        // some.
        const std::size_t before = files.size();
        int others = 0;
        ListArchive("/vsizip/{" + input + "}", files, others);
        if (files.size() == before)
            return input + " holds no DEM file (FG-GML-<mesh>-DEM...xml)" +
                   (others > 0 ? " among its " + std::to_string(others) + " files" : std::string());
        if (others > 0)
            notes.push_back(input + ": " + std::to_string(others) + " file(s) that are not DEM files left out");
    }
    return {};
}

std::string GsiDemMosaic::Open(const std::vector<std::string>& inputs, const std::optional<GeoBox>& region,
                               const std::function<void(double)>& progress) {
    std::vector<std::string> files;
    if (const std::string problem = ListGsiDemFiles(inputs, files, notes_); !problem.empty()) return problem;

    // The headers first: the cell sizes and boxes decide the mosaics' grids.
    struct Placed {
        std::string file;
        DemRaster geometry;
        std::size_t layer = 0;
    };
    std::vector<Placed> placed;
    std::size_t outside = 0;
    for (const std::string& file : files) {
        // A new parser for each file, since neither the expat parser nor the gathered state is
        // reset.
        DemParser header(true);
        if (const std::string problem = header.Parse(file); !problem.empty())
            return std::string(file).append(": ").append(problem);
        Placed p{file, {}, 0};
        long lowX = 0, lowY = 0;
        if (const std::string problem = TileGeometry(header.Header(), p.geometry, lowX, lowY); !problem.empty())
            return std::string(file).append(": ").append(problem);
        // Empty counts a box of zero width as not empty, so a tile that merely touches the region
        // is kept.
        if (region && Intersection(TileBox(p.geometry), *region).Empty()) {
            ++outside;
            continue;
        }
        placed.push_back(std::move(p));
    }
    if (outside > 0) notes_.push_back(std::to_string(outside) + " DEM file(s) outside the region left out");
    if (placed.empty()) return "no DEM file lies in the region";

    // One layer per cell size (to 0.0001″), finest first.
    auto key = [](const DemRaster& r) {
        // Rounding gives tiles of one cell size the same key despite tiny differences in their
        // computed widths. The unit is 0.0001″, so cells of 0.2″ give 2000.
        return std::make_pair(std::llround(r.pixelWidth * 3600e4), std::llround(-r.pixelHeight * 3600e4));
    };
    std::map<std::pair<long long, long long>, GeoBox> boxes;
    for (const Placed& p : placed) {
        const GeoBox box = TileBox(p.geometry);
        const auto k = key(p.geometry);
        auto [it, fresh] = boxes.emplace(k, box);
        // The box for a cell size grows to cover each further tile, so gaps between tiles lie
        // inside the layer and stay NaN.
        if (!fresh)
            it->second = {std::min(it->second.south, box.south), std::min(it->second.west, box.west),
                          std::max(it->second.north, box.north), std::max(it->second.east, box.east)};
    }
    std::vector<std::pair<long long, long long>> keys;
    keys.reserve(boxes.size());
    for (const auto& [k, box] : boxes) keys.push_back(k);
    // Compared by cell area: 2000 * 2000 for 0.2″ cells comes before 4000 * 4000 for 0.4″ cells.
    // The lookup relies on this order.
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return a.first * a.second < b.first * b.second; });
    layers_.clear();
    for (const auto& k : keys) {
        const GeoBox& box = boxes[k];
        DemRaster layer;
        layer.pixelWidth = static_cast<double>(k.first) / 3600e4;
        layer.pixelHeight = -static_cast<double>(k.second) / 3600e4;
        layer.originX = box.west;
        layer.originY = box.north;
        // The quotient may be a hair off a whole number, so it is rounded. It stays a double until
        // the limit is checked, since a wide area could exceed an int.
        const double columns = std::round((box.east - box.west) / layer.pixelWidth);
        const double rows = std::round((box.north - box.south) / -layer.pixelHeight);
        // The limit holds for each layer by itself and comes to 1.6 GB of floats.
        if (columns * rows > kMosaicCellLimit)
            return "the DEM files cover " + std::to_string(static_cast<long long>(columns)) + " x " +
                   std::to_string(static_cast<long long>(rows)) + " cells, too many to hold at once; convert a part " +
                   "of them with --region";
        layer.columns = static_cast<int>(columns);
        layer.rows = static_cast<int>(rows);
        try {
            layer.values.assign(static_cast<std::size_t>(columns * rows), kNoValue);
        } catch (const std::bad_alloc&) {
            return "the DEM files are too large to hold in memory; convert a part of them with --region";
        }
        layers_.push_back(std::move(layer));
    }
    // layers_ was filled in the order of keys, so the position of a key is also the index of its
    // layer. The key is found because keys was made from these same tiles.
    for (Placed& p : placed)
        p.layer = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key(p.geometry)) - keys.begin());

    // Then every file, laid into its layer where it holds data.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // The tile lives for one round, so the full heights of just one file are held beside the
        // layers.
        GsiDemTile tile;
        if (const std::string problem = ReadGsiDemFile(placed[i].file, tile); !problem.empty()) return problem;
        DemRaster& layer = layers_[placed[i].layer];
        // The tile's corner in cells of the layer: 45″ east of the layer's corner with 0.2″ cells
        // is column 225. For rows both the difference and pixelHeight are negative or zero over
        // negative, so the result counts down from the north.
        const auto column0 = static_cast<long>(std::lround((tile.raster.originX - layer.originX) / layer.pixelWidth));
        const auto row0 = static_cast<long>(std::lround((tile.raster.originY - layer.originY) / layer.pixelHeight));
        for (int r = 0; r < tile.raster.rows; ++r) {
            const long row = row0 + r;
            if (row < 0 || row >= layer.rows) continue;
            for (int c = 0; c < tile.raster.columns; ++c) {
                const long column = column0 + c;
                const float v = tile.raster.At(c, r);
                // NaN is not copied, so where tiles overlap a gap in a later file leaves the
                // earlier height in place; a real height replaces it. The bounds are tested
                // because rounding could put an edge cell just outside.
                if (column < 0 || column >= layer.columns || std::isnan(v)) continue;
                layer.values[static_cast<std::size_t>(row) * static_cast<std::size_t>(layer.columns) +
                             static_cast<std::size_t>(column)] = v;
            }
        }
        if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(placed.size()));
    }

    // There is at least one layer, as placed is not empty. Centre boxes are used because
    // SampleBilinear gives NaN beyond the outermost centres.
    GeoBox extent = layers_.front().CentreBox();
    for (const DemRaster& layer : layers_) {
        const GeoBox b = layer.CentreBox();
        extent = {std::min(extent.south, b.south), std::min(extent.west, b.west), std::max(extent.north, b.north),
                  std::max(extent.east, b.east)};
    }
    if (region) extent = Intersection(extent, *region);
    // The lookup holds a pointer to layers_, so it is valid only while this object exists and
    // stays where it is.
    const std::vector<DemRaster>* layers = &layers_;
    source_.height = [layers](double latitude, double longitude) {
        for (const DemRaster& layer : *layers) {
            const double h = SampleBilinear(layer, longitude, latitude);
            // A finer layer gives NaN outside its tiles and also beside a gap, where a neighbour
            // with weight has no value; the next coarser layer then fills in.
            if (!std::isnan(h)) return h;
        }
        return std::numeric_limits<double>::quiet_NaN();
    };
    source_.extent = extent;
    // A lookup only reads the layers, so threads can share it as long as Open is not run again
    // meanwhile.
    source_.threadSafe = true;
    // Gives the cell size in seconds of arc, such as 0.20" x 0.20"; the front layer is the finest.
    char cell[96];
    std::snprintf(cell, sizeof cell, "%.2f\" x %.2f\"", layers_.front().pixelWidth * 3600,
                  -layers_.front().pixelHeight * 3600);
    notes_.push_back(std::to_string(placed.size()) + " DEM file(s) read; the finest cells " + cell);
    return {};
}

} // namespace kestal::tools
