/*
 * Checks the conversion between UTF-8 and CP932 and the helpers that count, cut, split and
 * recognise text by its CP932 bytes. The inputs are UTF-8 literals, but lengths, limits and widths
 * are in CP932 bytes. The tables therefore mix one-byte and two-byte characters with one that has
 * no CP932 form, and the helpers have to agree with the converter about each of them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/cp932.h"

namespace kestal {
namespace {

struct LengthCase {
    const char* utf8;
    std::size_t bytes;
    const char* what;
};

constexpr LengthCase lengthCases[] = {
    {"", 0, "empty"},
    {"Ryx Engine", 10, "ASCII is one byte a character"},
    {"視点", 4, "kanji are double-byte"},
    {"ｱｲ", 2, "half-width katakana are single-byte"},
    {"±－", 4, "symbols of the report labels are double-byte"},
    {"仰角　　", 8, "full-width blanks are double-byte"},
    {"a😀b", 3, "a character without a CP932 form counts as its \"?\""},
};

TEST(Cp932Length, CountsCp932Bytes) {
    // The length must be what a conversion would produce, without the caller having to convert
    // first.
    for (const LengthCase& c : lengthCases) EXPECT_EQ(Cp932Length(c.utf8), c.bytes) << c.what << ": " << c.utf8;
}

struct CutCase {
    const char* utf8;
    std::size_t maxBytes;
    const char* expected;
    const char* what;
};

// With a limit of 5, two kanji use 4 bytes and a third would end at 6, so the result is 4 bytes
// long and stays below the limit.
constexpr CutCase cutCases[] = {
    {"abcdef", 3, "abc", "ASCII is cut at the limit"},
    {"abc", 10, "abc", "a shorter text is kept"},
    {"視点の位置", 5, "視点", "a double-byte character that does not fit is left out whole"},
    {"視点の位置", 6, "視点の", "an exact fit keeps the character"},
    {"ab視", 3, "ab", "the lead byte alone is never kept"},
    {"ｱｲｳ", 2, "ｱｲ", "half-width katakana cut per byte"},
    {"視", 0, "", "nothing fits"},
};

TEST(CutToCp932Bytes, NeverSplitsACharacter) {
    for (const CutCase& c : cutCases)
        EXPECT_EQ(CutToCp932Bytes(c.utf8, c.maxBytes), c.expected) << c.what << ": " << c.utf8 << " / " << c.maxBytes;
}

struct ConversionCase {
    const char* utf8;
    const char* cp932;
    const char* what;
};

constexpr ConversionCase conversionCases[] = {
    {"AUTO.BMP", "AUTO.BMP", "ASCII is unchanged"},
    {"あ", "\x82\xA0", "hiragana a"},
    {"ｱ", "\xB1", "half-width katakana a"},
    {"xあy", "x\x82\xA0y", "mixed text keeps its order"},
};

TEST(Cp932Conversion, ConvertsBothWays) {
    for (const ConversionCase& c : conversionCases) {
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.what;
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.what;
    }
}

TEST(Cp932Conversion, RoundTripsTheEngineTexts) {
    for (const char* text : {"メモリ－が足りません", "注意：描画サイズを変更します",
                             "眺望範囲（最遠）:", "経緯度の指定値が範囲を超えています"}) {
        const std::string cp932 = Utf8ToCp932(text);
        // Ties the count to the real conversion: a caller that reserves room by Cp932Length gets
        // exactly that many bytes.
        EXPECT_EQ(cp932.size(), Cp932Length(text)) << text;
        EXPECT_EQ(Cp932ToUtf8(cp932), text) << text;
    }
}

TEST(Cp932Conversion, WhatDoesNotConvertBecomesAQuestionMark) {
    // The emoji is four bytes in UTF-8 but becomes a single question mark, which is why the length
    // table counts 3 for this text.
    EXPECT_EQ(Utf8ToCp932("a😀b"), "a?b");
    EXPECT_EQ(Cp932ToUtf8("a\x82"), "a?") << "a lead byte at the end has no trail byte";
}

// The width is the character's size in CP932 bytes, while the text stays UTF-8, where both the
// kanji and the half-width kana take three bytes.
TEST(SplitCp932Chars, GivesEachCharacterWithItsWidth) {
    const auto chars = SplitCp932Chars("a視ｱ");
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].utf8, "a");
    EXPECT_EQ(chars[0].width, 1u);
    EXPECT_EQ(chars[1].utf8, "視");
    EXPECT_EQ(chars[1].width, 2u);
    EXPECT_EQ(chars[2].utf8, "ｱ");
    EXPECT_EQ(chars[2].width, 1u);
}

} // namespace
} // namespace kestal

TEST(IsCp932Text, TellsTextFromBytesThatNameNoCharacter) {
    struct Case {
        std::string bytes;
        bool text;
        const char* what;
    };
    // Two bytes in the permitted ranges are not enough: the pair must also name a character, as 85
    // 40 (hex) does not. A first byte needs a valid second one, so neither the end of the text nor
    // a carriage return may follow it.
    const Case cases[] = {
        {"", true, "nothing"},
        {"Fuji 3776", true, "ASCII"},
        {kestal::Utf8ToCp932("富士山"), true, "double-byte characters"},
        {"\xB1\xB2", true, "half-width katakana"},
        {"\x95\x78\x8E", false, "a first byte at the end"},
        {"\x85\x40", false, "a pair that names no character"},
        {"\x95\x0D", false, "a first byte before a line end"},
    };
    for (const Case& c : cases) EXPECT_EQ(kestal::IsCp932Text(c.bytes), c.text) << c.what;
}
