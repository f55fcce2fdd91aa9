#pragma once
// Shelf packing of glyph bitmaps into atlas pages, for any backend: each page
// is filled in rows (shelves) from left to right, a row as tall as its tallest
// glyph; a glyph that no page has room for opens a new page. The packer only
// hands out places: the backend makes and owns one texture per page, in the
// order the pages are opened.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/draw/VideoDevice.h"

namespace rt {

/// Places for glyph bitmaps on the pages of a glyph atlas.
class GlyphPacker {
 public:
  /// Side of an atlas page in pixels (a larger glyph gets a page of its own size).
  static constexpr int kPageSize = 512;
  /// Empty pixels right of and below each glyph, so neighbours do not bleed into each other when scaled.
  static constexpr int kPadding = 1;

  /// Where a bitmap goes: the page (in the order opened) and its top-left pixel there.
  struct Place {
    std::size_t page = 0;
    int x = 0, y = 0;
  };
  /// Makes the texture of a new page of width x height pixels, all clear; false when it cannot.
  using OpenPage = std::function<bool(int width, int height)>;

  /// Finds room for a width x height bitmap (both positive), asking openPage for a new page when no open page
  /// has it; none when that page cannot be made.
  std::optional<Place> place(int width, int height, const OpenPage& openPage);
  /// Pages opened so far.
  std::size_t pageCount() const { return pages_.size(); }
  /// Fills a glyph's quad size and texture coordinates for a width x height bitmap at a place (not its texture).
  void describe(const Place& at, int width, int height, GlyphInfo& out) const;

 private:
  struct Page {
    int width = 0, height = 0;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
  };
  std::vector<Page> pages_;
};

}  // namespace rt
