#pragma once
// Numbers as text with either decimal separator: a document written where the decimal mark is a
// comma must read back where it is a point, and the other way round.
#include <cstdint>
#include <string>

namespace lamiere::module {

/// Occurrences of `part` in `text` (0 for an empty part).
std::int32_t CountOccurrences(const std::string& text, const std::string& part);

/// True when the text has the form of a number: digits, E/e, separators and at most one sign of
/// each kind after an optional leading sign.
bool IsNumericText(const std::string& text);

/// The text as a number, whatever its decimal separator. Unless `NoCheck`, a text that is not
/// numeric gives 0; a numeric-looking text that still does not convert raises std::invalid_argument.
double TextToDouble(const std::string& text, bool NoCheck = false);

/// The decimal separator of the current locale (LC_NUMERIC).
char LocaleDecimalSeparator();

/// A number written with the locale's decimal separator, shortest form that reads back exactly.
std::string DoubleToText(double value);

/// Classic wildcard match: * any run, ? one character, [set], [!set]; case-sensitive.
bool LikePattern(const std::string& text, const std::string& pattern);

}  // namespace lamiere::module
