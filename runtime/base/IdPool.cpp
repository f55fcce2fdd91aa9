#include "runtime/base/IdPool.h"

namespace rt::detail {

namespace {
uint32_t g_nextGeneration = 1;  // shared by every pool
}

uint32_t nextGeneration() {
  uint32_t generation = g_nextGeneration++;
  if (g_nextGeneration == 0) g_nextGeneration = 1;
  return generation;
}

}  // namespace rt::detail
