#pragma once
// A notification with subscribe and unsubscribe. Subscribers are called in
// subscription order on the list as it stood when the notification began, so
// a subscriber that subscribes or unsubscribes changes only later ones.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rt {

/// A list of callbacks, each identified by the id its subscription returned.
template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;
  /// Adds a callback; returns the id that unsubscribes it.
  uint64_t subscribe(Callback cb) { return add(nullptr, std::move(cb)); }
  /// Adds a callback unless one was added under key and is still subscribed (for a unit that listens once per
  /// notification, whichever of its parts asks first); returns the id of the one under key.
  uint64_t subscribeOnce(const void* key, Callback cb) {
    for (const auto& e : *list_)
      if (key && e.key == key) return e.id;
    return add(key, std::move(cb));
  }
  /// Removes the callback of that id; no effect when absent.
  void unsubscribe(uint64_t id) {
    auto next = std::make_shared<List>();
    for (const auto& e : *list_)
      if (e.id != id) next->push_back(e);
    list_ = std::move(next);
  }
  /// Calls every callback; `guard` runs each call (the engine catches runtime errors there).
  template <class Guard>
  void emit(Guard&& guard, Args... args) const {
    auto snapshot = list_;
    for (const auto& e : *snapshot) guard([&] { e.call(args...); });
  }
  /// Number of subscribers.
  size_t size() const { return list_->size(); }

 private:
  struct Entry {
    uint64_t id;
    const void* key;  // null: none
    Callback call;
  };
  using List = std::vector<Entry>;
  uint64_t add(const void* key, Callback cb) {
    auto next = std::make_shared<List>(*list_);
    next->push_back({++lastId_, key, std::move(cb)});
    list_ = std::move(next);
    return lastId_;
  }
  std::shared_ptr<const List> list_ = std::make_shared<List>();
  uint64_t lastId_ = 0;
};

}  // namespace rt
