/*
 * Streams a GIF to disk through giflib: open() writes the header and the loop extension, each
 * addFrame() writes a timing block and one full-size image, and close() ends the file. A non-null
 * gif_ marks a file in progress, so open() refuses a second one and addFrame() needs one. The size
 * given to open() sets how many bytes addFrame() reads, and the frame count steers both the delays
 * and close()'s verdict.
 */
#include "runtime/platform/GifWriter.h"

#include <gif_lib.h>

#include <cmath>
#include <vector>

namespace rt::platform {

namespace {
std::string gifError(const std::filesystem::path& file, const char* what, int code) {
  const char* reason = GifErrorString(code);
  return "'" + file.string() + "': " + what + ": " + (reason ? reason : "unknown GIF error");
}
}  // namespace

GifWriter::~GifWriter() {
  std::string ignored;
  if (gif_) close(ignored);
}

bool GifWriter::open(const std::filesystem::path& file, int width, int height, double fps, std::string& error) {
  if (gif_) {
    error = "'" + file.string() + "': a GIF is already being written";
    return false;
  }
  // GIF stores each side in 16 bits. Written as !(fps > 0), the test refuses NaN too.
  if (width < 1 || height < 1 || width > 65535 || height > 65535 || !(fps > 0) || !std::isfinite(fps)) {
    error = "'" + file.string() + "': a GIF needs a size of 1 to 65535 pixels a side and a positive frame rate";
    return false;
  }
  int code = 0;
  gif_ = EGifOpenFileName(file.c_str(), false, &code);
  if (!gif_) {
    error = gifError(file, "cannot create", code);
    return false;
  }
  file_ = file;
  width_ = width;
  height_ = height;
  centisecondsPerFrame_ = 100.0 / fps;
  shownCentiseconds_ = 0;
  frames_ = 0;
  EGifSetGifVersion(gif_, true);  // 89a: delays and the loop extension
  if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR) {
    error = gifError(file, "cannot write the screen", gif_->Error);
    close(error);
    return false;
  }
  // Loop forever: the application extension's sub-block holds 1 and a zero loop count.
  const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  const GifByteType loop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof app, app) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    // close() sets error itself when no frame was written, so this reason is kept aside.
    std::string why = gifError(file, "cannot write the loop extension", gif_->Error);
    close(error);
    error = why;
    return false;
  }
  return true;
}

bool GifWriter::addFrame(const uint8_t* rgba, std::string& error) {
  if (!gif_) {
    error = "no GIF is open";
    return false;
  }
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  std::vector<GifByteType> r(n), g(n), b(n), indexes(n);
  for (size_t i = 0; i < n; ++i) {
    r[i] = rgba[4 * i];
    g[i] = rgba[4 * i + 1];
    b[i] = rgba[4 * i + 2];
  }
  // The quantizer may lower colours, but the map below keeps 256 entries, as giflib wants a power
  // of two.
  int colours = 256;
  std::vector<GifColorType> palette(256);
  if (GifQuantizeBuffer(width_, height_, &colours, r.data(), g.data(), b.data(), indexes.data(), palette.data()) ==
      GIF_ERROR) {
    error = "'" + file_.string() + "': cannot reduce frame " + std::to_string(frames_) + " to 256 colours";
    return false;
  }
  // EGifPutImageDesc copies the map, so this one is freed below whether or not the writes succeed.
  ColorMapObject* map = GifMakeMapObject(256, palette.data());
  if (!map) {
    error = "'" + file_.string() + "': out of memory for a palette";
    return false;
  }

  // Whole centiseconds, rounded so that the running total stays within half a centisecond of the exact one.
  double target = (frames_ + 1) * centisecondsPerFrame_;
  // At 30 fps a frame lasts 3.33 centiseconds: targets of 3.33, 6.67 and 10 give delays of 3, 4
  // and 3, which sum to exactly 10.
  int delay = static_cast<int>(std::lround(target - shownCentiseconds_));
  if (delay < 1) delay = 1;  // many viewers treat 0 as "as fast as you like"
  if (delay > 65535) delay = 65535;
  shownCentiseconds_ += delay;
  GraphicsControlBlock gcb{};
  // Each frame covers the whole screen, so the one before needs no clearing.
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = delay;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);

  // The control block applies to the image that follows it, so it goes first.
  bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof ext, ext) != GIF_ERROR &&
            EGifPutImageDesc(gif_, 0, 0, width_, height_, false, map) != GIF_ERROR;
  for (int y = 0; ok && y < height_; ++y)
    ok = EGifPutLine(gif_, indexes.data() + static_cast<size_t>(y) * width_, width_) != GIF_ERROR;
  GifFreeMapObject(map);
  if (!ok) {
    error = gifError(file_, "cannot write a frame", gif_->Error);
    return false;
  }
  ++frames_;
  return true;
}

bool GifWriter::close(std::string& error) {
  if (!gif_) return true;
  bool hadFrames = frames_ > 0;
  int code = 0;
  // giflib releases the handle here, so a failure comes back through code, and gif_ is cleared
  // before the result is looked at.
  bool ok = EGifCloseFile(gif_, &code) != GIF_ERROR;
  gif_ = nullptr;
  if (!ok) {
    error = gifError(file_, "cannot finish", code);
    return false;
  }
  if (!hadFrames) {
    error = "'" + file_.string() + "': a GIF needs at least one frame";
    return false;
  }
  return true;
}

}  // namespace rt::platform
