#include "runtime/audio/ClipField.h"

#include "runtime/audio/AudioClip.h"

namespace rt {

nlohmann::json FieldTraits<ClipRef>::write(const ClipRef& c) {
  return c ? nlohmann::json(c->path()) : nlohmann::json(nullptr);
}

}  // namespace rt
