// The peak reader: arbitrary bytes split into two peak files read as one list (a peak left open at
// the end of the first continues in the second), then every peak taken out as the peak combo does.

#include <cstdint>
#include <string>

#include "formats/peak_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestal;
    const fuzz::Split split = fuzz::SplitInput(data, size);
    fuzz::WriteBytes("A.YMD", split.first, split.firstSize);
    fuzz::WriteBytes("B.NDB", split.second, split.secondSize);
    const std::string folder = fuzz::WorkFolder() + "/";
    const PeakList list = ReadPeakList(folder + "A.YMD," + folder + "B.NDB");
    for (int record = 1; record <= list.peakCount; ++record) {
        const Peak peak = PeakAt(list, record);
        if (peak.latitude) (void)DecimalDegrees(*peak.latitude);
        if (peak.longitude) (void)DecimalDegrees(*peak.longitude);
        (void)CutCp932Bytes(peak.nameCp932, 6);
    }
    (void)PeakListStatus(list);
    return 0;
}
