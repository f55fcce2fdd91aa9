#include "runtime/platform/AudioBackend.h"

#include "runtime/scene/Assets.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/Engine.h"
#include "runtime/audio/SilentAudioDevice.h"
#include "runtime/platform/ClipDecoder.h"
#include "runtime/platform/OpenAlDevice.h"
#include "runtime/platform/WavCapture.h"

namespace rt::platform {

void installSoundFiles(Engine& engine) {
  engine.assets().setClipLoader(&decodeClip);
  engine.audio().setCaptureOpener(
      [](const std::filesystem::path& file, int sampleRate, std::string& error) -> std::unique_ptr<AudioSink> {
        return WavCapture::open(file, sampleRate, error);
      });
}

std::string installDefaultAudio(Engine& engine) {
  installSoundFiles(engine);
  std::string error;
  if (auto device = OpenAlDevice::openDefault(error)) {
    engine.audio().setDevice(std::move(device));
    return {};
  }
  engine.audio().setDevice(std::make_unique<SilentAudioDevice>());
  return error + "; the app goes on without sound";
}

std::string installHeadlessAudio(Engine& engine, int sampleRate) {
  installSoundFiles(engine);
  std::string error;
  if (auto device = OpenAlDevice::openLoopback(sampleRate, error)) {
    engine.audio().setDevice(std::move(device));
    return {};
  }
  engine.audio().setDevice(std::make_unique<SilentAudioDevice>(sampleRate > 0 ? sampleRate : 48000));
  return error + "; the run goes on without mixed sound";
}

}  // namespace rt::platform
