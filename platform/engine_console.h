#pragma once
// The engine's text console: 80 columns by 25 lines of text, measured in CP932 columns
// (a double-byte character takes two columns and is never split).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestal {

// The stop request of a drawing: 1 idle or stop, 0 drawing; a stop is asked for by setting it to 1
// from any thread.
using StopRequest = std::atomic<std::uint8_t>;

// During a drawing the engine calls its console from one thread, while other threads draw: an
// implementation keeps to its own state then, and of the engine to its stop request, which is all
// that a console that stops drawings is given (see Engine::console).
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

// The engine's console, not owned, as a pointer that passes the engine's constness on: code that
// holds the engine as const (the drawing's workers, the painters of its rows) can neither write to
// the console nor read its keys, which is for the drawing's own thread alone.
class ConsoleLink {
public:
    ConsoleLink() = default;
    ConsoleLink& operator=(EngineConsole* console) {
        console_ = console;
        return *this;
    }
    EngineConsole* operator->() { return console_; }
    const EngineConsole* operator->() const { return console_; }
    EngineConsole& operator*() { return *console_; }
    const EngineConsole& operator*() const { return *console_; }
    EngineConsole* Get() { return console_; }
    const EngineConsole* Get() const { return console_; }
    bool operator==(std::nullptr_t) const { return console_ == nullptr; }
    bool operator==(const EngineConsole* console) const { return console_ == console; }

private:
    EngineConsole* console_ = nullptr;
};

} // namespace kestal
