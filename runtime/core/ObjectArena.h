#pragma once
// Memory for scene objects and components. Objects of one slot size share
// chunks and get the free slot of lowest address, so that the objects a build
// makes one after another (a grid's blocks) lie one after another whatever was
// freed before: a walk over them reads memory in order instead of one
// scattered heap block per object.
//   - Slots up to 256 bytes are a multiple of 16, so that an object wastes at
//     most 15 bytes of its slot (an 88-byte component takes 96, not 128);
//     larger ones a multiple of 64, 64-byte aligned.
//   - A chunk is kChunkBytes, aligned to its size, so a slot finds its chunk by
//     its address; a bitmap at its start marks its free slots. Chunks after a
//     slot size's first are advised as huge pages where the system has them: a
//     large grid then costs few address translations.
//   - A chunk left empty is returned to the system unless it is its size's
//     current chunk or its one spare.
//   - Sizes above kMaxSlot come from the global heap.
// Each world (World.h) has two: one of its objects, one of the small values
// objects keep apart (ArenaValue.h), so that those lie densely, not between
// objects.
// Not thread-safe: objects are made and freed on their engine's thread, as the
// handle table behind them is.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rt {

/// A slab allocator for objects, one slab list per slot size.
class ObjectArena {
 public:
  /// Bytes per chunk (a power of two): a huge page where the system advises them.
#if defined(__linux__)
  static constexpr size_t kChunkBytes = size_t{2} << 20;
#else
  static constexpr size_t kChunkBytes = size_t{256} << 10;
#endif
  /// The largest slot; larger requests go to the global heap.
  static constexpr size_t kMaxSlot = 4096;

  ObjectArena() = default;
  /// Returns every chunk to the system; every slot must have been released.
  ~ObjectArena();
  ObjectArena(const ObjectArena&) = delete;
  ObjectArena& operator=(const ObjectArena&) = delete;

  /// Memory for a scene object, a component or a value kept apart (ArenaValue.h): arena's, or under AddressSanitizer
  /// the global heap's, so that its checks of each object's lifetime (freed memory, leaks) still see one heap block
  /// per object.
  static void* allocateFrom(ObjectArena& arena, size_t size);
  /// Gives back what allocateFrom(arena, size) returned, to that arena (its chunk knows it).
  static void releaseToOwner(void* p, size_t size);

  /// Memory for one object of size bytes: 16-byte aligned, 64-byte aligned above 256 bytes.
  void* allocate(size_t size);
  /// Gives back what allocate(size) returned, with the same size.
  void release(void* p, size_t size);

  /// The slot size a request of size bytes gets (size itself above kMaxSlot).
  static size_t slotSize(size_t size);
  /// Bytes held in chunks (used, free or never handed out yet).
  size_t chunkBytes() const { return chunks_ * kChunkBytes; }
  /// Bytes of the slots handed out and not yet released.
  size_t liveBytes() const { return liveBytes_; }

 private:
  struct Chunk;
  struct SizeClass {
    std::vector<Chunk*> chunks;  // every chunk of this size
    Chunk* current = nullptr;    // the chunk of lowest address with a free slot, if any
    Chunk* spare = nullptr;      // an empty chunk kept for the next growth
  };
  /// The largest slot that is a multiple of 16 rather than of 64.
  static constexpr size_t kFineSlots = 256;
  static constexpr size_t kClasses = kFineSlots / 16 + (kMaxSlot - kFineSlots) / 64;  // 16, 32, ... 256, 320, ...

  static size_t classOf(size_t size);
  Chunk* newChunk(SizeClass& c, uint32_t slot);
  void freeChunk(SizeClass& c, Chunk* chunk);
  static void* take(Chunk& chunk);

  SizeClass classes_[kClasses];
  size_t chunks_ = 0;
  size_t liveBytes_ = 0;
};

}  // namespace rt
