#include "runtime/platform/AudioBackend.h"

#include "runtime/scene/Assets.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/Engine.h"
#include "runtime/audio/SilentAudioDevice.h"
#include "runtime/platform/ClipDecoder.h"
#include "runtime/platform/OpenAlDevice.h"
#include "runtime/platform/OpenAlMicrophone.h"
#include "runtime/platform/VoiceShare.h"
#include "runtime/platform/WavCapture.h"

namespace rt::platform {

void installSoundFiles(Engine& engine) {
  engine.assets().setClipLoader(&decodeClip);
  engine.audio().setCaptureOpener(
      [](const std::filesystem::path& file, int sampleRate, std::string& error) -> std::unique_ptr<AudioSink> {
        return WavCapture::open(file, sampleRate, error);
      });
  engine.audio().recorder().setSharer([](const AudioClip& clip, float pitch, std::string& error) {
    return shareRecording(clip, pitch, shareFolder(), error);
  });
}

std::string installDefaultAudio(Engine& engine) {
  installSoundFiles(engine);
  engine.audio().recorder().setMicrophone(std::make_unique<OpenAlMicrophone>());
  std::string error;
  auto device = OpenAlDevice::openDefault(error);
  return useDeviceOrSilence(engine.audio(), std::move(device), error, "the app goes on without sound");
}

std::string installHeadlessAudio(Engine& engine, int sampleRate) {
  installSoundFiles(engine);
  std::string error;
  auto device = OpenAlDevice::openLoopback(sampleRate, error);
  return useDeviceOrSilence(engine.audio(), std::move(device), error, "the run goes on without mixed sound", sampleRate);
}

}  // namespace rt::platform
