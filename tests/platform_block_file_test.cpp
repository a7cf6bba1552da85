/*
 * Checks the buffered block reader and the list of files known to be missing, against real files
 * in a temporary folder. The reader tests write a file of known bytes, open it, seek and read byte
 * by byte, comparing with the same formula that wrote it; past the end a read gives 0 and raises a
 * flag. The open call ties the two halves together: it consults the list before it looks on disk
 * and enters a name there when the file is not found.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/block_file.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

// Byte i of a test file: differs between neighbouring bytes and between blocks.
std::uint8_t PatternByte(long long i) { return static_cast<std::uint8_t>(i * 7 + i / 4096 + 1); }

// The stream closes when the function returns, so the contents are complete before the caller
// opens the file.
std::string WritePatternFile(const fixtures::TempFolder& folder, const std::string& name, long long size) {
    const std::string path = folder.Path() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    for (long long i = 0; i < size; ++i) out.put(static_cast<char>(PatternByte(i)));
    return path;
}

// Works in the folder for one test: short relative names keep below the 31-byte cut.
using fixtures::InFolder;

// blockTotal counts whole blocks of 4096 only: 4095 bytes give 0 and 4097 give 1, with the
// remaining part block left out.
struct SizeCase {
    long long size;
    int blockTotal;
};

// The end flag must stay clear after the last byte and rise only with the read after it. Sizes of
// exactly one or two blocks matter here, as that next read falls at the very start of a block with
// nothing in it.
TEST(BlockFile, ReadsEveryByteInOrderAcrossBlockBoundaries) {
    const SizeCase cases[] = {{1, 0}, {4095, 0}, {4096, 1}, {4097, 1}, {5000, 1}, {8192, 2}, {12289, 3}};
    for (const SizeCase& c : cases) {
        fixtures::TempFolder folder;
        const std::string path = WritePatternFile(folder, "DATA.SEM", c.size);
        BlockFile file;
        MissingFiles missing;
        ASSERT_EQ(OpenBlockFile(file, missing, path), 0) << c.size;
        EXPECT_EQ(file.byteSize, c.size);
        EXPECT_EQ(file.blockTotal, c.blockTotal) << c.size;
        SeekBlockFile(file, 0);
        long long wrong = -1;
        // Stops at the first difference, so the message names that byte instead of every one after
        // it.
        for (long long i = 0; i < c.size && wrong < 0; ++i)
            if (GetByte(file) != PatternByte(i)) wrong = i;
        EXPECT_EQ(wrong, -1) << "first wrong byte of a file of " << c.size;
        EXPECT_FALSE(file.beyondEnd) << c.size;
        EXPECT_EQ(GetByte(file), 0) << "one byte more lies beyond the file of " << c.size;
        EXPECT_TRUE(file.beyondEnd) << c.size;
        CloseBlockFile(file);
    }
}

// A row may expect reads past the end: the byte value is then 0, and since 0 also occurs in the
// pattern, only the flag tells missing data from real data.
struct SeekCase {
    long long size;
    long long position;
    int reads;
    bool beyond; // the reads go past the end
    const char* what;
};

// The long run covers bytes 100 to 5099 and so passes 4096 in the middle of reading, with no seek
// to help it.
TEST(BlockFile, SeeksToAnyByte) {
    const SeekCase cases[] = {
        {5000, 4095, 2, false, "the last byte of block 0 and the first of block 1"},
        {5000, 4999, 1, false, "the last byte of the final partial block"},
        {5000, 4999, 2, true, "then one more"},
        {8192, 8191, 1, false, "the last byte of a file of whole blocks"},
        {8192, 8191, 2, true, "then one more goes beyond the file"},
        {8192, 100, 5000, false, "a run across a boundary from inside block 0"},
        {5000, 0, 1, false, "the first byte"},
    };
    for (const SeekCase& c : cases) {
        fixtures::TempFolder folder;
        const std::string path = WritePatternFile(folder, "DATA.BIL", c.size);
        BlockFile file;
        MissingFiles missing;
        ASSERT_EQ(OpenBlockFile(file, missing, path), 0);
        SeekBlockFile(file, c.position);
        for (int k = 0; k < c.reads; ++k) {
            const long long at = c.position + k;
            const std::uint8_t expected = at < c.size ? PatternByte(at) : 0;
            ASSERT_EQ(GetByte(file), expected) << c.what << ": byte " << at;
        }
        EXPECT_EQ(file.beyondEnd, c.beyond) << c.what;
    }
}

// A file that keeps spans gives what a plain one gives, over seeks forward and back, across block
// and span boundaries and past the end, in files shorter and longer than one span.
TEST(BlockFile, AFileKeepingSpansReadsWhatAPlainOneReads) {
    // The sizes run from less than one block, through one exact block and one byte more than 16
    // blocks, to a file that is much longer.
    for (const long long size : {100LL, 4096LL, 70000LL, 16LL * 4096 + 1, 200000LL}) {
        fixtures::TempFolder folder;
        const std::string path = WritePatternFile(folder, "DATA.MEM", size);
        BlockFile plain, spans;
        MissingFiles missing;
        ASSERT_EQ(OpenBlockFile(plain, missing, path), 0);
        ASSERT_EQ(OpenBlockFile(spans, missing, path), 0);
        // Switched on after the open, and only for one of the two files, which makes the plain
        // file the reference.
        KeepSpans(spans);
        unsigned seed = 12345;
        int differences = 0;
        for (int seek = 0; seek < 300; ++seek) {
            // A fixed start value and unsigned arithmetic, which wraps without error, give the
            // same seeks in every run, so a failure can be repeated.
            seed = seed * 1103515245 + 12345;
            // Gives positions from -100 to size + 99, so some seeks land before the start and some
            // past the end. For a file of 100 bytes the range is -100 to 199.
            const long long position = static_cast<long long>(seed >> 8) % (size + 200) - 100;
            SeekBlockFile(plain, position);
            SeekBlockFile(spans, position);
            // 5000 reads are more than one block of 4096, so a run that stays inside the file
            // crosses at least one block boundary.
            for (int k = 0; k < 5000; ++k) {
                // Both files are read before the results are compared, so they stay in step even
                // after a difference.
                const bool same = GetByte(plain) == GetByte(spans) && plain.beyondEnd == spans.beyondEnd;
                if (!same) ++differences;
            }
        }
        EXPECT_EQ(differences, 0) << "file of " << size << " bytes";
        // The kept buffer has to stay within one span however much of the file was visited.
        EXPECT_LE(spans.span.size(), static_cast<std::size_t>(kSpanBlocks * kBlockSize));
    }
}

TEST(BlockFile, ASeekBeyondTheEndGivesNoDataUntilTheNextSeekInside) {
    fixtures::TempFolder folder;
    const std::string path = WritePatternFile(folder, "SHORT.MEM", 5000);
    BlockFile file;
    MissingFiles missing;
    ASSERT_EQ(OpenBlockFile(file, missing, path), 0);
    // Covers the position just after the last byte, one several blocks further, one too large for
    // a signed 32-bit number, and a negative one.
    for (const long long beyond : {5000LL, 20000LL, 4096LL * 1000000, -1LL}) {
        SeekBlockFile(file, beyond);
        // The flag rises with the seek itself, before any read. A later seek to a valid position
        // must clear it and bring back real data.
        EXPECT_TRUE(file.beyondEnd) << beyond;
        for (int k = 0; k < 5000; ++k) ASSERT_EQ(GetByte(file), 0) << beyond << " + " << k;
        SeekBlockFile(file, 10);
        EXPECT_FALSE(file.beyondEnd) << beyond;
        EXPECT_EQ(GetByte(file), PatternByte(10)) << beyond;
    }
}

// Reads without a seek: opening alone has to load block 0 and leave the position at byte 0.
TEST(BlockFile, OpenPutsTheFirstBlockInTheBuffer) {
    fixtures::TempFolder folder;
    const std::string path = WritePatternFile(folder, "FIRST.SEM", 10);
    BlockFile file;
    MissingFiles missing;
    ASSERT_EQ(OpenBlockFile(file, missing, path), 0);
    EXPECT_EQ(file.name, path);
    EXPECT_EQ(GetByte(file), PatternByte(0));
    EXPECT_EQ(GetByte(file), PatternByte(1));
}

// An empty file is not a missing one: the open succeeds with result 0, and the lack of data shows
// only at the first read.
TEST(BlockFile, AnEmptyFileOpensAndReadsAsNoData) {
    fixtures::TempFolder folder;
    const std::string path = WritePatternFile(folder, "EMPTY.SEM", 0);
    BlockFile file;
    MissingFiles missing;
    ASSERT_EQ(OpenBlockFile(file, missing, path), 0);
    EXPECT_EQ(file.byteSize, 0);
    EXPECT_EQ(GetByte(file), 0);
    EXPECT_TRUE(file.beyondEnd);
}

// The name given to the open differs from the one on disk in the case of its extension and uses a
// backslash before it, so both have to be resolved to find the file.
TEST(BlockFile, DataFileNamesMatchWithoutRegardToCase) {
    fixtures::TempFolder folder;
    WritePatternFile(folder, "5339.SEM", 100);
    BlockFile file;
    MissingFiles missing;
    EXPECT_EQ(OpenBlockFile(file, missing, folder.Path() + "\\5339.sem"), 0);
    EXPECT_EQ(GetByte(file), PatternByte(0));
}

// The first open of a name goes to disk and answers 2 for a missing file or 3 for a missing
// folder. Both are entered in the list, and from then on the answer is kKnownMissing without
// another look.
TEST(MissingFiles, ASecondOpenOfAMissingFileAnswersAtOnce) {
    fixtures::TempFolder folder;
    BlockFile file;
    MissingFiles missing;
    const std::string name = folder.Path() + "/5339.SEM";
    InFolder inside(folder);
    ASSERT_TRUE(inside.Entered());
    EXPECT_EQ(OpenBlockFile(file, missing, "5339.SEM"), 2);
    EXPECT_EQ(OpenBlockFile(file, missing, "none/5339.SEM"), 3);
    EXPECT_EQ(missing.count, 2);
    WritePatternFile(folder, "5339.SEM", 10);
    EXPECT_EQ(OpenBlockFile(file, missing, "5339.SEM"), kKnownMissing)
        << "a file missing once stays missing, even when it appears";
    EXPECT_EQ(OpenBlockFile(file, missing, "none/5339.SEM"), kKnownMissing);
    EXPECT_EQ(file.file, nullptr);
    // The list compares names and not files: the full path was never entered, so it is looked for
    // on disk and found.
    EXPECT_EQ(OpenBlockFile(file, missing, name), 0) << "another name of the same file is looked for";
    ClearMissingFiles(missing);
    EXPECT_EQ(missing.count, 0);
    EXPECT_EQ(OpenBlockFile(file, missing, "5339.SEM"), 0) << "an emptied list looks again";
}

// None of these files is ever created, so the result shows where the answer came from: 2 means the
// disk was asked, kKnownMissing means the name was found in the list.
TEST(MissingFiles, IsARingOfOneHundredNames) {
    fixtures::TempFolder folder;
    InFolder inside(folder);
    ASSERT_TRUE(inside.Entered());
    BlockFile file;
    MissingFiles missing;
    for (int i = 1; i <= 100; ++i) ASSERT_EQ(OpenBlockFile(file, missing, "M" + std::to_string(i) + ".SEM"), 2);
    EXPECT_EQ(missing.count, 100);
    EXPECT_EQ(OpenBlockFile(file, missing, "M1.SEM"), kKnownMissing);
    EXPECT_EQ(OpenBlockFile(file, missing, "M101.SEM"), 2);
    // The count doubles as the fill position and restarts after 100. Entries 2 to 100 still hold
    // their names but are no longer searched until the count reaches them again.
    EXPECT_EQ(missing.count, 1) << "the 101st name replaces entry 1";
    EXPECT_EQ(missing.entries[0], "M101.SEM");
    EXPECT_EQ(OpenBlockFile(file, missing, "M1.SEM"), 2) << "the oldest name is looked for on disk again";
    EXPECT_EQ(OpenBlockFile(file, missing, "M2.SEM"), 2) << "M1 went into entry 2, in place of M2";
    EXPECT_EQ(OpenBlockFile(file, missing, "M101.SEM"), kKnownMissing);
    EXPECT_EQ(OpenBlockFile(file, missing, "M2.SEM"), kKnownMissing);
    // The entries searched are now M101, M1 and M2, in that order. M5 still stands in entry 5,
    // beyond the count.
    EXPECT_EQ(missing.count, 3);
    EXPECT_EQ(OpenBlockFile(file, missing, "M5.SEM"), 2)
        << "after the wrap only the entries up to the count are looked at";
}

// A 40-byte name is stored as its first 31 bytes, which never equal the full name asked for, so
// every open goes to disk again and answers 3. A name of exactly 31 bytes is the longest that the
// list can recognise.
TEST(MissingFiles, NamesAreCutTo31Bytes) {
    fixtures::TempFolder folder;
    InFolder inside(folder);
    ASSERT_TRUE(inside.Entered());
    BlockFile file;
    MissingFiles missing;
    const std::string longName = "folder_with_a_long_name/DATA_40_1234.SEM";
    ASSERT_EQ(longName.size(), 40u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(OpenBlockFile(file, missing, longName), 3) << "open " << k + 1;
    EXPECT_EQ(missing.entries[0], longName.substr(0, 31));
    const std::string exact = std::string(27, 'x') + ".SEM";
    ASSERT_EQ(exact.size(), 31u);
    EXPECT_EQ(OpenBlockFile(file, missing, exact), 2);
    EXPECT_EQ(OpenBlockFile(file, missing, exact), kKnownMissing) << "31 bytes are kept whole";
}

} // namespace
} // namespace kestal
