/*
 * Connects a stage's sound to files and OpenAL. Both installers set the file hooks first, then try
 * to open a device and hand the result with its error text to useDeviceOrSilence, whose return
 * value becomes the caller's warning. Only the default installer gives the recorder a microphone;
 * the headless one passes its sample rate on instead.
 */
#include "runtime/platform/AudioBackend.h"

#include "runtime/assets/Assets.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/core/Stage.h"
#include "runtime/audio/SilentAudioDevice.h"
#include "runtime/platform/ClipDecoder.h"
#include "runtime/platform/OpenAlDevice.h"
#include "runtime/platform/OpenAlMicrophone.h"
#include "runtime/platform/VoiceShare.h"
#include "runtime/platform/WavCapture.h"

namespace rt::platform {

void installSoundFiles(Stage& stage) {
  stage.assets().setClipLoader(&decodeClip);
  stage.audio().setCaptureOpener(
      [](const std::filesystem::path& file, int sampleRate, std::string& error) -> std::unique_ptr<AudioSink> {
        return WavCapture::open(file, sampleRate, error);
      });
  // shareFolder() is called inside the lambda, so the folder is looked up at each share, not at
  // installation.
  stage.audio().recorder().setSharer([](const AudioClip& clip, float pitch, std::string& error) {
    return shareRecording(clip, pitch, shareFolder(), error);
  });
}

std::string installDefaultAudio(Stage& stage) {
  installSoundFiles(stage);
  stage.audio().recorder().setMicrophone(std::make_unique<OpenAlMicrophone>());
  std::string error;
  auto device = OpenAlDevice::openDefault(error);
  return useDeviceOrSilence(stage.audio(), std::move(device), error, "the app goes on without sound");
}

std::string installHeadlessAudio(Stage& stage, int sampleRate) {
  installSoundFiles(stage);
  std::string error;
  auto device = OpenAlDevice::openLoopback(sampleRate, error);
  return useDeviceOrSilence(stage.audio(), std::move(device), error, "the run goes on without mixed sound", sampleRate);
}

}  // namespace rt::platform
