/*
 * Reads numbers out of typed text in two ways: strictly, where stray characters make the whole
 * text fail, and leniently, where the number at the front is taken and 0 stands for none. Each
 * conversion turns full-width characters into ASCII, skips leading spaces, measures the number
 * with NumberLength and hands only that stretch to Qt, so the scanner decides which spellings
 * count. FixedText goes the other way, from a value to padded text.
 */
#include "frontend/number_text.h"

#include <QLocale>
#include <limits>

namespace kestal {

namespace {

// Length of the number that begins at position start: sign, digits and, for reals, fraction and
// exponent.
qsizetype NumberLength(const QString& text, qsizetype start, bool real) {
    qsizetype i = start;
    auto digitAt = [&text](qsizetype k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const qsizetype digitsStart = i;
    while (digitAt(i)) ++i;
    bool anyDigit = i > digitsStart;
    if (real && i < text.size() && text[i] == '.') {
        qsizetype j = i + 1;
        while (digitAt(j)) ++j;
        // A point needs a digit on at least one side: "5." and ".5" are taken, while for "." alone
        // i stays before the point.
        if (anyDigit || j > i + 1) {
            anyDigit = anyDigit || j > i + 1;
            i = j;
        }
    }
    // A lone sign has already moved i by one, so the length has to be forced to 0 here.
    if (!anyDigit) return 0;
    if (real && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const qsizetype exponentStart = j;
        while (digitAt(j)) ++j;
        // The exponent counts only when digits follow it: "3e+2" measures 4, but "3e+" measures 1
        // and leaves the rest as trailing text.
        if (j > exponentStart) i = j;
    }
    return i - start;
}

qsizetype SkipBlanks(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return i;
}

} // namespace

QString HalfWidthNumber(const QString& text) {
    QString half = text;
    for (QChar& c : half) {
        const char16_t u = c.unicode();
        // The full-width digits are contiguous, so the distance from the first one carries over to
        // '0'.
        if (u >= u'\uFF10' && u <= u'\uFF19') c = QChar(u - u'\uFF10' + u'0');
        else if (u == u'\uFF0E') c = '.';
        else if (u == u'\uFF0D' || u == u'\u2212') c = '-';
        else if (u == u'\uFF0B') c = '+';
        else if (u == u'\u3000') c = ' ';
        else if (u == u'\uFF45') c = 'e';
        else if (u == u'\uFF25') c = 'E';
    }
    return half;
}

std::optional<int> StrictInteger(const QString& typed) {
    const QString text = HalfWidthNumber(typed);
    const qsizetype start = SkipBlanks(text);
    const qsizetype length = NumberLength(text, start, false);
    // Even a trailing blank fails here: "12 " gives nothing, whereas StrictReal accepts it.
    if (length == 0 || start + length != text.size()) return std::nullopt;
    bool ok = false;
    const long long value = text.mid(start, length).toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> StrictReal(const QString& typed) {
    const QString text = HalfWidthNumber(typed);
    const qsizetype start = SkipBlanks(text);
    const qsizetype length = NumberLength(text, start, true);
    if (length == 0) return std::nullopt;
    for (qsizetype i = start + length; i < text.size(); ++i)
        if (text[i] != ' ') return std::nullopt;
    bool ok = false;
    // The C locale keeps '.' as the decimal point whatever the desktop's language; an overflow
    // such as "1e999" clears ok.
    const double value = QLocale::c().toDouble(text.mid(start, length), &ok);
    if (!ok) return std::nullopt;
    return value;
}

int LeadingInteger(const QString& typed) {
    const QString text = HalfWidthNumber(typed);
    const qsizetype start = SkipBlanks(text);
    const qsizetype length = NumberLength(text, start, false);
    if (length == 0) return 0;
    bool ok = false;
    const long long value = text.mid(start, length).toLongLong(&ok);
    if (!ok) return 0;
    // Values beyond int stop at its limits: "3000000000" becomes 2147483647.
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

double LeadingReal(const QString& typed) {
    const QString text = HalfWidthNumber(typed);
    const qsizetype start = SkipBlanks(text);
    const qsizetype length = NumberLength(text, start, true);
    if (length == 0) return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(text.mid(start, length), &ok);
    return ok ? value : 0;
}

QString FixedText(double value, int width, int decimals) { return QString::asprintf("%*.*f", width, decimals, value); }

} // namespace kestal
