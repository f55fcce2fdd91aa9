/*
 * Writes a clip reference as its asset path, or as null for none, and builds the schema whose
 * comment takes its limits from AudioClip's constants, so the text follows when they change.
 */
#include "runtime/audio/ClipField.h"

#include <string>

#include "runtime/audio/AudioClip.h"

namespace rt {

nlohmann::json FieldTraits<ClipRef>::write(const ClipRef& c) {
  return c ? nlohmann::json(c->path()) : nlohmann::json(nullptr);
}

nlohmann::json FieldTraits<ClipRef>::schema() {
  return {{"type", {"string", "null"}},
          {"description", "sound clip asset path"},
          {"$comment", "decoded at its first play to at most " + std::to_string(AudioClip::kMaxSeconds / 60) +
                           " minutes, " + std::to_string(AudioClip::kMaxSampleRate) + " Hz and " +
                           std::to_string(AudioClip::kMaxChannels) +
                           " channels; the clips in use share at most " + std::to_string(AudioClip::kMaxSamplesInUse) +
                           " decoded samples"}};
}

}  // namespace rt
