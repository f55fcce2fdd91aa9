#pragma once
// Animated GIF files: frames of RGBA pixels in, one looping GIF out. Each frame
// gets its own 256-colour palette (median cut), so gradients of one frame do not
// steal colours from the next; delays are kept in step with the frame rate by
// carrying the rounding of GIF's centisecond delays from frame to frame.
#include <cstdint>
#include <filesystem>
#include <string>

struct GifFileType;

namespace rt::platform {

/// Writes one animated, endlessly looping GIF.
class GifWriter {
 public:
  GifWriter() = default;
  /// Finishes the file if it is still open (errors are then lost: call close() to see them).
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  /// Creates file for frames of width x height (both 1 to 65535) shown at fps (positive) frames a second;
  /// false with error set when it cannot.
  bool open(const std::filesystem::path& file, int width, int height, double fps, std::string& error);
  /// Appends a frame of width*height RGBA8 pixels, rows top to bottom (alpha is ignored); false with error set.
  bool addFrame(const uint8_t* rgba, std::string& error);
  /// Finishes the file; false with error set when the last writes failed. A file without frames is refused.
  bool close(std::string& error);
  /// Frames appended so far.
  int frameCount() const { return frames_; }

 private:
  GifFileType* gif_ = nullptr;
  std::filesystem::path file_;
  int width_ = 0, height_ = 0;
  double centisecondsPerFrame_ = 0;
  double shownCentiseconds_ = 0;  // sum of the delays written so far, in exact centiseconds
  int frames_ = 0;
};

}  // namespace rt::platform
