// Fuzz target: one sprite picture, loaded as the app loads its sprites. The
// asset cache resolves it; the scene drawer draws one frame with it on a
// sprite and on a UI image, on SDL's offscreen software renderer, which
// checks its PNG header, decodes it through SDL_image and uploads it; and the
// web build's check of a lossless WebP header reads it, as the page does before
// the browser decodes a picture. A picture that cannot be decoded is refused
// with one error line naming the sprite, and the frame is still drawn.
//
// PNG chunks carry checksums that almost every mutation breaks, which would
// keep the decoders' inner code out of reach: an input whose chunk checksums
// are wrong is also tried with them put right.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "runtime/assets/Assets.h"
#include "runtime/draw/Camera.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/base/PngHeader.h"
#include "runtime/base/WebpHeader.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/SceneDrawer.h"
#include "runtime/draw/SpriteRenderer.h"
#include "runtime/platform/SdlVideoDevice.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/UIRect.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSpritePath = "sprites/fuzz.png";

const fs::path& assetsRoot() {
  static const fs::path root = [] {
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "image-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    fs::create_directories(fs::path(tmpl) / "sprites");
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(assetsRoot(), ignored);
    });
    return fs::path(tmpl);
  }();
  return root;
}

uint32_t crc32(const uint8_t* p, size_t n) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Rewrites the checksum of every whole chunk after the PNG signature; true when one changed.
bool repairChecksums(std::string& png) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) return false;
  bool changed = false;
  auto* b = reinterpret_cast<uint8_t*>(png.data());
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint64_t length = (uint64_t{b[at]} << 24) | (uint64_t{b[at + 1]} << 16) | (uint64_t{b[at + 2]} << 8) | b[at + 3];
    if (length > png.size() - at - 12) break;
    const uint32_t crc = crc32(b + at + 4, static_cast<size_t>(length) + 4);
    uint8_t* stored = b + at + 8 + length;
    const uint8_t want[4] = {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                             static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
    if (std::memcmp(stored, want, 4) != 0) {
      std::memcpy(stored, want, 4);
      changed = true;
    }
    at += 12 + static_cast<size_t>(length);
  }
  return changed;
}

void drawWith(const std::string& bytes) {
  const fs::path file = assetsRoot() / kSpritePath;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  rt::LogCapture quiet;
  rt::EngineConfig config;
  config.assetsDir = assetsRoot();
  rt::Engine engine(config);
  std::string error;
  // Small, so that drawing costs little next to decoding; the view is letterboxed into it.
  auto video = rt::SdlVideoDevice::openOffscreen(54, 96, error);
  if (!video) {
    std::fprintf(stderr, "image fuzz: the offscreen renderer cannot start: %s\n", error.c_str());
    std::abort();
  }
  rt::SceneDrawer drawer(*video);
  engine.setRenderer(&drawer);
  rt::SpriteRef sprite = engine.assets().sprite(kSpritePath, error);
  if (!sprite) {
    std::fprintf(stderr, "image fuzz: the sprite does not resolve: %s\n", error.c_str());
    std::abort();
  }
  auto& camera = engine.createObject("Camera");
  camera.setTag("MainCamera");
  camera.transform().setPosition({0, 0, -10});
  camera.addComponent<rt::Camera>();
  engine.createObject("Sprite").addComponent<rt::SpriteRenderer>().setSprite(sprite);
  auto& canvas = engine.createObject("Canvas");
  canvas.addComponent<rt::Canvas>();
  auto& image = engine.createObject("Image", &canvas);
  image.addComponent<rt::UIRect>().setSize({100, 100});
  image.addComponent<rt::Image>().setSprite(sprite);
  engine.step();
  // One sprite, two users: a picture that cannot be drawn is reported once, naming it.
  const int errors = quiet.count(rt::LogLevel::Error);
  if (errors > 1 || (errors == 1 && quiet.count(rt::LogLevel::Error, kSpritePath) != 1)) {
    for (const auto& line : quiet.lines()) std::fprintf(stderr, "image fuzz: logged: %s\n", line.text.c_str());
    std::abort();
  }

  // The web build's device reads a WebP picture's header before the browser decodes it: a size it lets through
  // is one a sprite may have.
  rt::WebpHeader webp;
  if (rt::WebpHeader::read(file, webp, error) &&
      (webp.width < 1 || webp.height < 1 || webp.width > rt::PngHeader::kMaxSide || webp.height > rt::PngHeader::kMaxSide))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  drawWith(bytes);
  if (repairChecksums(bytes)) drawWith(bytes);
  return 0;
}
