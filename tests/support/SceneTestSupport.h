#pragma once
// Scratch assets folders for the scene-file tests: a fresh folder per test with
// a sprite and a short sound clip in it, and helpers to write files there.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace scenetest {

/// A temporary assets folder, removed when the test ends.
class AssetsFolder {
 public:
  AssetsFolder() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("scene-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(root_ / "scenes");
    std::filesystem::create_directories(root_ / "templates");
    write("sprites/block.png", "not really pixels; sprites are resolved, not decoded, here");
    writeWav("clips/beep.wav");
  }
  ~AssetsFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  AssetsFolder(const AssetsFolder&) = delete;
  AssetsFolder& operator=(const AssetsFolder&) = delete;

  /// The folder.
  const std::filesystem::path& root() const { return root_; }
  /// Writes a file under the folder (creating its folders) and returns its path.
  std::filesystem::path write(const std::string& rel, const std::string& text) const {
    auto p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  /// Writes a mono 16-bit WAV file of a few samples.
  void writeWav(const std::string& rel) const {
    auto p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    const uint32_t rate = 8000, samples = 16, dataBytes = samples * 2;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff)); };
    out << "RIFF";
    u32(36 + dataBytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out << "data";
    u32(dataBytes);
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>(i * 1000));
  }

 private:
  std::filesystem::path root_;
};

}  // namespace scenetest
