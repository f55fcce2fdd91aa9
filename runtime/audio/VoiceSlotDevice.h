#pragma once
// What the devices that mix nowhere the runtime reads (the silent one, the
// page's) have in common: a table of voice slots, each named by its index and
// generation (VoiceId) and holding at least the clip it plays, and no rendered
// mix. A device adds how its voices start, change, sound and advance.
#include <cstdint>

#include "runtime/audio/AudioDevice.h"
#include "runtime/base/IdPool.h"

namespace rt {

/// A device whose voices live in slots of Voice, a type with a `clip` member kept while the voice plays.
template <class Voice>
class VoiceSlotDevice : public AudioDevice {
 public:
  bool renders() const override { return false; }
  bool playing(VoiceId voice) const override { return find(voice) && sounding(voice.index); }
  void stop(VoiceId voice) override {
    if (!find(voice)) return;
    silence(voice.index);
    end(voice.index);
  }

 protected:
  /// True while the voice of a live slot still sounds; without a backend to ask, until it ends.
  virtual bool sounding(uint32_t /*slot*/) const { return true; }
  /// Silences the voice of a live slot before stop() frees the slot.
  virtual void silence(uint32_t /*slot*/) {}
  /// The live voice of an id, or null (also for one that has ended).
  Voice* find(VoiceId id) { return voices_.live(id.index, id.generation) ? &voices_[id.index] : nullptr; }
  /// The live voice of an id, or null (also for one that has ended).
  const Voice* find(VoiceId id) const { return voices_.live(id.index, id.generation) ? &voices_[id.index] : nullptr; }
  /// Ends the voice of a live slot: its clip is let go and the slot freed for a later voice.
  void end(uint32_t slot) {
    voices_[slot].clip = nullptr;
    voices_.release(slot);
  }

  IdPool<Voice> voices_;
};

}  // namespace rt
