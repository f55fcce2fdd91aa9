#include "runtime/AdService.h"

#include <algorithm>
#include <string>

#include "runtime/Engine.h"
#include "runtime/LocalAdService.h"

namespace rt {

namespace {
std::unique_ptr<AdService>& installed() {
  static std::unique_ptr<AdService> service;
  return service;
}

Component* componentOf(AdListener& listener) {
  auto* c = dynamic_cast<Component*>(&listener);
  RT_ASSERT(c != nullptr, "an ad listener must be a component");
  return c;
}
}  // namespace

AdService& Ads::service() {
  auto& s = installed();
  if (!s) s = std::make_unique<LocalAdService>();
  return *s;
}

void Ads::setService(std::unique_ptr<AdService> service) {
  // The old service is destroyed before the new one takes its place, so it cannot reach the new one.
  installed().reset();
  installed() = std::move(service);
}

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
  std::vector<Handle<Component>> snapshot = entries_;
  for (const auto& h : snapshot) {
    Component* c = h.get();
    if (!c) continue;
    // A listener removed by an earlier callback of this notification is not called.
    if (std::none_of(entries_.begin(), entries_.end(), [c](const Handle<Component>& e) { return e.get() == c; }))
      continue;
    auto* listener = dynamic_cast<AdListener*>(c);
    if (!listener) continue;
    if (Engine* e = Engine::currentOrNull()) e->guard(c, what, [&] { fn(*listener); });
    else fn(*listener);
  }
}

}  // namespace rt
