#pragma once
// The seam between the runtime's recording and a sound input: a microphone
// of the backend (OpenAL Soft's capture device, the browser's getUserMedia) or
// a file played in its place (automation, tests). Driven from the main thread
// only, at the frame's audio step, like the output device (AudioDevice.h).
//
// A source may learn only after start() that it cannot deliver (a person
// refuses the browser's request, a device goes away): it then says so once
// through takeError() and delivers nothing more.
#include <string>
#include <vector>

namespace rt {

/// A mono sound input.
class Microphone {
 public:
  virtual ~Microphone() = default;
  /// Samples per second of what read() delivers.
  virtual int sampleRate() const = 0;
  /// Starts capturing (the first start may ask the person for the microphone); false with one plain sentence in
  /// error when it cannot.
  virtual bool start(std::string& error) = 0;
  /// Appends the mono samples captured since the last call to out; elapsedSeconds is the unscaled time since then,
  /// which a file fed in place of a microphone delivers as that many seconds of itself.
  virtual void read(double elapsedSeconds, std::vector<float>& out) = 0;
  /// Stops capturing; what was captured and not yet read is dropped.
  virtual void stop() = 0;
  /// One plain sentence when capturing failed since start() (refused, device lost), else empty.
  virtual std::string takeError() { return {}; }
};

}  // namespace rt
