#include "runtime/platform/web/WebAudio.h"

#include "runtime/scene/Assets.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/Engine.h"
#include "runtime/audio/SilentAudioDevice.h"
#include "runtime/platform/web/StbClipDecoder.h"
#include "runtime/platform/web/WebAlDevice.h"

namespace rt::platform {

std::string installWebAudio(Engine& engine) {
  engine.assets().setClipLoader(&decodeVorbisClip);
  std::string error;
  if (auto device = WebAlDevice::open(error)) {
    engine.audio().setDevice(std::move(device));
    return {};
  }
  engine.audio().setDevice(std::make_unique<SilentAudioDevice>());
  return error + "; the app goes on without sound";
}

}  // namespace rt::platform
