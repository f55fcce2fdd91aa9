/*
 * Converts key codes to lower-case names and back. Both directions test letters and digits first,
 * then search one shared table, then compute the function keys by arithmetic, so a key added to
 * the table is known to both at once.
 */
#include "runtime/base/KeyCode.h"

#include <cctype>

namespace rt {

namespace {
struct NamedKey {
  const char* name;
  int code;
};
constexpr NamedKey kNamedKeys[] = {
    {"backspace", KeyCode::Backspace}, {"tab", KeyCode::Tab},     {"return", KeyCode::Return},
    {"escape", KeyCode::Escape},       {"space", KeyCode::Space}, {"delete", KeyCode::Delete},
    {"up", KeyCode::Up},               {"down", KeyCode::Down},   {"right", KeyCode::Right},
    {"left", KeyCode::Left},           {"shift", KeyCode::Shift},
};
}  // namespace

std::string keyName(KeyCode key) {
  if ((key.code >= 'a' && key.code <= 'z') || (key.code >= '0' && key.code <= '9'))
    return std::string(1, static_cast<char>(key.code));
  for (const auto& k : kNamedKeys)
    if (k.code == key.code) return k.name;
  if (key.code >= KeyCode::F1 && key.code < KeyCode::F1 + 12) return "f" + std::to_string(key.code - KeyCode::F1 + 1);
  // A code without a name comes out as its decimal number, so the result is never empty.
  return std::to_string(key.code);
}

bool keyFromName(std::string_view name, KeyCode& out) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A lone "f" is taken here as the letter; the function-key branch needs at least two characters.
  if (lower.size() == 1 && ((lower[0] >= 'a' && lower[0] <= 'z') || (lower[0] >= '0' && lower[0] <= '9'))) {
    out = {lower[0]};
    return true;
  }
  for (const auto& k : kNamedKeys)
    if (lower == k.name) {
      out = {k.code};
      return true;
    }
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
    int n = 0;
    for (size_t i = 1; i < lower.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return false;
      n = n * 10 + (lower[i] - '0');
    }
    if (n >= 1 && n <= 12) {
      // F1 is 282, so "f12" gives n = 12 and code 293, while "f0" and "f13" fall through to false.
      out = {KeyCode::F1 + n - 1};
      return true;
    }
  }
  return false;
}

}  // namespace rt
