/*
 * Records mono float samples from the default capture device, which the caller polls. A non-null
 * device_ means capture is running: start() sets it, read() drains it, and stop() clears it, also
 * after a failed start or a lost device.
 */
#include "runtime/platform/OpenAlMicrophone.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdlib>
#include <utility>

namespace rt::platform {

namespace {
ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
// A second of capture is buffered: far more than one frame takes to read.
constexpr ALCsizei kBufferFrames = OpenAlMicrophone::kRate;
}  // namespace

OpenAlMicrophone::~OpenAlMicrophone() { stop(); }

bool OpenAlMicrophone::start(std::string& error) {
  // A device still open from an earlier start is closed first, or its handle would be overwritten
  // and leaked.
  stop();
  error_.clear();
  setenv("ALSOFT_LOGLEVEL", "0", 0);  // the library's own lines would repeat our one sentence
  if (!alcIsExtensionPresent(nullptr, "ALC_EXT_CAPTURE")) {
    error = "This system offers no way to record sound.";
    return false;
  }
  device_ = alcCaptureOpenDevice(nullptr, kRate, AL_FORMAT_MONO_FLOAT32, kBufferFrames);
  if (!device_) {
    error = "No microphone was found, or it may not be used.";
    return false;
  }
  alcCaptureStart(dev(device_));
  if (alcGetError(dev(device_)) != ALC_NO_ERROR) {
    stop();
    error = "The microphone could not be started.";
    return false;
  }
  return true;
}

void OpenAlMicrophone::read(double /*elapsedSeconds*/, std::vector<float>& out) {
  if (!device_) return;
  if (alcIsExtensionPresent(dev(device_), "ALC_EXT_disconnect")) {
    ALCint connected = 1;
    alcGetIntegerv(dev(device_), ALC_CONNECTED, 1, &connected);
    if (!connected) {
      // read() returns nothing, so the message waits here for takeError(); stop() leaves it alone.
      error_ = "The microphone was disconnected.";
      stop();
      return;
    }
  }
  ALCint available = 0;
  alcGetIntegerv(dev(device_), ALC_CAPTURE_SAMPLES, 1, &available);
  if (available <= 0) return;
  // Samples are appended: with 100 already in out and 480 waiting, it grows to 580 and writing
  // begins at index 100.
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(available));
  alcCaptureSamples(dev(device_), out.data() + at, available);
}

void OpenAlMicrophone::stop() {
  if (!device_) return;
  alcCaptureStop(dev(device_));
  alcCaptureCloseDevice(dev(device_));
  device_ = nullptr;
}

// The exchange empties error_, so each message is handed over once.
std::string OpenAlMicrophone::takeError() { return std::exchange(error_, {}); }

}  // namespace rt::platform
