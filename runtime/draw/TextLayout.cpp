/*
 * Decodes UTF-8 into code points and turns them into glyph quads in a draw list. The layout runs
 * twice over the decoded text: the first pass splits it into lines and sums their advances, the
 * second places each line by its measured width. Glyphs and font measures both come from the
 * caller's source at the same pixel size.
 */
#include "runtime/draw/TextLayout.h"

#include <cmath>
#include <vector>

namespace rt {

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // Testing the length here keeps the continuation loop inside the string.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {  // a stray byte, or cut short at the end
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask drops the lead byte's length bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c >> 6) != 2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      out.push_back(0xFFFD);
      // Stepping a single byte lets a valid character after a broken lead survive: C3 41 gives
      // U+FFFD, then 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

void layoutText(DrawList& list, GlyphSource& glyphs, std::string_view text, int pixelSize, ScreenRect rect,
                TextAlignment alignment, Rgba8 color) {
  if (text.empty() || pixelSize < 1 || color.a == 0) return;
  std::u32string cps = decodeUtf8(text);
  FontMetrics m = glyphs.fontMetrics(pixelSize);
  struct Line {
    size_t begin, end;
    int width;
  };
  std::vector<Line> lines;
  size_t start = 0;
  int width = 0;
  GlyphInfo g;
  // Running one past the end closes the last line, so lines is never empty and a trailing '\n'
  // adds an empty line.
  for (size_t i = 0; i <= cps.size(); ++i) {
    if (i == cps.size() || cps[i] == U'\n') {
      lines.push_back({start, i, width});
      start = i + 1;
      width = 0;
    } else if (glyphs.glyph(pixelSize, cps[i], g)) {
      width += g.advance;
    }
  }
  int blockHeight = static_cast<int>(lines.size() - 1) * m.lineSkip + m.height;
  // The alignment's value is read as row * 3 + column, so 5 means middle row, right column.
  int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  float top = row == 0 ? rect.y : row == 1 ? rect.y + (rect.height - static_cast<float>(blockHeight)) * 0.5f
                                           : rect.y + rect.height - static_cast<float>(blockHeight);
  top = std::floor(top);  // whole pixels keep the glyphs crisp
  for (const Line& line : lines) {
    float x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - static_cast<float>(line.width)) * 0.5f
                                                 : rect.x + rect.width - static_cast<float>(line.width);
    x = std::floor(x);
    for (size_t i = line.begin; i < line.end; ++i) {
      // Skips the same glyphs as the measuring pass, which keeps the line's width true.
      if (!glyphs.glyph(pixelSize, cps[i], g)) continue;
      if (g.width > 0 && g.height > 0)
        list.addRect(g.texture, x, top, static_cast<float>(g.width), static_cast<float>(g.height), color, g.u0, g.v0,
                     g.u1, g.v1);
      x += static_cast<float>(g.advance);
    }
    top += static_cast<float>(m.lineSkip);
  }
}

}  // namespace rt
