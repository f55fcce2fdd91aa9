/*
 * Keeps ad listeners as handles to their components and passes callbacks on to those still alive.
 * Adding, removing and notifying all prune dead handles first, so the list needs no word from a
 * component that goes away. A notification turns each handle back into a listener just before
 * calling it.
 */
#include "runtime/ads/AdService.h"

#include <algorithm>
#include <string>

#include "runtime/core/ComponentLifecycle.h"

namespace rt {

namespace {
Component* componentOf(AdListener& listener) {
  // AdListener does not derive from Component, so this casts across to the other base of the same
  // object, which only a dynamic_cast can do.
  auto* c = dynamic_cast<Component*>(&listener);
  RT_ASSERT(c != nullptr, "an ad listener must be a component");
  return c;
}
}  // namespace

void AdListenerList::prune() {
  std::erase_if(entries_, [](const Handle<Component>& h) { return h.get() == nullptr; });
}

void AdListenerList::add(AdListener& listener) {
  Component* c = componentOf(listener);
  prune();
  if (std::none_of(entries_.begin(), entries_.end(), [c](const Handle<Component>& h) { return h.get() == c; }))
    entries_.emplace_back(c);
}

void AdListenerList::remove(AdListener& listener) {
  Component* c = componentOf(listener);
  // A listener in its destroy hook already has a dead handle: pruning removes it.
  prune();
  std::erase_if(entries_, [c](const Handle<Component>& h) { return h.get() == c; });
}

size_t AdListenerList::liveCount() const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Handle<Component>& h) { return h.get() != nullptr; }));
}

void AdListenerList::notify(const char* what, const std::function<void(AdListener&)>& fn) {
  prune();
  // Callbacks may add or remove listeners, which would invalidate iteration over entries_ itself;
  // one added meanwhile waits for the next notification.
  std::vector<Handle<Component>> snapshot = entries_;
  for (const auto& h : snapshot) {
    Component* c = h.get();
    if (!c) continue;
    // A listener removed by an earlier callback of this notification is not called.
    if (std::none_of(entries_.begin(), entries_.end(), [c](const Handle<Component>& e) { return e.get() == c; }))
      continue;
    auto* listener = dynamic_cast<AdListener*>(c);
    if (!listener) continue;
    c->gameObject().lifecycle().guard(c, what, [&] { fn(*listener); });
  }
}

}  // namespace rt
