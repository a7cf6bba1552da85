/*
 * Checks how a console with a cursor is turned into a plain stream of text. The console is built
 * on string streams with a flag that says whether the output is a terminal: on a terminal each
 * state of a line is written as it comes, while on a pipe a line is held back until it ends and
 * only its last state is written.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/command_line_console.h"

namespace kestal {
namespace {

// The writer's counter: line 14, "r/H" and a carriage return, once per row.
void WriteCounter(EngineConsole& console, int rows) {
    for (int r = 1; r <= rows; ++r) {
        console.GoTo(1, 14);
        console.WriteInt(r, 3);
        console.Write("/");
        console.WriteInt(rows, 3);
        console.Write("\r");
    }
}

// Searches on from one character after each match, so overlapping matches would count too; for the
// line feeds counted here it makes no difference.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The number is right-aligned in its width, so 35 in 5 places becomes three blanks and the digits.
// The second line end, with nothing written before it, still gives an empty line.
TEST(CommandLineConsole, WritesOneOutputLinePerConsoleLine) {
    for (const bool terminal : {false, true}) {
        std::ostringstream out;
        std::istringstream in;
        CommandLineConsole console(out, in, terminal);
        console.Clear();
        console.WriteLine("Ryx Engine Version  1.71 (Build 401)");
        console.Write("視点");
        console.WriteInt(35, 5);
        console.EndLine();
        console.EndLine();
        EXPECT_EQ(out.str(), "Ryx Engine Version  1.71 (Build 401)\n視点   35\n\n") << "terminal " << terminal;
    }
}

TEST(CommandLineConsole, OnAPipeARewrittenLineIsWrittenOnceInItsLastState) {
    std::ostringstream out;
    std::istringstream in;
    CommandLineConsole console(out, in, false);
    console.WriteLine("banner");
    WriteCounter(console, 300);
    console.EndLine();
    EXPECT_EQ(out.str(), "banner\n300/300\n");
}

TEST(CommandLineConsole, OnATerminalTheCounterOverwritesItself) {
    std::ostringstream out;
    std::istringstream in;
    CommandLineConsole console(out, in, true);
    console.WriteLine("banner");
    WriteCounter(console, 3);
    console.EndLine();
    const std::string text = out.str();
    // One line feed belongs to the banner and one to the closing line end; the counter itself adds
    // none.
    EXPECT_EQ(Count(text, "\n"), 2u) << "the counter stays on one line: " << text;
    EXPECT_NE(text.find("  1/  3\r"), std::string::npos) << text;
    EXPECT_NE(text.find("  3/  3\r"), std::string::npos) << text;
}

TEST(CommandLineConsole, GoingToAnotherLineEndsTheCurrentOne) {
    for (const bool terminal : {false, true}) {
        std::ostringstream out;
        std::istringstream in;
        CommandLineConsole console(out, in, terminal);
        console.GoTo(1, 12); // a go-to with nothing written leaves no line behind
        console.GoTo(1, 13);
        console.Write("    5 ->   10\r");
        console.GoTo(1, 13);
        console.Write("    6 ->    9\r");
        console.GoTo(1, 14);
        console.Write("  1/  1\r");
        console.EndLine();
        std::string text = out.str();
        if (terminal) {
            EXPECT_EQ(Count(text, "\n"), 2u) << text;
            EXPECT_NE(text.find("    6 ->    9\r"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text, "    6 ->    9\n  1/  1\n");
        }
    }
}

// A carriage return takes the cursor back to the first column but erases nothing, so "XY" replaces
// "ab" and "cdef" stays.
TEST(CommandLineConsole, AShorterRewriteLeavesTheRestOfTheLineAsOnAScreen) {
    std::ostringstream out;
    std::istringstream in;
    CommandLineConsole console(out, in, false);
    console.Write("abcdef\r");
    console.Write("XY");
    console.EndLine();
    EXPECT_EQ(out.str(), "XYcdef\n");
}

// Without a line end the counter would still be held back on a pipe, so closing has to write it
// out.
TEST(CommandLineConsole, CloseFinishesAnOpenLine) {
    std::ostringstream out;
    std::istringstream in;
    CommandLineConsole console(out, in, false);
    console.Write("160/160\r");
    console.Close();
    EXPECT_EQ(out.str(), "160/160\n");
}

// The first line ends in a carriage return and a line feed, and neither may stay in the result,
// since the text may serve as a file name.
TEST(CommandLineConsole, ReadsLinesFromItsInput) {
    std::ostringstream out;
    std::istringstream in("VIEW\r\nsecond\n");
    CommandLineConsole console(out, in, false);
    EXPECT_FALSE(console.KeyPressed()) << "keys are never taken from the input";
    EXPECT_EQ(console.ReadLine(), "VIEW");
    EXPECT_EQ(console.ReadLine(), "second");
    EXPECT_EQ(console.ReadLine(), "") << "the end of the input reads as an empty line";
}

} // namespace
} // namespace kestal
