#pragma once
// CP932 (Shift-JIS) at the edges: text is UTF-8 inside the program, measured and converted here.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestal {

// CP932 bytes of UTF-8 text (a double-byte character counts two).
std::size_t Cp932Length(std::string_view utf8);
// The longest prefix of the UTF-8 text whose CP932 form has at most maxBytes bytes; never splits
// a character.
std::string CutToCp932Bytes(std::string_view utf8, std::size_t maxBytes);
// Conversions; characters that do not convert become "?".
std::string Utf8ToCp932(std::string_view utf8);
std::string Cp932ToUtf8(std::string_view cp932);
// Whether the bytes are CP932 text in which every character converts: no lone lead byte, no byte
// pair that names no character.
bool IsCp932Text(std::string_view cp932);

// One character of UTF-8 text with its width in CP932 bytes (1 or 2; a character that does not
// convert counts one, as the "?" it becomes).
struct Cp932Char {
    std::string_view utf8;
    std::size_t width;
};
std::vector<Cp932Char> SplitCp932Chars(std::string_view utf8);

} // namespace kestal
