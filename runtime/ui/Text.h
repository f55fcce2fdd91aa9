#pragma once
// Text labels: a string drawn in the object's rectangle at a pixel size,
// colour and alignment.
#include <array>
#include <cstddef>
#include <string>

#include "runtime/core/ReflectFwd.h"
#include "runtime/ui/UIControl.h"

namespace rt {

/// Where text sits in its rectangle.
enum class TextAlignment { TopLeft, TopCenter, TopRight, MiddleLeft, MiddleCenter, MiddleRight, BottomLeft, BottomCenter, BottomRight };

template <>
struct EnumNames<TextAlignment> {
  static constexpr std::array names{"TopLeft",    "TopCenter",    "TopRight",   "MiddleLeft",  "MiddleCenter",
                                    "MiddleRight", "BottomLeft", "BottomCenter", "BottomRight"};
};

/// A text label.
class Text : public UIControl {
 public:
  static void Reflect(TypeBuilder<Text>& t);
  /// The string shown.
  const std::string& text() const { return text_; }
  /// The most characters (UTF-8 code points) a text holds: far beyond any label, and what keeps a frame's layout of
  /// it cheap. Scene data over it is refused at load.
  static constexpr std::size_t kMaxLength = 4096;
  /// Sets the string shown; one longer than kMaxLength is cut there, with one warning per text.
  void setText(std::string s);
  /// Glyph height in pixels.
  int size() const { return size_; }
  /// Sets the glyph height in pixels (at least 1).
  void setSize(int px) { size_ = px < 1 ? 1 : px; }
  /// The colour.
  Color color() const { return color_; }
  /// Sets the colour.
  void setColor(Color c) { color_ = c; }
  /// The alignment in the rectangle.
  TextAlignment alignment() const { return alignment_; }
  /// Sets the alignment.
  void setAlignment(TextAlignment a) { alignment_ = a; }
  /// True when taps on it stop here.
  bool catchesTaps() const override { return catchTaps_; }

 private:
  std::string text_;
  int size_ = 24;
  Color color_{0, 0, 0, 1};
  TextAlignment alignment_ = TextAlignment::MiddleCenter;
  bool catchTaps_ = false;
  bool warnedCut_ = false;
};

}  // namespace rt
