#pragma once
// The engine's text console: 80 columns by 25 lines of text, measured in CP932 columns
// (a double-byte character takes two columns and is never split).

#include <string>
#include <string_view>

namespace kestal {

// During a drawing the engine calls its console from one thread, while other threads draw: an
// implementation keeps to its own state then (see Engine::console for what it may ask of the engine).
class EngineConsole {
public:
    virtual ~EngineConsole() = default;

    // Fill the screen with blanks and put the cursor at the top-left.
    virtual void Clear() = 0;
    // Write UTF-8 text at the cursor and advance it; past the last line the screen scrolls up.
    virtual void Write(std::string_view text) = 0;
    // The cursor goes to the start of the next line.
    virtual void EndLine() = 0;
    // Column x, line y, both 1-based.
    virtual void GoTo(int x, int y) = 0;
    // Whether a key is waiting; first delivers what the host has waiting (window events).
    virtual bool KeyPressed() = 0;
    // Waits for a key and returns it.
    virtual int ReadKey() = 0;
    // Reads one line of text (UTF-8, without the line end).
    virtual std::string ReadLine() = 0;
    // Closes the window; the next output opens it again.
    virtual void Close() = 0;

    // An integer right-aligned in width characters (wider when it needs more).
    void WriteInt(long long value, int width = 0);
    // A real in fixed-point notation with the given decimals, right-aligned in width characters.
    void WriteReal(double value, int width, int decimals);
    void WriteLine(std::string_view text) {
        Write(text);
        EndLine();
    }
};

} // namespace kestal
