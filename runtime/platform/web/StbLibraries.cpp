// The one translation unit that compiles the stb libraries' implementations; everything else includes their
// headers only. Their own code is theirs: its warnings are not ours to fix, so they are off for it alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

// stb_vorbis allocates through StbVorbisHeap; the C headers it includes come first, so the mapping reaches its
// own code only.
#include <alloca.h>
#include <assert.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/platform/web/StbVorbisHeap.h"
// Its codebook setup (lookup1_values, the only user of pow) converts pow(r + 1, dimensions) to int, which a
// stream can make far larger than an int holds (undefined, a trap in WebAssembly). A codebook has fewer than
// 2^24 entries, so a power held at 2^30 compares with them just as the true one does.
static double stbVorbisPow(double base, double exponent) {
  const double p = pow(base, exponent);
  return p < 1073741824.0 ? p : 1073741824.0;
}
#define pow(base, exponent) stbVorbisPow(base, exponent)
#define malloc(size) ::rt::platform::StbVorbisHeap::allocate(size)
#define realloc(block, size) ::rt::platform::StbVorbisHeap::reallocate(block, size)
#define free(block) ::rt::platform::StbVorbisHeap::release(block)
#undef STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>
#undef pow
#undef malloc
#undef realloc
#undef free

#pragma GCC diagnostic pop
