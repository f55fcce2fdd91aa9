/*
 * Streams mixed audio into a WAV file through libsndfile. open creates the file and hands its
 * handle to the object, write appends frames, and finish closes the handle and reports the
 * outcome. The first error is kept in error_, which stops further writes and makes finish remove
 * the file.
 */
#include "runtime/platform/WavCapture.h"

#include <sndfile.h>

#include "runtime/audio/AudioDevice.h"
#include "runtime/base/OutputFile.h"

namespace rt::platform {

std::unique_ptr<WavCapture> WavCapture::open(const std::filesystem::path& file, int sampleRate, std::string& error) {
  SF_INFO info{};
  info.channels = AudioDevice::kChannels;
  info.samplerate = sampleRate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!sf) {
    error = "cannot write the sound capture '" + file.string() + "': " + sf_strerror(nullptr);
    return nullptr;
  }
  sf_command(sf, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  return std::unique_ptr<WavCapture>(new WavCapture(file, sf));
}

WavCapture::WavCapture(std::filesystem::path path, void* sndfile) : path_(std::move(path)), sndfile_(sndfile) {}

WavCapture::~WavCapture() {
  std::string ignored;
  finish(ignored);
}

void WavCapture::write(const float* samples, size_t frames) {
  // Once a write has failed, later frames are dropped, so no sound is appended after a gap.
  if (!sndfile_ || !error_.empty() || frames == 0) return;
  auto* sf = static_cast<SNDFILE*>(sndfile_);
  if (sf_writef_float(sf, samples, static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames))
    error_ = "writing the sound capture '" + path_.string() + "' failed: " + sf_strerror(sf);
}

bool WavCapture::finish(std::string& error) {
  if (sndfile_) {
    if (sf_close(static_cast<SNDFILE*>(sndfile_)) != 0 && error_.empty())
      error_ = "closing the sound capture '" + path_.string() + "' failed";
    // Clearing the handle lets finish run again, as the destructor does, without a second close; a
    // repeated call returns the same result.
    sndfile_ = nullptr;
    if (!error_.empty()) removePartialFile(path_);  // a capture cut short by a failed write is no whole sound
  }
  error = error_;
  return error_.empty();
}

}  // namespace rt::platform
