#pragma once
// What the layers above the engine keep for one engine alone (its installed ad
// service, its observers): one value per type, made on first use. The engine
// destroys its locals after every object has gone and while its world still
// stands, so a local may still resolve handles (and find them none).
#include <memory>
#include <vector>

namespace rt {

/// One engine's values of the layers above it, one per type.
class EngineLocals {
 public:
  EngineLocals() = default;
  EngineLocals(const EngineLocals&) = delete;
  EngineLocals& operator=(const EngineLocals&) = delete;

  /// The one T of this engine, made (value-initialised) on first use.
  template <class T>
  T& get() {
    static constexpr char key = 0;  // one address per T: the entry's name
    for (const Entry& e : entries_)
      if (e.key == &key) return *static_cast<T*>(e.value.get());
    entries_.push_back({&key, {new T(), [](void* p) { delete static_cast<T*>(p); }}});
    return *static_cast<T*>(entries_.back().value.get());
  }

 private:
  struct Entry {
    const void* key;
    std::unique_ptr<void, void (*)(void*)> value;
  };
  std::vector<Entry> entries_;
};

}  // namespace rt
