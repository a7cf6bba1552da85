// kestal-peak-list: turns GSI's list of Japan's major mountains (CSV) into Kestal's peak list.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "tools/peak_list.h"

namespace {

constexpr const char* kUsage =
    "usage: kestal-peak-list INPUT.csv OUTPUT\n"
    "Turns the list of Japan's major mountains (GSI's 日本の主な山岳一覧 as CSV in UTF-8: the header\n"
    "名前,かな,緯度,経度,標高, then name, reading, latitude and longitude in decimal degrees on\n"
    "JGD2011 and height in metres) into a peak list of the みねかご format in CP932: positions as\n"
    "DD.MMSS on JGD2011 (WGS84), heights above sea level, the reading as the remark and the\n"
    "source's attribution in the comment lines. The project's own list is data/peaks/YAMADB.NDB.\n";

// Gives the exit status for main to return: 1 for a failed run, where a wrong command line gives
// 2.
int Fail(const std::string& message) {
    std::fprintf(stderr, "kestal-peak-list: ERROR: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string input = argv[1], output = argv[2];
    // Binary mode keeps the bytes as they are, line ends included; ConvertMountainList strips the
    // carriage returns itself.
    std::ifstream in(input, std::ios::binary);
    if (!in) return Fail("cannot read " + input);
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail("cannot read " + input);

    const kestal::tools::PeakListConversion list = kestal::tools::ConvertMountainList(csv);
    // Nothing has been written yet, so a list that fails to convert leaves the output as it was.
    if (!list.error.empty()) return Fail(input + ": " + list.error);
    for (const std::string& note : list.notes) std::fprintf(stderr, "note: %s\n", note.c_str());

    // Written under a temporary name beside the list and renamed when complete, so that a failed
    // write keeps the list there was.
    namespace fs = std::filesystem;
    std::error_code error;
    // Renaming onto a device such as /dev/null would replace the node instead of writing to it. An
    // output that does not exist yet passes.
    if (fs::exists(output, error) && !fs::is_regular_file(output, error))
        return Fail("cannot write " + output + ": it is not a regular file");
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << list.cp932;
        // Closing flushes the last buffered bytes, which can fail on a full disk, so the stream is
        // tested only afterwards. A temporary file that could not be opened is caught by the same
        // test.
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            return Fail("cannot write " + output + " (the disk may be full)");
        }
    }
    fs::rename(temporary, output, error);
    if (error) {
        // The rename's error has been tested by now, so the variable can be overwritten.
        fs::remove(temporary, error);
        return Fail("cannot write " + output);
    }
    std::printf("%d peaks written into %s\n", list.peaks, output.c_str());
    return 0;
}
