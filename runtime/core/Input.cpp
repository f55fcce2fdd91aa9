#include "runtime/core/Input.h"

namespace rt {

std::vector<std::pair<float, float>> Input::beginFrame() {
  down_.clear();
  up_.clear();
  std::vector<std::pair<float, float>> taps;
  for (const auto& e : queue_) {
    switch (e.kind) {
      case Kind::Press:
        if (held_.insert(e.code).second) down_.insert(e.code);
        break;
      case Kind::Release:
        if (held_.erase(e.code)) up_.insert(e.code);
        break;
      case Kind::Tap: taps.emplace_back(e.x, e.y); break;
    }
  }
  queue_.clear();
  return taps;
}

}  // namespace rt
