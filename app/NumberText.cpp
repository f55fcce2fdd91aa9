/*
 * Converts doubles to text and back, through from_chars and to_chars where the library has them
 * for doubles, else through strtod and snprintf. The detail versions are compiled either way.
 */
#include "app/NumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace app {

namespace detail {

bool parseDoubleStrtod(const std::string& text, double& out) {
  if (text.empty()) return false;
  // from_chars takes no leading space, no '+' and no hexadecimal; strtod would.
  const char first = text[0];
  // The letters i and n let through "inf" and "nan".
  if (!(first == '-' || first == '.' || (first >= '0' && first <= '9') || first == 'i' || first == 'I' ||
        first == 'n' || first == 'N'))
    return false;
  if (text.find_first_of("xX") != std::string::npos) return false;
  if (first == '-' && (text.size() < 2 || text[1] == '+' || text[1] == '-' || text[1] == ' ')) return false;
  char* end = nullptr;
  errno = 0;
  // "1e999" is refused here, while a typed "inf" passes because it sets no range error. A tiny
  // nonzero result is kept.
  const double v = std::strtod(text.c_str(), &end);
  // Out of range: from_chars refuses it (and leaves out as it was); strtod gives infinity or zero.
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return false;
  if (end != text.c_str() + text.size()) return false;
  out = v;
  return true;
}

std::string shortestTextPrintf(double v) {
  // Stops at the first precision that reads back exactly: 0.1 needs one digit, and 17 are enough
  // for every finite double. NaN never equals itself, so it runs through all 17.
  char buf[64];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

}  // namespace detail

#if defined(__cpp_lib_to_chars)

bool parseDouble(const std::string& text, double& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // "12abc" converts but stops early, so it is refused; use out only after true.
  return ec == std::errc() && end == text.data() + text.size();
}

std::string shortestText(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

#else

bool parseDouble(const std::string& text, double& out) { return detail::parseDoubleStrtod(text, out); }
std::string shortestText(double v) { return detail::shortestTextPrintf(v); }

#endif

}  // namespace app
