#pragma once
// Decimal text of doubles, both ways, as std::from_chars / std::to_chars do
// it: no leading space or sign other than '-', no hexadecimal, the whole text
// consumed; written as the shortest text that reads back exactly. A standard
// library without the floating-point forms of those functions (the web
// toolchain's) gets the same results from strtod and printf.
#include <string>

namespace app {

/// Parses the whole text as a decimal number (as std::from_chars in general format); false otherwise.
bool parseDouble(const std::string& text, double& out);
/// The shortest decimal text that parses back to exactly v.
std::string shortestText(double v);

namespace detail {
/// parseDouble() through strtod: what a standard library without floating-point from_chars uses.
bool parseDoubleStrtod(const std::string& text, double& out);
/// shortestText() through printf and strtod: what a standard library without floating-point to_chars uses.
std::string shortestTextPrintf(double v);
}  // namespace detail

}  // namespace app
