/*
 * Registers the label's fields for reflection and caps strings set from code: setText shortens
 * over-long input, while the reflected field carries the same kMaxLength as its own limit.
 */
#include "runtime/ui/Text.h"

#include "runtime/base/Log.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Reflection.h"

namespace rt {

void Text::Reflect(TypeBuilder<Text>& t) {
  t.name("Text").describe("A text label drawn in its rectangle.").requires_<UIRect>();
  t.field("text", &Text::text_).maxLength(kMaxLength).describe("The string shown");
  t.field("size", &Text::size_).range(1, 1024).describe("Glyph height in pixels");
  t.field("color", &Text::color_).describe("Colour");
  t.field("alignment", &Text::alignment_).describe("Where the text sits in its rectangle");
  t.field("catchTaps", &Text::catchTaps_).describe("Taps on it stop here instead of reaching what is beneath");
}

void Text::setText(std::string s) {
  if (std::size_t chars = utf8Length(s); chars > kMaxLength) {
    if (!warnedCut_)
      Log::warning("text of object '" + gameObject().name() + "' cut from " + std::to_string(chars) +
                   " characters to the limit of " + std::to_string(kMaxLength));
    warnedCut_ = true;
    // The limit counts characters but resize takes bytes: 5000 characters of two bytes each are
    // cut to 4096 characters, which is 8192 bytes.
    s.resize(utf8PrefixBytes(s, kMaxLength));
  }
  text_ = std::move(s);
}

}  // namespace rt
