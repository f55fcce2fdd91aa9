/*
 * Places each bitmap on the first open page with room on its current shelf or a new one below it,
 * then turns such a place into texture coordinates.
 */
#include "runtime/draw/GlyphPacker.h"

#include <algorithm>

#include "runtime/base/Error.h"

namespace rt {

std::optional<GlyphPacker::Place> GlyphPacker::place(int width, int height, const OpenPage& openPage) {
  RT_ASSERT(width > 0 && height > 0, "a glyph bitmap to pack has a positive size");
  const int w = width + kPadding, h = height + kPadding;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    Page& p = pages_[i];
    if (p.shelfX + w > p.width) {  // next shelf
      p.shelfY += p.shelfHeight;
      p.shelfX = 0;
      p.shelfHeight = 0;
    }
    // Only a page's last shelf takes glyphs, so a taller one can still deepen it: nothing lies
    // below yet.
    if (p.shelfX + w <= p.width && p.shelfY + h <= p.height) {
      Place at{i, p.shelfX, p.shelfY};
      p.shelfX += w;
      p.shelfHeight = std::max(p.shelfHeight, h);
      return at;
    }
  }
  Page fresh;
  fresh.width = std::max(kPageSize, w);
  fresh.height = std::max(kPageSize, h);
  // The page is recorded only once openPage succeeds, so a failure leaves no page number without a
  // texture.
  if (!openPage(fresh.width, fresh.height)) return std::nullopt;
  fresh.shelfX = w;
  fresh.shelfHeight = h;
  pages_.push_back(fresh);
  return Place{pages_.size() - 1, 0, 0};
}

void GlyphPacker::describe(const Place& at, int width, int height, GlyphInfo& out) const {
  RT_ASSERT(at.page < pages_.size(), "a place on a page the packer has not opened");
  const Page& p = pages_[at.page];
  const auto pw = static_cast<float>(p.width), ph = static_cast<float>(p.height);
  out.width = width;
  out.height = height;
  out.u0 = static_cast<float>(at.x) / pw;
  out.v0 = static_cast<float>(at.y) / ph;
  // The padding stays outside the quad: a width of 10 at x 11 on a 512 page spans 11/512 to
  // 21/512.
  out.u1 = static_cast<float>(at.x + width) / pw;
  out.v1 = static_cast<float>(at.y + height) / ph;
}

}  // namespace rt
