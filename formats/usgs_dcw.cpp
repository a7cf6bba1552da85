/*
 * Maps file names to rows of a fixed table of elevation grids, reads single grid rows as heights
 * in metres, and writes a complete file in the same layout. Reader and writer must agree on that
 * layout: high byte first, 0.3048 metres to the foot, northern row first. They count rows from
 * opposite ends, however: the reader's row 0 is the southern one, the writer's loop starts in the
 * north.
 */
#include "formats/usgs_dcw.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/height_columns.h"

namespace kestal {

// The character before a four-character extension picks the row: "AF_LK_D2.BIL" has '2' there and
// gives 1, "HAITI.BIL" has 'I' and gives 4. Disabled lookups, names of five characters or fewer
// and unmatched characters give 5.
int DcwFileOf(const std::string& name, bool enabled) {
    int result = 5;
    if (!enabled || name.size() <= 5) return result;
    switch (name[name.size() - 5]) {
    case '1': result = 0; break;
    case '2': result = 1; break;
    case '3': result = 2; break;
    case '4': result = 3; break;
    case 'I':
    case 'i': result = 4; break;
    case 'M':
    case 'm': result = 5; break;
    case 'S':
    case 's': result = 6; break;
    default: break;
    }
    // "ALPS.BIL" and "MADAGAS.BIL" both have 'S' in that place, so the letter before it must be
    // looked at last: a P overrides the 6 with 0.
    if (name[name.size() - 6] == 'P' || name[name.size() - 6] == 'p') result = 0;
    return result;
}

const DcwFileRow& DcwFileRowOf(int index) {
    return kDcwFiles[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(kDcwFiles.size()) - 1))];
}

int DcwRowBytes(int index) { return 2 * DcwFileRowOf(index).columns; }

void ReadDcwRow(BlockFile& file, int gridRows, int rowBytes, int r, int columns, bool signedHeights, HeightRow& row) {
    // With 1200 rows of 2400 bytes, r = 0 starts at 1199 * 2400 = 2877600, the last row in the
    // file.
    const std::int64_t start = static_cast<std::int64_t>(gridRows - 1 - r) * rowBytes;
    int readable = 0;
    // Only whole two-byte heights count, so an odd byte at a truncated end is dropped. A start
    // outside the file leaves readable at 0, and the whole row becomes no data.
    if (file.file != nullptr && start >= 0 && start < file.byteSize)
        readable = static_cast<int>(std::min<std::int64_t>(columns, (file.byteSize - start) / 2));
    if (readable > 0 && !SeekRecord(file, start, 2LL * readable)) readable = 0;
    for (int j = 0; j < readable; ++j) {
        const int high = GetByte(file);
        const int low = GetByte(file);
        // The 16-bit casts restore the sign: bytes FF FE become -2, not 65534.
        const auto feet = static_cast<std::int16_t>(static_cast<std::uint16_t>((high << 8) | low));
        SetColumn(row, j, (feet <= 0 && !signedHeights) ? kNoData : static_cast<float>(feet * 0.3048));
    }
    for (int j = readable; j < columns; ++j) SetColumn(row, j, kNoData);
}

std::string WriteDcwFile(const std::string& path, int tableRow, const HeightFunction& height, const DcwWindow& window) {
    const DcwFileRow& file = DcwFileRowOf(tableRow);
    const int columns = file.columns, rows = file.rows;
    const long long rowBytes = 2LL * columns;
    // The file is made at its full length first (a sparse run of zeros, no data), then the rows of
    // the window are written; all of it into a temporary file beside the file, which takes its name
    // only when complete, so that an interrupted or failed write leaves an earlier file as it was.
    // What is not a regular file (a link, a FIFO, a folder) is not replaced.
    if (IsNonRegularEntry(path)) return {};
    std::FILE* out = nullptr;
    std::string temporary;
    int error = 0;
    if (CreateTemporaryBeside(path, out, temporary, error) != kOpenOk) return {};
    bool written = ::ftruncate(::fileno(out), static_cast<off_t>(rowBytes * rows)) == 0;
    std::string record(static_cast<std::size_t>(rowBytes), '\0');
    for (int fileRow = 0; fileRow < rows && written; ++fileRow) {
        const double latitude = file.south + (rows - 1 - fileRow) / kDcwNodesPerDegree;
        if (latitude < window.south || latitude > window.north) continue;
        std::fill(record.begin(), record.end(), '\0');
        bool any = false;
        for (int j = 0; j < columns; ++j) {
            const double longitude = file.west + j / kDcwNodesPerDegree;
            if (longitude < window.west || longitude > window.east) continue;
            const double h = height(latitude, longitude);
            if (std::isnan(h)) continue;
            // Rounding comes before the test for no data, so 0.1 m (0.33 feet) is left as 0 while
            // 0.2 m (0.66 feet) is stored as 1.
            const long feet = std::clamp(std::lround(h / 0.3048), -32768L, 32767L);
            if (feet <= 0) continue;
            record[static_cast<std::size_t>(2 * j)] = static_cast<char>((feet >> 8) & 0xFF);
            record[static_cast<std::size_t>(2 * j + 1)] = static_cast<char>(feet & 0xFF);
            any = true;
        }
        // A row without heights needs no write, since extending the file already filled it with
        // zeros.
        if (!any) continue;
        written = std::fseek(out, static_cast<long>(rowBytes * fileRow), SEEK_SET) == 0 &&
                  std::fwrite(record.data(), 1, record.size(), out) == record.size();
    }
    // The call stands left of && so that it runs even after a failure: buffered data may fail only
    // now, and the stream must be closed before the temporary file is discarded or renamed.
    written = std::fflush(out) == 0 && written;
    written = std::fclose(out) == 0 && written;
    if (!written) {
        DiscardTemporary(temporary);
        return {};
    }
    if (CommitTemporary(temporary, path) != 0) return {};
    return path;
}

} // namespace kestal
