// The height fields of the GSI mesh files, one at a time and a record at a time.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "formats/gsi_mesh_file.h"
#include "platform/block_file.h"
#include "tests/fixtures/temp_folder.h"

using namespace kestal;

namespace {

// Fields of every kind: heights, no data, blanks before the digits and bytes that are not digits.
const char* const kFields[] = {"01234", "-9999", "37761", " 1234", "00000", "9999A", "0 0 5", "-0001", "12:45"};

std::string WriteFields(const fixtures::TempFolder& folder, long long size) {
    const std::string path = folder.Path() + "/FIELDS.MEM";
    std::ofstream out(path, std::ios::binary);
    for (long long i = 0; i < size; ++i) out.put(kFields[(i / 5) % std::size(kFields)][i % 5]);
    return path;
}

// A field as the format describes it, from five GetByte calls.
float FieldByBytes(BlockFile& file) {
    int d[5];
    for (int& digit : d) digit = GetByte(file);
    if (d[0] == '-') return kNoData;
    for (int& digit : d) digit -= 48;
    return static_cast<float>(d[0] * 1000.0 + d[1] * 100.0 + d[2] * 10.0 + d[3] + d[4] / 10.0);
}

TEST(HeightFields, AFieldGivesItsMetres) {
    fixtures::TempFolder folder;
    const std::string path = WriteFields(folder, 5 * std::size(kFields));
    BlockFile file;
    MissingFiles missing;
    ASSERT_EQ(OpenBlockFile(file, missing, path), 0);
    EXPECT_FLOAT_EQ(ReadHeightField(file), 123.4f);
    EXPECT_EQ(ReadHeightField(file), kNoData);
    EXPECT_FLOAT_EQ(ReadHeightField(file), 3776.1f);
}

// A field and a record read at once give what the fields' bytes give, bit for bit: from every
// kind of place, across the end of a block (4096 is no multiple of 5) and past the end of the file.
TEST(HeightFields, FieldsAndRecordsGiveWhatTheirBytesGive) {
    struct Case {
        long long size, position;
        int count;
        const char* what;
    };
    const Case cases[] = {
        {3000, 0, 200, "inside the first block"},
        {9000, 4000, 200, "a field across the end of the first block"},
        {9000, 4091, 3, "the last whole field of a block, then one across it"},
        {9000, 8190, 100, "across the end of the second block"},
        {4102, 3800, 80, "past the end of the file, which cuts a field"},
        {5000, 4995, 1, "the file's last field"},
        {12289, 7, 2400, "across two blocks from an odd place"},
    };
    for (const Case& c : cases) {
        fixtures::TempFolder folder;
        const std::string path = WriteFields(folder, c.size);
        BlockFile bytes, one, all;
        MissingFiles missing;
        for (BlockFile* file : {&bytes, &one, &all}) {
            ASSERT_EQ(OpenBlockFile(*file, missing, path), 0) << c.what;
            SeekBlockFile(*file, c.position);
        }
        std::vector<float> expected(static_cast<std::size_t>(c.count)), single(expected.size()),
            record(expected.size(), -1.0f);
        for (float& height : expected) height = FieldByBytes(bytes);
        for (float& height : single) height = ReadHeightField(one);
        ReadHeightFields(all, c.count, record.data());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(single[k]), std::bit_cast<std::uint32_t>(expected[k]))
                << c.what << ", field " << k << " alone";
            ASSERT_EQ(std::bit_cast<std::uint32_t>(record[k]), std::bit_cast<std::uint32_t>(expected[k]))
                << c.what << ", field " << k << " of the record";
        }
        for (const BlockFile* file : {&one, &all}) {
            EXPECT_EQ(file->block, bytes.block) << c.what;
            EXPECT_EQ(file->position, bytes.position) << c.what;
            EXPECT_EQ(file->beyondEnd, bytes.beyondEnd) << c.what;
        }
    }
}

} // namespace
