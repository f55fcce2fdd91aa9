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
  uint64_t subscribe(Callback cb) {
    auto next = std::make_shared<List>(*list_);
    next->push_back({++lastId_, std::move(cb)});
    list_ = std::move(next);
    return lastId_;
  }
  /// Removes the callback of that id; no effect when absent.
  void unsubscribe(uint64_t id) {
    auto next = std::make_shared<List>();
    for (const auto& e : *list_)
      if (e.first != id) next->push_back(e);
    list_ = std::move(next);
  }
  /// Calls every callback; `guard` runs each call (the engine catches runtime errors there).
  template <class Guard>
  void emit(Guard&& guard, Args... args) const {
    auto snapshot = list_;
    for (const auto& e : *snapshot) guard([&] { e.second(args...); });
  }
  /// Number of subscribers.
  size_t size() const { return list_->size(); }

 private:
  using List = std::vector<std::pair<uint64_t, Callback>>;
  std::shared_ptr<const List> list_ = std::make_shared<List>();
  uint64_t lastId_ = 0;
};

}  // namespace rt
