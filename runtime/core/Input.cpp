#include "runtime/core/Input.h"

namespace rt {

std::vector<PointerEvent> Input::beginFrame() {
  down_.clear();
  up_.clear();
  std::vector<PointerEvent> events;
  for (const auto& e : queue_) {
    switch (e.kind) {
      case Kind::KeyDown:
        if (held_.insert(e.code).second) down_.insert(e.code);
        break;
      case Kind::KeyUp:
        if (held_.erase(e.code)) up_.insert(e.code);
        break;
      case Kind::Pointer: {
        const PointerEvent& p = e.pointer;
        switch (p.kind) {
          case PointerEvent::Kind::Tap: events.push_back(p); break;
          case PointerEvent::Kind::Press:
            // A press whose end never came (a lost event): it ends before the new one starts, so every press a
            // control saw begin is seen to end.
            if (!pressing_.insert(p.pointer).second) events.push_back({PointerEvent::Kind::Cancel, 0, 0, p.pointer});
            events.push_back(p);
            break;
          case PointerEvent::Kind::Release:
          case PointerEvent::Kind::Cancel:
            if (pressing_.erase(p.pointer)) events.push_back(p);
            break;
        }
        break;
      }
    }
  }
  queue_.clear();
  return events;
}

}  // namespace rt
