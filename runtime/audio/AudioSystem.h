#pragma once
// The engine's sound. Each engine has one audio system: it keeps the voices of
// every audio output, drives the output device, records what was played and
// hands the mixed output to a capture.
//
// Voices: every one-shot is a voice of its own on the device. At each frame's
// audio step, before that frame's sound is mixed, every voice takes its
// output's current pitch and volume, so a change reaches the voices already
// playing; a voice ends at its clip's end, or when its output is destroyed or
// stops being active and enabled.
//
// The audio step mixes the frame's share of unscaled seconds (Engine.h, step
// 10), so the time scale does not slow sound down. Without a backend the
// device is a SilentAudioDevice, made on first use: everything is recorded,
// nothing is heard.
//
// The recorder (VoiceRecorder.h) reads its microphone at the same step, just
// before the mix.
//
// A device rests (AudioDevice::setIdle) once no voice has played for
// kIdleAfter seconds of audio steps, long past the end of the last voice's
// sound in any output buffer, and is woken inside the call that starts the
// next voice, before the voice starts.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/AudioDevice.h"
#include "runtime/audio/AudioSink.h"
#include "runtime/audio/VoiceRecorder.h"
#include "runtime/base/Event.h"
#include "runtime/core/FieldValues.h"
#include "runtime/core/Handle.h"

namespace rt {

class AudioSource;
class Stage;

/// One voice as it started: for the trace, tests and tools.
struct PlayedVoice {
  std::string object;  // the name of the audio output's object
  std::string clip;    // the clip's asset path
  float pitch;         // the output's pitch when the voice started
  float volume;        // the output's volume times the voice's volume scale
  uint64_t frame;      // the engine's frameCount() when it started (inside a frame: that frame's number)
};

/// The engine's audio: voices, the output device, the record of plays and the capture.
class AudioSystem {
 public:
  /// The most voices that play at once; a further one-shot ends the oldest voice.
  static constexpr size_t kMaxVoices = 64;
  /// Unscaled seconds of audio steps without a voice after which the device rests: a person tapping through the
  /// board keeps it running, and one who left the app alone stops it soon after.
  static constexpr double kIdleAfter = 10.0;
  /// The most plays the record keeps; older ones are dropped in batches.
  static constexpr size_t kMaxKeptPlays = 4096;
  /// Opens a capture file for a device's output at sampleRate; null with error set when it cannot.
  using CaptureOpener =
      std::function<std::unique_ptr<AudioSink>(const std::filesystem::path& file, int sampleRate, std::string& error)>;

  explicit AudioSystem(Stage& stage);
  /// Ends the voices and finishes the capture.
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // --- device ---
  /// The device, making a silent one on first use.
  AudioDevice& device();
  /// The device, or null when none has been made yet.
  AudioDevice* deviceOrNull() const { return device_.get(); }
  /// Replaces the device (null: a silent one is made on next use); the voices and any capture end.
  void setDevice(std::unique_ptr<AudioDevice> device);

  // --- voices ---
  /// Starts a voice of clip on source at the given volume scale, recording it and firing voiceStarted().
  void play(AudioSource& source, ClipRef clip, float volumeScale);
  /// Ends every voice of one output.
  void stopVoices(const AudioSource& source);
  /// Ends every voice of every output at once, so the next mixed frame is silent; fires stoppedAll() with the
  /// number of voices that were playing.
  void stopAll();
  /// Fired by stopAll(), inside the call.
  Event<size_t>& stoppedAll() { return stoppedAll_; }
  /// Number of voices playing, of one output (null: of every output).
  size_t voiceCount(const AudioSource* source = nullptr) const;
  /// The audio step of a frame of the given unscaled seconds: voices follow their outputs, then the device mixes.
  void endFrame(double unscaledSeconds);
  /// True while the device rests, no voice having played for kIdleAfter seconds.
  bool deviceIdle() const { return idle_; }

  // --- record ---
  /// Fired as each voice starts, inside the call that plays it.
  Event<const PlayedVoice&>& voiceStarted() { return voiceStarted_; }
  /// The voices started, in order (the latest kMaxKeptPlays at most).
  const std::vector<PlayedVoice>& plays() const { return plays_; }
  /// The latest rendered output, stereo interleaved, ending at outputFrames(); empty when the device renders nothing.
  const std::vector<float>& mixed() const { return mixed_; }
  /// The output frame of mixed()[0].
  uint64_t firstKeptFrame() const { return firstKept_; }
  /// Output frames the device has advanced by so far (kept or not).
  uint64_t outputFrames() const { return outputFrames_; }
  /// Sets how many of the latest rendered frames mixed() keeps (default none: only a reader of mixed() needs them,
  /// and ten seconds of stereo floats at 48 kHz would be 4 MB held by every run).
  void setKeptFrames(size_t frames) { maxKept_ = frames; }
  /// Forgets the recorded plays and the kept samples (playing and mixing go on).
  void clearRecord();

  // --- recording ---
  /// The microphone and the person's recording (VoiceRecorder.h); its capture is read at each audio step.
  VoiceRecorder& recorder() { return recorder_; }

  // --- capture ---
  /// Sets how captures are opened (the sound backend installs this).
  void setCaptureOpener(CaptureOpener opener) { captureOpener_ = std::move(opener); }
  /// From the next audio step on, writes every mixed frame into file until finishCapture() or the engine ends;
  /// false with error set when there is no backend to write it or the device cannot render its mix.
  bool captureTo(const std::filesystem::path& file, std::string& error);
  /// Sends every mixed frame to sink from the next audio step on (null: none); the previous capture is finished.
  void setCapture(std::unique_ptr<AudioSink> sink);
  /// Completes the capture, if any; false when it failed (logged as an error, the partial file removed).
  bool finishCapture();
  /// True while a capture takes the mix.
  bool capturing() const { return capture_ != nullptr; }

 private:
  struct Voice {
    VoiceId id;
    Handle<AudioSource> source;
    ClipRef clip;  // kept while the voice plays, and with it the device's copy of the samples
    float volumeScale;
    float pitch, gain;  // as last given to the device
  };
  void endVoice(Voice& v);
  void reclaimEnded();
  void keep(const float* samples, size_t frames);

  Stage& stage_;
  std::unique_ptr<AudioDevice> device_;
  std::vector<Voice> voices_;
  Event<const PlayedVoice&> voiceStarted_;
  Event<size_t> stoppedAll_;
  VoiceRecorder recorder_;
  std::vector<PlayedVoice> plays_;
  std::vector<float> mixed_, scratch_;
  size_t maxKept_ = 0;
  uint64_t firstKept_ = 0;
  uint64_t outputFrames_ = 0;
  double clock_ = 0;  // unscaled seconds of audio steps so far
  double quiet_ = 0;  // unscaled seconds of audio steps since a voice last played
  bool idle_ = false;
  CaptureOpener captureOpener_;
  std::unique_ptr<AudioSink> capture_;
};

}  // namespace rt
