/*
 * Replaces a Random setting in place with a drawn concrete value, through one template shared by
 * all the overloads.
 */
#include "transitions/orders/TransitionEnumRandomizer.h"

#include "runtime/base/Random.h"

namespace transitions {

namespace {
// The Random value of each enum is its count of concrete values.
template <class E>
void resolve(E& value) {
  constexpr int concrete = static_cast<int>(E::Random);
  if (value != E::Random) return;
  // The draw is cast straight back, so concrete values must run from 0 without gaps, with Random
  // directly after them.
  value = static_cast<E>(rt::Random::range(0, concrete));
}
}  // namespace

void TransitionEnumRandomizer::ResolveRandom(TransitionStartCorner& value) { resolve(value); }
void TransitionEnumRandomizer::ResolveRandom(TransitionStartSide& value) { resolve(value); }
void TransitionEnumRandomizer::ResolveRandom(TransitionDirection& value) { resolve(value); }
void TransitionEnumRandomizer::ResolveRandom(DiamondDirection& value) { resolve(value); }
void TransitionEnumRandomizer::ResolveRandom(SpiralDirection& value) { resolve(value); }

}  // namespace transitions
