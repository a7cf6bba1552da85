/*
 * Reads and writes files byte by byte through a one-block buffer kept in BlockFile. For reading,
 * OpenBlockFile loads the first block, SeekBlockFile or SeekRecord moves, and GetByte fetches
 * following blocks as it reaches them, giving zeros past the end. For writing, CreateBlockFile
 * opens a temporary file, PutByte writes out each full block, and FinishBlockFile writes the rest
 * and puts the file under its final name. Both directions share buffer, block and position, so a
 * BlockFile serves one of them at a time.
 */
#include "platform/block_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/cp932.h"
#include "platform/files.h"

namespace kestal {
namespace {

constexpr std::size_t kMissingNameBytes = 31;

// The length is capped at 2147483647 to fit the 32-bit fields; a file that cannot be measured
// counts as empty.
std::int32_t FileLength(std::FILE* file) {
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0 || info.st_size < 0) return 0;
    constexpr auto kLimit = static_cast<off_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::min(info.st_size, kLimit));
}

// Reads block number block into the buffer: a whole block, or the bytes the final partial block
// has. Whatever the file does not give stays zero.
void ReadBlock(BlockFile& file, std::int32_t block) {
    file.buffer.fill(0);
    if (file.file == nullptr || block < 0) return;
    const long long start = static_cast<long long>(block) * kBlockSize;
    if (start >= file.byteSize) return;
    const auto wanted = static_cast<std::size_t>(std::min<long long>(kBlockSize, file.byteSize - start));
    if (file.keepsSpans) {
        const auto held = static_cast<long long>(file.span.size());
        if (file.span.empty() || start < file.spanStart ||
            start + static_cast<long long>(wanted) > file.spanStart + held) {
            // The block is not wholly inside the held span, so a new span is read starting at this
            // block. Reading forwards then touches the file once per kSpanBlocks blocks, while a
            // step back before spanStart reloads.
            file.span.resize(static_cast<std::size_t>(
                std::min<long long>(static_cast<long long>(kSpanBlocks) * kBlockSize, file.byteSize - start)));
            file.spanStart = start;
            std::size_t got = 0;
            if (std::fseek(file.file, static_cast<long>(start), SEEK_SET) == 0)
                got = std::fread(file.span.data(), 1, file.span.size(), file.file);
            // Shrunk to the bytes really read, so that the size tells how much is valid; after a
            // failed seek the span is empty and the next call tries again.
            file.span.resize(got);
        }
        const auto from = static_cast<std::size_t>(start - file.spanStart);
        // The inner min keeps the unsigned subtraction from wrapping. If a span got only 100 bytes
        // of a longer block, count is 100 and the rest of the buffer stays zero.
        const std::size_t count = std::min(wanted, file.span.size() - std::min(from, file.span.size()));
        if (count > 0) std::memcpy(file.buffer.data(), file.span.data() + from, count);
        return;
    }
    if (std::fseek(file.file, static_cast<long>(start), SEEK_SET) != 0) return;
    const std::size_t got = std::fread(file.buffer.data(), 1, wanted, file.file);
    (void)got; // a short read leaves zeros, which the end test below never hands out as data anyway
}

} // namespace

void ClearMissingFiles(MissingFiles& missing) {
    for (std::string& entry : missing.entries) entry.clear();
    missing.count = 0;
}

// A name already listed as missing returns before anything is touched, so file then still holds
// whatever was open before. Any other failure leaves it closed.
int OpenBlockFile(BlockFile& file, MissingFiles& missing, const std::string& name, FolderIndex* folders) {
    for (int i = 0; i < missing.count; ++i)
        if (missing.entries[static_cast<std::size_t>(i)] == name) return kKnownMissing;

    CloseBlockFile(file);
    file.position = 0;
    file.block = 0;
    file.name = CutToCp932Bytes(name, 255);
    file.keepsSpans = false;
    file.span.clear();

    std::FILE* handle = nullptr;
    int result = OpenReadOnly(name, handle, folders);
    if (result == kAccessDenied) result = OpenReadOnly(name, handle, folders);
    if (result != kOpenOk) {
        // When the list is full the count falls back to 1: the new name takes the first slot, and
        // the entries beyond the count are no longer looked up.
        missing.count = missing.count >= static_cast<int>(missing.entries.size()) ? 1 : missing.count + 1;
        missing.entries[static_cast<std::size_t>(missing.count - 1)] = CutToCp932Bytes(name, kMissingNameBytes);
        return result;
    }
    file.file = handle;
    file.byteSize = FileLength(handle);
    file.blockTotal = file.byteSize / kBlockSize;
    file.beyondEnd = false;
    ReadBlock(file, 0);
    return kOpenOk;
}

// Must follow OpenBlockFile, which switches spans off again. From here on the length is no longer
// measured at each seek, so it stays as it was at the last measurement.
void KeepSpans(BlockFile& file) {
    file.keepsSpans = true;
    file.span.clear();
    file.spanStart = 0;
}

void SeekBlockFile(BlockFile& file, std::int64_t p) {
    // Measured anew so that a file that has grown or shrunk since is read to its present end.
    if (file.file != nullptr && !file.keepsSpans) {
        file.byteSize = FileLength(file.file);
        file.blockTotal = file.byteSize / kBlockSize;
    }
    if (file.file == nullptr || p < 0 || p >= file.byteSize) {
        // Nothing there: the reads that follow give 0 until the next seek inside the file.
        file.beyondEnd = true;
        // The cap keeps a huge p within 32 bits: with blocks of 128 bytes and a 1000-byte file,
        // blockTotal is 7 and the block never exceeds 8.
        file.block = p < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(p / kBlockSize, file.blockTotal + 1));
        file.position = p < 0 ? 0 : static_cast<std::int32_t>(p % kBlockSize);
        file.buffer.fill(0);
        return;
    }
    file.beyondEnd = false;
    file.block = static_cast<std::int32_t>(p / kBlockSize);
    file.position = static_cast<std::int32_t>(p % kBlockSize);
    ReadBlock(file, file.block);
}

// Moves only if the whole record fits: in a 100-byte file, position 90 with length 10 passes and
// length 11 does not. A refusal by this first test leaves the position unchanged.
bool SeekRecord(BlockFile& file, std::int64_t position, std::int64_t length) {
    if (file.file == nullptr || position < 0 || position + length > file.byteSize) return false;
    SeekBlockFile(file, position);
    return !file.beyondEnd;
}

// The next block is loaded by the call that needs it, not by the one that takes the last byte. A 0
// may be data or the end; only beyondEnd tells them apart, and it stays set until a seek inside
// the file, a new open or a reset.
std::uint8_t GetByte(BlockFile& file) {
    if (file.position >= kBlockSize) {
        file.position = 0;
        if (file.beyondEnd) {
            file.buffer.fill(0);
        } else {
            ++file.block;
            ReadBlock(file, file.block);
        }
    }
    const long long at = static_cast<long long>(file.block) * kBlockSize + file.position;
    const std::uint8_t value = file.buffer[static_cast<std::size_t>(file.position)];
    ++file.position;
    if (file.beyondEnd || file.file == nullptr || at >= file.byteSize) {
        file.beyondEnd = true;
        return 0;
    }
    return value;
}

// After FinishBlockFile has run to its end the temporary name is empty, so a finished file is not
// touched here.
BlockFile::~BlockFile() {
    CloseBlockFile(*this);
    if (!temporaryName.empty()) DiscardTemporary(temporaryName); // a write that never finished
}

// Bytes still in the buffer are not written and the temporary file is not put in place; that takes
// FinishBlockFile. Closing twice does nothing.
void CloseBlockFile(BlockFile& file) {
    if (file.file != nullptr) std::fclose(file.file);
    file.file = nullptr;
}

void ResetBlockFile(BlockFile& file) {
    CloseBlockFile(file);
    file.position = 0;
    file.block = 0;
    file.beyondEnd = false;
}

int CreateBlockFile(BlockFile& file, const std::string& name) {
    CloseBlockFile(file);
    file.name = CutToCp932Bytes(name, 255);
    file.position = 0;
    file.block = 0;
    file.writeFailed = false;
    file.systemError = 0;
    // Removes what an unfinished earlier write left, before its name is overwritten below.
    DiscardTemporary(file.temporaryName);
    // The bytes go to a temporary file beside the picture, which replaces it only when complete.
    const int result = CreateTemporaryBeside(file.name, file.file, file.temporaryName, file.systemError);
    if (result != kOpenOk) file.writeFailed = true;
    return result;
}

// Without an open file the bytes pass through the buffer and are dropped, so WritePicture can run
// through all rows after a failed create and look at the result once at the end.
void PutByte(BlockFile& file, std::uint8_t value) {
    file.buffer[static_cast<std::size_t>(file.position)] = value;
    ++file.position;
    if (file.position < kBlockSize) return;
    if (file.file != nullptr && std::fwrite(file.buffer.data(), 1, kBlockSize, file.file) != kBlockSize) {
        file.writeFailed = true;
        file.systemError = errno;
    }
    ++file.block;
    file.position = 0;
}

void FinishBlockFile(BlockFile& file) {
    if (file.file == nullptr) return;
    // Only the bytes put reach the file, so it is exactly as long as what was written.
    const auto pending = static_cast<std::size_t>(file.position);
    // PutByte has already written the full blocks, so only the remainder is left. For a PNG, which
    // is written straight to the handle, the position is 0 and nothing is added.
    if (pending > 0 && std::fwrite(file.buffer.data(), 1, pending, file.file) != pending) {
        file.writeFailed = true;
        file.systemError = errno;
    }
    if (std::fflush(file.file) != 0 && !file.writeFailed) {
        file.writeFailed = true;
        file.systemError = errno;
    }
    // fclose stands first in the condition so that it runs even after an earlier failure; the
    // second test keeps the first error's code.
    if (std::fclose(file.file) != 0 && !file.writeFailed) {
        file.writeFailed = true;
        file.systemError = errno;
    }
    file.file = nullptr;
    // A complete file replaces the earlier one of its name; an incomplete one is removed.
    if (file.writeFailed) {
        DiscardTemporary(file.temporaryName);
    } else if (const int error = CommitTemporary(file.temporaryName, file.name); error != 0) {
        file.writeFailed = true;
        file.systemError = error;
    }
    // Cleared so that neither the destructor nor the next CreateBlockFile discards under this name
    // again.
    file.temporaryName.clear();
}

} // namespace kestal
