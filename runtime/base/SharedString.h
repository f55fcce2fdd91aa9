#pragma once
// Immutable text that its copies share: copying costs one reference count
// instead of a copy of the characters, so the clones of one template (a
// grid's blocks) keep one name between them and each holds a pointer. Empty
// text holds no memory. Assigning replaces the text of this holder only.
#include <string>
#include <string_view>
#include <utility>

#include "runtime/base/SharedConst.h"

namespace rt {

/// Text shared by its copies, one pointer wide.
class SharedString {
 public:
  /// The empty text.
  SharedString() = default;
  /// Holds the text (nothing is allocated for empty text).
  SharedString(std::string text) : text_(text.empty() ? SharedConst<std::string>() : SharedConst<std::string>(std::move(text))) {}
  /// Holds the text (nothing is allocated for empty text).
  SharedString(const char* text) : SharedString(std::string(text)) {}

  /// The text; the reference stays valid while this holder keeps it.
  const std::string& str() const { return text_ ? *text_ : noText(); }
  /// The text.
  operator const std::string&() const { return str(); }
  /// True for the empty text.
  bool empty() const { return !text_; }
  /// True when both hold the same characters.
  friend bool operator==(const SharedString& a, const SharedString& b) { return a.str() == b.str(); }
  /// True when it holds these characters.
  friend bool operator==(const SharedString& a, std::string_view b) { return a.str() == b; }

 private:
  static const std::string& noText() {
    static const std::string none;
    return none;
  }
  SharedConst<std::string> text_;
};

}  // namespace rt
