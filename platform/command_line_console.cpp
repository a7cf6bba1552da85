/*
 * Keeps just the current line of a virtual screen in lineText_, with column_ as the place of the
 * next character. Write, GoTo and EndLine work on that line; Finish sends what is still unsent,
 * empties it and steps to the next.
 */
#include "platform/command_line_console.h"

#include <istream>
#include <ostream>

#include "platform/cp932.h"

namespace kestal {

CommandLineConsole::CommandLineConsole(std::ostream& out, std::istream& in, bool terminal)
    : out_(out), in_(in), terminal_(terminal) {}

// Ends the current line: a terminal has shown its characters already, a pipe gets the line's
// last state now.
void CommandLineConsole::Finish() {
    if (!terminal_)
        for (const std::string& c : lineText_) out_ << c;
    out_ << '\n';
    out_.flush();
    lineText_.clear();
    column_ = 0;
    ++lineNumber_;
}

// Columns count from 1. The terminal cursor is placed by a carriage return and by printing the
// kept characters again: column 5 reprints the first four. Text further right stays in lineText_.
void CommandLineConsole::ReturnTo(int column) {
    column_ = column < 1 ? 0 : static_cast<std::size_t>(column - 1);
    if (terminal_) {
        out_ << '\r';
        for (std::size_t i = 0; i < column_; ++i) out_ << (i < lineText_.size() ? lineText_[i] : " ");
        out_.flush();
    }
}

void CommandLineConsole::Clear() {
    if (!lineText_.empty()) Finish();
    lineNumber_ = 1;
    column_ = 0;
}

void CommandLineConsole::Write(std::string_view text) {
    for (const Cp932Char& c : SplitCp932Chars(text)) {
        const auto first = static_cast<unsigned char>(c.utf8[0]);
        if (first == '\n') {
            Finish();
        } else if (first == '\r') {
            ReturnTo(1);
        } else if (first >= 0x20 && first != 0x7F) {
            while (lineText_.size() < column_) {
                lineText_.emplace_back(" ");
                if (terminal_) out_ << ' ';
            }
            if (column_ < lineText_.size()) lineText_[column_] = std::string(c.utf8);
            else lineText_.emplace_back(c.utf8);
            ++column_;
            if (terminal_) out_ << c.utf8;
        }
    }
}

void CommandLineConsole::EndLine() { Finish(); }

void CommandLineConsole::GoTo(int x, int y) {
    if (y == lineNumber_) {
        ReturnTo(x);
        return;
    }
    // An empty line is not ended, so moving about without writing leaves no blank lines in the
    // output.
    if (!lineText_.empty()) Finish();
    lineNumber_ = y;
    column_ = x < 1 ? 0 : static_cast<std::size_t>(x - 1);
}

int CommandLineConsole::ReadKey() {
    out_.flush();
    const int key = in_.get();
    // End of input is reported as 0 instead of the stream's eof value.
    return key == std::char_traits<char>::eof() ? 0 : key;
}

std::string CommandLineConsole::ReadLine() {
    out_.flush();
    std::string line;
    if (!std::getline(in_, line)) return {};
    // Input with CR LF line ends would otherwise leave the CR in the answer.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void CommandLineConsole::Close() {
    if (!lineText_.empty()) Finish();
    out_.flush();
    lineNumber_ = 1;
    column_ = 0;
}

} // namespace kestal
