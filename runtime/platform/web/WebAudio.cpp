/*
 * Points a Stage's clip loading, recording and sound output at their browser versions, in that
 * order, and returns whatever warning the last step gives.
 */
#include "runtime/platform/web/WebAudio.h"

#include "runtime/assets/Assets.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/core/Stage.h"
#include "runtime/audio/SilentAudioDevice.h"
#include "runtime/platform/web/StbClipDecoder.h"
#include "runtime/platform/web/WebAlDevice.h"
#include "runtime/platform/web/WebRecording.h"

namespace rt::platform {

std::string installWebAudio(Stage& stage) {
  stage.assets().setClipLoader(&decodeVorbisClip);
  installWebRecording(stage);
  std::string error;
  auto device = WebAlDevice::open(error);
  // When open failed, device is null here and error already holds its reason.
  return useDeviceOrSilence(stage.audio(), std::move(device), error, "the app goes on without sound");
}

}  // namespace rt::platform
