#pragma once
// Numbers typed into the form's edits.

#include <QString>
#include <optional>

namespace kestal {

// The text with the full-width digits, point, signs and blank (what the Japanese input method
// types) turned into their ASCII forms; every other character stays.
QString HalfWidthNumber(const QString& text);

// The conversions below read full-width digits as digits.

// A whole number as the toolkit's strict conversion reads it: optional leading blanks, an optional
// sign and decimal digits, nothing after them. Nothing when the text is not such a number.
std::optional<int> StrictInteger(const QString& text);

// A real as the toolkit's strict conversion reads it: blanks around a sign, digits with an optional
// decimal point and fraction, and an optional exponent. Nothing when the text is not such a number.
std::optional<double> StrictReal(const QString& text);

// The number at the start of the text, converted as far as it goes (leading blanks, sign, digits,
// and for reals a decimal point with digits and an exponent); 0 when no number begins the text.
int LeadingInteger(const QString& text);
double LeadingReal(const QString& text);

// Fixed-point text with the given decimals, right-aligned in width characters.
QString FixedText(double value, int width, int decimals);

} // namespace kestal
