#pragma once
// The heap stb_vorbis allocates from (its implementation is compiled with
// malloc, realloc and free mapped here). Outside a decode it is the C heap.
// During a decode (a Scope) every block is recorded: the library frees some of
// its allocations on none of its error paths, and whatever is still held when
// the decode ends is freed then; and the blocks one decode holds are capped,
// so a stream whose setup asks for more is refused as out of memory.
#include <cstddef>

namespace rt::platform {

/// The allocator behind stb_vorbis.
class StbVorbisHeap {
 public:
  /// The most bytes one decode may hold at once.
  static constexpr size_t kMaxBytes = 64u * 1024 * 1024;

  /// One decode: blocks allocated while it lasts are recorded, and those still held at its end are freed.
  /// Scopes do not nest; the decoder must be closed before its scope ends.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  /// malloc, recorded and capped inside a scope.
  static void* allocate(size_t size);
  /// realloc, recorded and capped inside a scope.
  static void* reallocate(void* block, size_t size);
  /// free, of a block from allocate or reallocate (or null).
  static void release(void* block);
};

}  // namespace rt::platform
