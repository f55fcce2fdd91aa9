#pragma once
// Text layout: a UTF-8 string set in lines ('\n' breaks a line, no wrapping)
// and placed in a rectangle by its alignment, as one glyph quad per visible
// character. Invalid UTF-8 shows as U+FFFD.
#include <string>
#include <string_view>

#include "runtime/draw/DrawList.h"
#include "runtime/draw/VideoDevice.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UIRect.h"

namespace rt {

/// Decodes UTF-8 into code points; each malformed sequence becomes one U+FFFD.
std::u32string decodeUtf8(std::string_view text);

/// Adds the glyph quads of text at a pixel size inside rect (output pixels) to the list.
void layoutText(DrawList& list, GlyphSource& glyphs, std::string_view text, int pixelSize, ScreenRect rect,
                TextAlignment alignment, Rgba8 color);

}  // namespace rt
