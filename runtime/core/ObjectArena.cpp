#include "runtime/core/ObjectArena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "runtime/base/Error.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define RT_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RT_ARENA_ASAN 1
#endif
#endif
#if defined(RT_ARENA_ASAN)
// Under AddressSanitizer objects come from the global heap, one block each, so that its checks of each object's
// lifetime still apply; the arena's own chunks (tests use them directly) are poisoned where free.
#include <sanitizer/asan_interface.h>
#define RT_ARENA_HEAP_ONLY true
#define RT_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define RT_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define RT_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define RT_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#define RT_ARENA_HEAP_ONLY false
#endif

namespace rt {

// The head of every chunk; its bitmap of free slots follows it, then the slots.
struct alignas(64) ObjectArena::Chunk {
  ObjectArena* owner = nullptr;  // the arena the chunk belongs to
  uint32_t slot = 0;      // slot size in bytes
  uint32_t count = 0;     // slots in the chunk
  uint32_t live = 0;      // slots handed out and not released
  uint32_t words = 0;     // bitmap words
  uint32_t lowest = 0;    // no bitmap word below this one has a free slot
  uint64_t* bits = nullptr;  // bit i of word w set: slot 64 w + i is free
  char* first = nullptr;     // slot 0
};

namespace {

constexpr bool kObjectsOnHeap = RT_ARENA_HEAP_ONLY;

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

void* mapChunk(bool huge) {
#if defined(__linux__)
  // Twice the size, then the unaligned head and tail go back: an aligned chunk of untouched pages.
  const size_t n = ObjectArena::kChunkBytes;
  void* raw = mmap(nullptr, 2 * n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + n - 1) & ~(uintptr_t{n} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (aligned + n < start + 2 * n) munmap(reinterpret_cast<void*>(aligned + n), start + 2 * n - (aligned + n));
#if defined(MADV_HUGEPAGE)
  if (huge) madvise(reinterpret_cast<void*>(aligned), n, MADV_HUGEPAGE);  // advice only: ignored where unsupported
#endif
  return reinterpret_cast<void*>(aligned);
#else
  (void)huge;
  void* p = std::aligned_alloc(ObjectArena::kChunkBytes, ObjectArena::kChunkBytes);
  if (!p) throw std::bad_alloc();
  return p;
#endif
}

void unmapChunk(void* p) {
#if defined(__linux__)
  munmap(p, ObjectArena::kChunkBytes);
#else
  std::free(p);
#endif
}

}  // namespace

ObjectArena::~ObjectArena() {
  for (SizeClass& c : classes_) {
    for (Chunk* chunk : c.chunks) {
      RT_ARENA_UNPOISON(chunk, kChunkBytes);
      unmapChunk(chunk);
    }
    if (c.spare) {
      RT_ARENA_UNPOISON(c.spare, kChunkBytes);
      unmapChunk(c.spare);
    }
  }
}

void* ObjectArena::allocateFrom(ObjectArena& arena, size_t size) {
  if constexpr (kObjectsOnHeap) return ::operator new(size);
  return arena.allocate(size);
}

void ObjectArena::releaseToOwner(void* p, size_t size) {
  if constexpr (kObjectsOnHeap) {
    ::operator delete(p);
  } else if (size > kMaxSlot) {
    ::operator delete(p);
  } else if (p) {
    reinterpret_cast<Chunk*>(address(p) & ~(uintptr_t{kChunkBytes} - 1))->owner->release(p, size);
  }
}

size_t ObjectArena::slotSize(size_t size) {
  if (size > kMaxSlot) return size;
  if (size <= kFineSlots) return size <= 16 ? 16 : (size + 15) & ~size_t{15};
  return (size + 63) & ~size_t{63};
}

size_t ObjectArena::classOf(size_t size) {
  const size_t slot = slotSize(size);
  return slot <= kFineSlots ? slot / 16 - 1 : kFineSlots / 16 + (slot - kFineSlots) / 64 - 1;
}

void* ObjectArena::take(Chunk& chunk) {
  for (uint32_t w = chunk.lowest; w < chunk.words; ++w) {
    if (uint64_t word = chunk.bits[w]) {
      const int bit = __builtin_ctzll(word);
      chunk.bits[w] = word & (word - 1);
      chunk.lowest = w;
      ++chunk.live;
      void* p = chunk.first + (size_t{w} * 64 + static_cast<size_t>(bit)) * chunk.slot;
      RT_ARENA_UNPOISON(p, chunk.slot);
      return p;
    }
  }
  chunk.lowest = chunk.words;
  return nullptr;
}

ObjectArena::Chunk* ObjectArena::newChunk(SizeClass& c, uint32_t slot) {
  void* memory;
  if (c.spare) {
    memory = c.spare;
    c.spare = nullptr;
  } else {
    // A size's first chunk stays in small pages, so a size with few objects keeps only the pages it touches.
    memory = mapChunk(!c.chunks.empty());
    ++chunks_;
  }
  // The bitmap takes whole cache lines after the head, so slots of a multiple of 64 bytes stay 64-byte aligned.
  const size_t room = kChunkBytes - sizeof(Chunk);
  const size_t bitmapBytes = ((room / slot + 63) / 64 * 8 + 63) / 64 * 64;
  const uint32_t count = static_cast<uint32_t>((room - bitmapBytes) / slot);
  RT_ARENA_UNPOISON(memory, sizeof(Chunk) + bitmapBytes);
  Chunk* chunk = new (memory) Chunk;
  chunk->owner = this;
  chunk->slot = slot;
  chunk->count = count;
  chunk->words = (count + 63) / 64;
  chunk->bits = reinterpret_cast<uint64_t*>(static_cast<char*>(memory) + sizeof(Chunk));
  chunk->first = static_cast<char*>(memory) + sizeof(Chunk) + bitmapBytes;
  for (uint32_t w = 0; w < chunk->words; ++w) chunk->bits[w] = ~uint64_t{0};
  if (count % 64) chunk->bits[chunk->words - 1] = (uint64_t{1} << (count % 64)) - 1;
  RT_ARENA_POISON(chunk->first, kChunkBytes - sizeof(Chunk) - bitmapBytes);
  c.chunks.push_back(chunk);
  return chunk;
}

void ObjectArena::freeChunk(SizeClass& c, Chunk* chunk) {
  c.chunks.erase(std::find(c.chunks.begin(), c.chunks.end(), chunk));
  if (!c.spare) {
    RT_ARENA_POISON(chunk, kChunkBytes);
    c.spare = chunk;
    return;
  }
  RT_ARENA_UNPOISON(chunk, kChunkBytes);
  unmapChunk(chunk);
  --chunks_;
}

void* ObjectArena::allocate(size_t size) {
  if (size > kMaxSlot) return ::operator new(size);
  SizeClass& c = classes_[classOf(size)];
  void* p = c.current ? take(*c.current) : nullptr;
  if (!p) {
    // The current chunk is full: the lowest other with room, else a new one.
    c.current = nullptr;
    for (Chunk* chunk : c.chunks)
      if (chunk->live < chunk->count && (!c.current || chunk < c.current)) c.current = chunk;
    if (!c.current) c.current = newChunk(c, static_cast<uint32_t>(slotSize(size)));
    p = take(*c.current);
  }
  liveBytes_ += c.current->slot;
  return p;
}

void ObjectArena::release(void* p, size_t size) {
  if (!p) return;
  if (size > kMaxSlot) {
    ::operator delete(p);
    return;
  }
  SizeClass& c = classes_[classOf(size)];
  auto* chunk = reinterpret_cast<Chunk*>(address(p) & ~(uintptr_t{kChunkBytes} - 1));
  const size_t index = static_cast<size_t>(static_cast<char*>(p) - chunk->first) / chunk->slot;
  RT_ASSERT(chunk->slot == slotSize(size) && index < chunk->count && !(chunk->bits[index / 64] >> (index % 64) & 1),
            "a slot goes back to the arena once, with its own size");
  chunk->bits[index / 64] |= uint64_t{1} << (index % 64);
  chunk->lowest = std::min(chunk->lowest, static_cast<uint32_t>(index / 64));
  RT_ARENA_POISON(p, chunk->slot);
  --chunk->live;
  liveBytes_ -= chunk->slot;
  if (chunk->live == 0 && chunk != c.current && c.current) {
    freeChunk(c, chunk);
    return;
  }
  if (!c.current || chunk < c.current) c.current = chunk;  // lowest address first
}

}  // namespace rt
