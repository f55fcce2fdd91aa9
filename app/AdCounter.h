#pragma once
// The ad counter that every sound control counts into: one integer in the
// settings store, shared by every scene and every run.
#include <climits>

#include "app/Names.h"
#include "runtime/Engine.h"

namespace app {

/// Taps counted before the sound board takes an interstitial step.
inline constexpr int kAdThreshold = 30;

/// Reads the ad counter (0 when absent), stores it plus one and returns the stored value; stays at INT_MAX there.
inline int addToAdCounter() {
  rt::SettingsStore& settings = rt::Engine::current().settings();
  int count = settings.getInt(names::kAdCounterKey, 0);
  if (count < INT_MAX) ++count;  // a hand-edited store must not make the count overflow
  settings.setInt(names::kAdCounterKey, count);
  return count;
}

}  // namespace app
