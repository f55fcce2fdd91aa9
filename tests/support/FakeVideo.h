#pragma once
// A video device for tests: fixed-width glyphs, textures that are sized but
// never decoded (those named undecodable fail as a frame first shows them),
// and a record of every presented frame and screenshot.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/draw/VideoDevice.h"

namespace testsupport {

class FakeVideo : public rt::VideoDevice {
 public:
  static constexpr uint32_t kGlyphTexture = 1;
  int width = 540, height = 960;
  int imageWidth = 8, imageHeight = 8;  // every texture's size
  std::vector<rt::DrawList> frames;     // every presented list
  std::vector<std::pair<std::string, rt::PixelRect>> screenshots;
  std::map<std::string, uint32_t> textures;  // file -> id
  bool lostPicture = false;                  // what needsRedraw() answers
  std::set<std::string> undecodable;         // files whose decoding fails at the first frame that shows them
  std::vector<rt::TextureFailure> failures;  // not handed over yet

  void outputSize(int& w, int& h) const override {
    w = width;
    h = height;
  }
  bool texture(const std::filesystem::path& file, rt::TextureInfo& out, std::string& error) override {
    if (file.extension() != ".png") {
      error = "not a picture";
      return false;
    }
    auto [it, fresh] = textures.emplace(file.string(), static_cast<uint32_t>(textures.size() + 2));
    out = {it->second, imageWidth, imageHeight};
    return true;
  }
  void present(const rt::DrawList& list) override {
    frames.push_back(list);
    for (const auto& batch : list.batches())
      for (const auto& [file, id] : textures)
        if (id == batch.texture && undecodable.erase(file)) failures.push_back({id, "its pixels are broken"});
  }
  std::vector<rt::TextureFailure> takeTextureFailures() override { return std::move(failures); }
  bool needsRedraw() const override { return lostPicture; }
  void pollEvents(std::vector<rt::InputEvent>&) override {}
  bool screenshot(const std::filesystem::path& file, rt::PixelRect region, std::string&) override {
    screenshots.emplace_back(file.string(), region);
    return true;
  }
  // Glyphs half as wide as the size, one line as tall as the size; a space draws nothing.
  rt::FontMetrics fontMetrics(int px) override { return {px, px + 2}; }
  bool glyph(int px, char32_t c, rt::GlyphInfo& out) override {
    out = {kGlyphTexture, 0, 0, 1, 1, c == U' ' ? 0 : px / 2, c == U' ' ? 0 : px, px / 2};
    return true;
  }
};

}  // namespace testsupport
