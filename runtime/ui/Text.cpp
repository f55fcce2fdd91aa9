#include "runtime/ui/Text.h"

#include "runtime/core/Reflection.h"

namespace rt {

void Text::Reflect(TypeBuilder<Text>& t) {
  t.name("Text").describe("A text label drawn in its rectangle.").requires_<UIRect>();
  t.field("text", &Text::text_).describe("The string shown");
  t.field("size", &Text::size_).range(1, 1024).describe("Glyph height in pixels");
  t.field("color", &Text::color_).describe("Colour");
  t.field("alignment", &Text::alignment_).describe("Where the text sits in its rectangle");
  t.field("catchTaps", &Text::catchTaps_).describe("Taps on it stop here instead of reaching what is beneath");
}

}  // namespace rt
