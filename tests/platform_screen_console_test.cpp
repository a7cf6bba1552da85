/*
 * Writes to a text screen of 80 columns by 25 lines held in memory and reads back its lines, its
 * cursor and the lines scrolled off. Columns and lines count from 1, and a Japanese character
 * takes two columns, as it takes two bytes in CP932. Each test clears its own console first, so
 * the expected cursor places follow from the text written since. Keyboard input is queued by the
 * test, so nothing waits for a person.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/screen_console.h"

namespace kestal {
namespace {

TEST(ScreenConsole, WritesLinesFromTheTopLeft) {
    ScreenConsole console;
    console.Clear();
    console.WriteLine("first");
    // Write adds no line end, so the cursor stays behind the six letters, in column 7.
    console.Write("second");
    EXPECT_EQ(console.Line(1), "first");
    EXPECT_EQ(console.Line(2), "second");
    EXPECT_EQ(console.CursorColumn(), 7);
    EXPECT_EQ(console.CursorLine(), 2);
}

TEST(ScreenConsole, ScrollsUpPastTheLastLine) {
    ScreenConsole console;
    console.Clear();
    for (int i = 1; i <= 27; ++i) console.WriteLine("line " + std::to_string(i));
    // 27 line ends from line 1 leave the cursor on line 25 with three lines scrolled off.
    ASSERT_EQ(console.ScrolledOff().size(), 3u);
    // The lines scrolled off are kept oldest first.
    EXPECT_EQ(console.ScrolledOff()[0], "line 1");
    EXPECT_EQ(console.ScrolledOff()[2], "line 3");
    EXPECT_EQ(console.Line(1), "line 4");
    EXPECT_EQ(console.Line(24), "line 27");
    EXPECT_EQ(console.Line(25), "");
    EXPECT_EQ(console.CursorLine(), 25);
}

TEST(ScreenConsole, GoToIsOneBased) {
    ScreenConsole console;
    console.Clear();
    // GoTo takes the column first, then the line. The four columns passed over read as blanks,
    // while blanks after the last character are left out of Line().
    console.GoTo(5, 3);
    console.Write("X");
    EXPECT_EQ(console.Line(3), "    X");
    EXPECT_EQ(console.CursorColumn(), 6);
    EXPECT_EQ(console.CursorLine(), 3);
    console.GoTo(1, 1);
    console.Write("Y");
    EXPECT_EQ(console.Line(1), "Y");
}

TEST(ScreenConsole, CarriageReturnOverwritesTheLine) {
    ScreenConsole console;
    console.Clear();
    console.GoTo(1, 14);
    // The carriage return goes back to column 1 of the same line and erases nothing. Both texts
    // are 7 characters long, so the second covers the first completely.
    console.Write("  1/160\r");
    console.GoTo(1, 14);
    console.Write(" 42/160\r");
    EXPECT_EQ(console.Line(14), " 42/160");
    EXPECT_EQ(console.CursorColumn(), 1);
    EXPECT_EQ(console.CursorLine(), 14);
}

struct WrapCase {
    std::string text;
    std::string line1;
    std::string line2;
    int cursorColumn;
    const char* what;
};

TEST(ScreenConsole, WrapsAtEightyColumnsWithoutSplittingADoubleByteCharacter) {
    const std::string a79(79, 'a');
    const std::string a78(78, 'a');
    const WrapCase cases[] = {
        {std::string(85, 'b'), std::string(80, 'b'), "bbbbb", 6, "single-byte text wraps after column 80"},
        {a79 + "あ", a79, "あ", 3, "a double-byte character never starts in the last column"},
        {a78 + "あ", a78 + "あ", "", 1, "a double-byte character that just fits ends the line"},
        {a79 + "x", a79 + "x", "", 1, "column 80 filled: the cursor goes to the next line"},
    };
    for (const WrapCase& c : cases) {
        ScreenConsole console;
        console.Clear();
        console.Write(c.text);
        EXPECT_EQ(console.Line(1), c.line1) << c.what;
        EXPECT_EQ(console.Line(2), c.line2) << c.what;
        EXPECT_EQ(console.CursorColumn(), c.cursorColumn) << c.what;
        EXPECT_EQ(console.CursorLine(), 2) << c.what;
    }
}

TEST(ScreenConsole, OverwritingHalfADoubleByteCharacterBlanksTheOtherHalf) {
    struct Case {
        int column;
        const char* expected;
        const char* what;
    };
    // The half that is not overwritten becomes a blank. Over the lead half that blank follows the
    // "b" and Line() drops it; over the trail half it stands in front and stays.
    const Case cases[] = {
        {1, "b", "over the lead half"},
        {2, " b", "over the trail half"},
    };
    for (const Case& c : cases) {
        ScreenConsole console;
        console.Clear();
        console.Write("あ");
        console.GoTo(c.column, 1);
        console.Write("b");
        EXPECT_EQ(console.Line(1), c.expected) << c.what;
    }
}

TEST(ScreenConsole, DoubleByteCharactersTakeTwoColumns) {
    ScreenConsole console;
    console.Clear();
    // Five Japanese characters take 10 columns, ".X" 2, the blanks 4 and the colon 1, which makes
    // 17, so the cursor stands in column 18.
    console.Write("視点の位置.X    :");
    EXPECT_EQ(console.CursorColumn(), 18) << "the label is 17 CP932 bytes";
}

TEST(ScreenConsole, ClearBlanksTheScreenAndHomesTheCursor) {
    ScreenConsole console;
    console.Clear();
    console.WriteLine("text");
    console.GoTo(10, 10);
    console.Clear();
    EXPECT_EQ(console.Line(1), "");
    EXPECT_EQ(console.CursorColumn(), 1);
    EXPECT_EQ(console.CursorLine(), 1);
}

TEST(ScreenConsole, TheFirstOutputAfterCloseOpensAFreshWindow) {
    ScreenConsole console;
    console.Clear();
    console.WriteLine("old run");
    console.Close();
    EXPECT_FALSE(console.IsOpen());
    EXPECT_EQ(console.Line(1), "old run") << "a closed window can still be read";
    console.Write("new");
    EXPECT_TRUE(console.IsOpen());
    EXPECT_EQ(console.Line(1), "new");
    EXPECT_EQ(console.Line(2), "");
}

TEST(ScreenConsole, KeysAndLinesComeFromItsQueue) {
    ScreenConsole console;
    console.Clear();
    EXPECT_FALSE(console.KeyPressed());
    console.QueueKey('q');
    EXPECT_TRUE(console.KeyPressed());
    // Reading takes the key out of the queue, so KeyPressed is false again afterwards.
    EXPECT_EQ(console.ReadKey(), 'q');
    EXPECT_FALSE(console.KeyPressed());
    console.QueueLine("VIEW");
    EXPECT_EQ(console.ReadLine(), "VIEW");
    EXPECT_EQ(console.Line(1), "VIEW") << "a typed line is echoed";
    EXPECT_EQ(console.CursorLine(), 2);
}

// One row for WriteReal or WriteInt, chosen by "real". An integer is stored as a double and cast
// back, and its "decimals" is not used.
struct NumberCase {
    bool real;
    double value;
    int width;
    int decimals;
    const char* expected;
    const char* what;
};

// The width is a minimum: 12345 in a width of 3 still prints all five digits. Rounding follows the
// stored binary value: 0.25 is an exact half and becomes 0.3, where rounding halves to even would
// give 0.2, while 0.15 is stored slightly below the half and becomes 0.1.
constexpr NumberCase numberCases[] = {
    {false, 1, 3, 0, "  1", "integer right-aligned"},
    {false, 160, 3, 0, "160", "integer filling its width"},
    {false, 12345, 3, 0, "12345", "integer wider than its field"},
    {false, -20, 5, 0, "  -20", "negative integer"},
    {true, 2.0, 7, 1, "    2.0", "real with one decimal"},
    {true, -1.5, 7, 1, "   -1.5", "negative real"},
    {true, 0.133, 9, 3, "    0.133", "three decimals"},
    {true, 150.0, 3, 1, "150.0", "real wider than its field"},
    {true, 0.25, 5, 1, "  0.3", "an exact half goes away from zero"},
    {true, -0.25, 5, 1, " -0.3", "a negative exact half too"},
    {true, 2.5, 3, 0, "  3", "an exact half with no decimals"},
    {true, 0.125, 6, 2, "  0.13", "an exact half at two decimals"},
    {true, 0.15, 5, 1, "  0.1", "0.15 lies below the half in binary and stays below"},
    {true, 1.35, 5, 1, "  1.4", "1.35 lies above the half in binary"},
};

TEST(EngineConsoleNumbers, AreRightAlignedInTheirWidth) {
    for (const NumberCase& c : numberCases) {
        ScreenConsole console;
        console.Clear();
        if (c.real) console.WriteReal(c.value, c.width, c.decimals);
        else console.WriteInt(static_cast<long long>(c.value), c.width);
        EXPECT_EQ(console.CursorColumn() - 1, static_cast<int>(std::string(c.expected).size())) << c.what;
        // Line() drops trailing blanks, so the bar makes the end of the field visible: padding on
        // the wrong side would show in front of it.
        console.Write("|");
        EXPECT_EQ(console.Line(1), std::string(c.expected) + "|") << c.what;
    }
}

} // namespace
} // namespace kestal
