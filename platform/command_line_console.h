#pragma once
// The engine console of the command-line engine: UTF-8 text on an output stream, one console line
// per output line. A line that is rewritten in place (the progress counters go back to the start
// of their line with "\r" or a go-to) overwrites itself on a terminal; on a pipe or file only its
// last state is written, when the line ends, so a log does not fill with counters.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine_console.h"

namespace kestal {

class CommandLineConsole : public EngineConsole {
public:
    // terminal: out is shown on a terminal (rewrites go out at once) rather than piped.
    CommandLineConsole(std::ostream& out, std::istream& in, bool terminal);

    void Clear() override;
    void Write(std::string_view text) override;
    void EndLine() override;
    // Going to another line ends the current one; going to the current line rewrites it from x.
    void GoTo(int x, int y) override;
    // Keys are not read from the input stream, which may carry the output name.
    bool KeyPressed() override { return false; }
    int ReadKey() override;
    std::string ReadLine() override;
    void Close() override;

private:
    void Finish();
    void ReturnTo(int column);

    std::ostream& out_;
    std::istream& in_;
    bool terminal_;
    std::vector<std::string> lineText_; // the current line, one UTF-8 character per element
    std::size_t column_ = 0;            // where the next character goes in lineText_
    int lineNumber_ = 1;                // 1-based line of the virtual screen
};

} // namespace kestal
