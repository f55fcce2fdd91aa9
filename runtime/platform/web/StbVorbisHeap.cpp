/*
 * Backs stb_vorbis with the C heap while keeping a per-thread record of the blocks a decode holds.
 * Opening a Scope starts the recording and closing it frees the leftovers and empties the record,
 * so outside a decode lookups find nothing and calls go straight to the C heap.
 */
#include "runtime/platform/web/StbVorbisHeap.h"

#include <cstdlib>
#include <unordered_map>

#include "runtime/base/Error.h"

namespace rt::platform {

namespace {
// The blocks of the decode in progress and their sizes; decodes run on one thread at a time per thread.
struct Record {
  bool active = false;
  std::unordered_map<void*, size_t> blocks;
  size_t bytes = 0;
};
thread_local Record g_record;
}  // namespace

StbVorbisHeap::Scope::Scope() {
  RT_ASSERT(!g_record.active, "clip decodes through stb_vorbis do not nest");
  g_record.active = true;
}

StbVorbisHeap::Scope::~Scope() {
  for (auto& [block, size] : g_record.blocks) std::free(block);
  g_record.blocks.clear();
  g_record.bytes = 0;
  g_record.active = false;
}

void* StbVorbisHeap::allocate(size_t size) {
  if (!g_record.active) return std::malloc(size);
  // Compared by subtraction because bytes never exceeds kMaxBytes, so this cannot wrap as a sum
  // with a huge size could.
  if (size > kMaxBytes - g_record.bytes) return nullptr;
  void* block = std::malloc(size);
  if (!block) return nullptr;
  g_record.blocks[block] = size;
  g_record.bytes += size;
  return block;
}

void* StbVorbisHeap::reallocate(void* block, size_t size) {
  if (!block) return allocate(size);
  auto it = g_record.blocks.find(block);
  if (it == g_record.blocks.end()) return std::realloc(block, size);
  const size_t old = it->second;
  // Only the growth counts: with 40 MiB held, taking a block from 10 to 30 MiB needs 20 of the 24
  // MiB left and passes.
  if (size > old && size - old > kMaxBytes - g_record.bytes) return nullptr;
  void* moved = std::realloc(block, size);
  if (!moved && size) return nullptr;  // the old block stays, and stays recorded
  g_record.blocks.erase(it);
  g_record.bytes -= old;
  if (moved) {
    g_record.blocks[moved] = size;
    g_record.bytes += size;
  }
  return moved;
}

void StbVorbisHeap::release(void* block) {
  if (!block) return;
  if (auto it = g_record.blocks.find(block); it != g_record.blocks.end()) {
    g_record.bytes -= it->second;
    g_record.blocks.erase(it);
  }
  std::free(block);
}

}  // namespace rt::platform
