/*
 * Draws every value from one generator, built and seeded from entropy on first use. Integers and
 * floats advance the same state, so after a seed the results depend on the exact sequence of
 * calls: an added or dropped draw shifts the later ones.
 */
#include "runtime/base/Random.h"

#include <cmath>
#include <random>

namespace rt {

namespace {
// xoshiro256** : small, fast, and its output is the same on every platform,
// so a seeded run is reproducible everywhere.
struct Generator {
  uint64_t s[4];
  uint64_t draws = 0;
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t next() {
    ++draws;
    uint64_t result = rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
  }
  void seed(uint64_t x) {
    // The four words come from four different x through a one-to-one mix, so they are never all
    // zero, a state next() could not leave.
    for (auto& w : s) {  // splitmix64 spreads one seed over the state
      x += 0x9e3779b97f4a7c15ULL;
      uint64_t z = x;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      w = z ^ (z >> 31);
    }
    draws = 0;
  }
  Generator() {
    std::random_device rd;
    seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
  }
};

Generator& gen() {
  static Generator g;
  return g;
}

// Uniform in [0, bound) by rejection, so no value is favoured.
uint64_t below(uint64_t bound) {
  // limit is a multiple of bound, so below it each remainder is equally frequent. For bound 10,
  // UINT64_MAX % 10 is 5 and the six highest values are redrawn.
  uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  uint64_t x;
  do x = gen().next();
  while (x >= limit);
  return x % bound;
}

// The top 24 bits fit a float exactly, so the result stays below 1.
float unit() { return static_cast<float>(gen().next() >> 40) / static_cast<float>(1ULL << 24); }
}  // namespace

void Random::seed(uint64_t s) { gen().seed(s); }

void Random::seedFromEntropy() {
  std::random_device rd;
  gen().seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  return static_cast<int>(min + static_cast<int64_t>(below(span)));
}

float Random::range(float min, float max) {
  if (!(max > min)) return min;
  return min + (max - min) * unit();
}

uint64_t Random::draws() { return gen().draws; }

Color Random::hsvToRgb(float h, float s, float v, float a) {
  if (!std::isfinite(h)) h = 0;  // keeps the sector cast below defined
  h = h - std::floor(h);
  float h6 = h * 6;
  // A tiny negative hue can round to 1 when wrapped; h6 is then 6, and the remainder makes it
  // sector 0.
  int sector = static_cast<int>(h6) % 6;
  float f = h6 - std::floor(h6);
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
  }
}

Color Random::colorHSV(float hueMin, float hueMax, float satMin, float satMax, float valMin, float valMax,
                       float alphaMin, float alphaMax) {
  // Separate statements fix the draw order; the evaluation order of function arguments is
  // unspecified, so a seeded run could differ between compilers.
  float h = range(hueMin, hueMax);
  float s = range(satMin, satMax);
  float v = range(valMin, valMax);
  float a = range(alphaMin, alphaMax);
  return hsvToRgb(h, s, v, a);
}

}  // namespace rt
