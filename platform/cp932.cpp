/*
 * Converts text between UTF-8 and CP932 one character at a time, and measures UTF-8 text by the
 * bytes it would take in CP932. Each public function makes its own Converter, steps through the
 * input by the length helpers and passes the pieces to One, so no state outlives a call. An
 * unconvertible piece is measured as one byte and written as "?", which keeps Cp932Length equal to
 * the size of what Utf8ToCp932 returns.
 */
#include "platform/cp932.h"

#include <iconv.h>

namespace kestal {
namespace {

// One iconv conversion direction, owned for the length of one call.
// The descriptor is opened at the first character that needs it, so ASCII text costs no iconv.
class Converter {
public:
    Converter(const char* to, const char* from) : to_(to), from_(from) {}
    ~Converter() {
        if (opened_ && handle_ != kNone) iconv_close(handle_);
    }
    // A copy would close the same iconv descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The converted form of one whole character, or "" when it does not convert.
    std::string One(std::string_view character) {
        if (!opened_) {
            handle_ = iconv_open(to_, from_);
            opened_ = true;
        }
        // A failed iconv_open is not tried again, since opened_ is already set; every character
        // passed in then counts as unconvertible.
        if (handle_ == kNone || character.empty()) return {};
        // Puts the descriptor back in its initial state, so that a failed character cannot affect
        // the next one.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char out[16];
        char* in = const_cast<char*>(character.data());
        std::size_t inLeft = character.size();
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        if (iconv(handle_, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return {};
        return std::string(out, sizeof out - outLeft);
    }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    const char* to_;
    const char* from_;
    bool opened_ = false;
    iconv_t handle_ = kNone;
};

// Bytes of the UTF-8 character that starts at text[i] (1 for a byte that starts none).
std::size_t Utf8CharLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (i + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    return length;
}

// Bytes of the CP932 character that starts at text[i].
std::size_t Cp932CharLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The gap between the two ranges, A1 to DF, holds the single-byte half-width katakana.
    const bool doubleByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    return doubleByte && i + 1 < text.size() ? 2 : 1;
}

// CP932 bytes of one UTF-8 character: ASCII is one, what does not convert is one ("?").
std::size_t Cp932Width(Converter& toCp932, std::string_view character) {
    // One byte is either ASCII or a stray byte that becomes "?"; both take one column, so iconv is
    // not needed.
    if (character.size() == 1) return 1;
    const std::string converted = toCp932.One(character);
    return converted.empty() ? 1 : converted.size();
}

} // namespace

std::size_t Cp932Length(std::string_view utf8) {
    Converter toCp932("CP932", "UTF-8");
    std::size_t total = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = Utf8CharLength(utf8, i);
        total += Cp932Width(toCp932, utf8.substr(i, length));
        i += length;
    }
    return total;
}

// The pieces are views into the caller's text, which must outlive the returned vector.
std::vector<Cp932Char> SplitCp932Chars(std::string_view utf8) {
    Converter toCp932("CP932", "UTF-8");
    std::vector<Cp932Char> chars;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = Utf8CharLength(utf8, i);
        chars.push_back({utf8.substr(i, length), Cp932Width(toCp932, utf8.substr(i, length))});
        i += length;
    }
    return chars;
}

std::string CutToCp932Bytes(std::string_view utf8, std::size_t maxBytes) {
    Converter toCp932("CP932", "UTF-8");
    std::size_t total = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t length = Utf8CharLength(utf8, i);
        const std::size_t width = Cp932Width(toCp932, utf8.substr(i, length));
        // Stops at the first character that does not fit, even if a later one would. With maxBytes
        // 2, "a", a kanji and "b" give 1, then 1 + 2 = 3 > 2, so only "a" is returned.
        if (total + width > maxBytes) break;
        total += width;
        i += length;
    }
    return std::string(utf8.substr(0, i));
}

std::string Utf8ToCp932(std::string_view utf8) {
    Converter toCp932("CP932", "UTF-8");
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = Utf8CharLength(utf8, i);
        // ASCII bypasses iconv, so a backslash or tilde keeps its byte value whatever the
        // conversion table says.
        if (length == 1 && static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i];
        } else {
            const std::string converted = toCp932.One(utf8.substr(i, length));
            out += converted.empty() ? std::string("?") : converted;
        }
        i += length;
    }
    return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
    Converter toUtf8("UTF-8", "CP932");
    std::string out;
    for (std::size_t i = 0; i < cp932.size();) {
        const std::size_t length = Cp932CharLength(cp932, i);
        if (length == 1 && static_cast<unsigned char>(cp932[i]) < 0x80) {
            out += cp932[i];
        } else {
            // A pair that names no character becomes a single "?" for both bytes, while a lead
            // byte at the very end becomes a "?" of its own.
            const std::string converted = toUtf8.One(cp932.substr(i, length));
            out += converted.empty() ? std::string("?") : converted;
        }
        i += length;
    }
    return out;
}

bool IsCp932Text(std::string_view cp932) {
    Converter toUtf8("UTF-8", "CP932");
    for (std::size_t i = 0; i < cp932.size();) {
        const auto lead = static_cast<unsigned char>(cp932[i]);
        const bool doubleByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        // The lead-byte test is repeated here because Cp932CharLength returns 1 for a cut-off pair
        // as well as for an ordinary single byte, and only the first must be refused.
        if (doubleByte && i + 1 >= cp932.size()) return false;
        const std::size_t length = doubleByte ? 2 : 1;
        if (lead >= 0x80 && toUtf8.One(cp932.substr(i, length)).empty()) return false;
        i += length;
    }
    return true;
}

} // namespace kestal
