#pragma once
// Key codes: letters use the lower-case character code (t = 116), digits
// theirs, and the other keys the codes below.
#include <string>
#include <string_view>

namespace rt {

/// A keyboard key by code.
struct KeyCode {
  int code = 0;
  friend bool operator==(KeyCode, KeyCode) = default;
  static constexpr int Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Delete = 127;
  static constexpr int Up = 273, Down = 274, Right = 275, Left = 276;
  static constexpr int Shift = 304;  // either shift key
  static constexpr int F1 = 282;  // F1 to F12 are consecutive
  /// The code of a letter key, from either case.
  static constexpr KeyCode letter(char c) { return {c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c}; }
};

/// The key's name as scene files write it ("t", "space", "f1", ...).
std::string keyName(KeyCode key);
/// Parses a key name (either case); false when the name is none.
bool keyFromName(std::string_view name, KeyCode& out);

}  // namespace rt
