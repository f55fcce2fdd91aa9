#include "transitions/TransitionBlockPlayer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <string>

#include "runtime/Engine.h"
#include "runtime/base/Error.h"
#include "runtime/base/Log.h"
#include "runtime/base/Random.h"
#include "transitions/TransitionBlock.h"

namespace transitions {

namespace {
// Last-written values start here so that the first application always writes.
constexpr float kNeverWritten = 3.4028235e38f;

// Only an identical value counts as the same; a NaN never does.
bool IsSameValue(float a, float b) { return std::fabs(a - b) < std::numeric_limits<float>::denorm_min(); }

// By memcpy rather than std::bit_cast, which the web toolchain's standard library lacks; compilers make it one move.
uint32_t bitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

TransitionBlockPlayer::TransitionBlockPlayer(size_t expectedRecords) {
  _records.reserve(expectedRecords);
  _cold.reserve(expectedRecords);
}

TransitionBlockPlayer::~TransitionBlockPlayer() {
  RT_ASSERT(_open == nullptr, "a cohort keeps its player");
}

TransitionBlockPlayer::Cohort::~Cohort() {
  if (player && player->_open == this) player->_open = nullptr;
}

uint32_t TransitionBlockPlayer::AddRecord() {
  _records.emplace_back();
  _cold.emplace_back();
  return static_cast<uint32_t>(_records.size() - 1);
}

void TransitionBlockPlayer::StartUp(uint32_t record, TransitionBlock& block, const Settings& settings, float t) {
  RT_ASSERT(record < _records.size(), "a block's record index lies outside its player");
  Record& r = _records[record];
  ColdRecord& cold = _cold[record];
  if (!_world) {
    _world = &block.world();
    _departuresSeen = _world->departures();
  }
  rt::Transform& placement = block.transform();
  rt::SpriteRenderer* renderer = block.getComponent<rt::SpriteRenderer>();
  r.placement = &placement.localStorage();
  r.tint = renderer ? &renderer->colorStorage() : nullptr;
  cold.block = &block;
  cold.renderer = reinterpret_cast<uintptr_t>(renderer);
  r.baseScale = placement.localScale();
  r.basePosition = placement.localPosition();
  r.baseAngle = placement.localEulerAngles().z;
  r.lastScaleX = r.lastScaleY = kNeverWritten;
  r.lastPositionX = r.lastPositionY = kNeverWritten;
  r.lastAngle = kNeverWritten;
  r.lastAlpha = kNeverWritten;
  Samples v;
  Sample(*settings, t, v);
  RotationCache q;
  Apply(record, *settings, v, q);  // a missing renderer raises the runtime's error out of the start-up
}

void TransitionBlockPlayer::StartPlay(const Ref& self, uint32_t record,
                                      TransitionBlock& block, const Settings& shared) {
  RT_ASSERT(self.get() == this, "a play is started through the player's own shared pointer");
  if (block.isDestroying()) return;  // a destroyed component starts no routine
  rt::Engine& engine = rt::Engine::current();
  // The throttled play draws its phase first, as the start of its routine would.
  const TransitionBlockSettings& settings = *shared;
  int counter = settings._skipEveryXBlockUpdates == 1 ? 0 : rt::Random::range(0, settings._skipEveryXBlockUpdates);
  const float delta = rt::Time::deltaTime();
  RefreshRenderers();

  if (!(0.0f < settings._animationTime)) {
    // No time to play: the end pose at once, and the play is over within this call.
    Samples end;
    Sample(settings, settings._transitionType == TransitionType::Out ? 1.0f : 0.0f, end);
    RotationCache q;
    try {
      Apply(record, settings, end, q);
    } catch (const std::exception& e) {
      rt::Log::error(block.describe() + " in routine: " + e.what());
    }
    return;
  }

  CohortRef c(_open);
  if (!c || c->done || c->startStep != engine.fixedStepCount() || c->firstDeltaBits != bitsOf(delta) ||
      !SameSettings(c->settings, shared)) {
    c = CohortRef(new Cohort);
    c->settings = shared;
    c->startStep = engine.fixedStepCount();
    c->firstDeltaBits = bitsOf(delta);
    c->elapsed = 0.0f + delta;
    c->advancedAt = c->startStep;
    c->player = self;
    _open = c.get();
  }
  const TransitionBlockSettings& s = *c->settings;

  Play p{record, counter, {}};
  bool apply = true;
  if (s._skipEveryXBlockUpdates != 1) {
    if (p.counter < s._skipEveryXBlockUpdates) ++p.counter;
    else apply = false, p.counter = 1;
  }
  if (apply) {
    Sample(s, PlayTime(s, 0.0f), c->samples);
    try {
      Apply(record, s, c->samples, c->rotation);
    } catch (const std::exception& e) {
      rt::Log::error(block.describe() + " in routine: " + e.what());
      return;  // the play ended at its first step
    }
  }
  const uint32_t index = static_cast<uint32_t>(c->plays.size());
  c->plays.push_back(p);
  rt::RoutineRef ref = block.startRoutine(Follow(c, index));
  c->plays[index].routine = ref;
}

rt::Routine TransitionBlockPlayer::Follow(CohortRef c, uint32_t play) {
  while (!c->done) {
    const uint32_t l = c->leader;
    if (l != play && l != kNoPlay) {
      rt::RoutineRef leader = c->plays[l].routine;  // a copy: the play list may grow while this waits
      if (leader.running()) {
        co_await leader;
        continue;
      }
    }
    c->leader = play;
    CatchUp(*c);
    if (c->done) break;
    co_await rt::NextFixedStep{};
    Step(*c, rt::Time::deltaTime(), rt::Engine::current().fixedStepCount());
  }
}

void TransitionBlockPlayer::CatchUp(Cohort& c) {
  // Steps that ran while the cohort had no leader: the leader was stopped before its turn.
  rt::Engine& engine = rt::Engine::current();
  const uint64_t now = engine.fixedStepCount();
  for (uint64_t n = c.advancedAt + 1; n <= now && !c.done; ++n) Step(c, engine.fixedDeltaTime(), n);
}

void TransitionBlockPlayer::Step(Cohort& c, float delta, uint64_t stepNumber) {
  TransitionBlockPlayer& player = *c.player;
  const rt::Engine& engine = rt::Engine::current();
  player.RefreshRenderers();
  const TransitionBlockSettings& s = *c.settings;
  const bool ending = !(c.elapsed < s._animationTime);
  Sample(s, ending ? (s._transitionType == TransitionType::Out ? 1.0f : 0.0f) : PlayTime(s, c.elapsed), c.samples);
  const bool throttled = s._skipEveryXBlockUpdates != 1;
  // No routine has ended since the last look: every play seen live then still is, and its routine's slot need not
  // be read. A play that fails below ends its routine, so the next step looks again.
  const uint64_t ends = engine.routines().endCount();
  const bool endsSeen = ends == c.endsSeen;
  c.endsSeen = ends;
  const size_t n = c.plays.size();
  for (size_t i = 0; i < n; ++i) {
    Play& p = c.plays[i];
    if (endsSeen ? p.routine.generation() == 0 : !IsPlayLive(engine, p)) continue;
    if (throttled && !ending) {
      if (p.counter < s._skipEveryXBlockUpdates) {
        ++p.counter;
      } else {
        p.counter = 1;
        continue;
      }
    }
    try {
      player.Apply(p.record, s, c.samples, c.rotation);
    } catch (const std::exception& e) {
      player.Fail(p, e);
    }
  }
  if (ending) {
    c.done = true;
  } else {
    c.elapsed += delta;
    c.advancedAt = stepNumber;
  }
}

float TransitionBlockPlayer::PlayTime(const TransitionBlockSettings& s, float elapsed) {
  float f = elapsed / s._animationTime;
  return s._transitionType == TransitionType::Out ? f : 1.0f - f;
}

void TransitionBlockPlayer::Sample(const TransitionBlockSettings& s, float t, Samples& out) {
  const uint32_t bits = bitsOf(t);
  if (out.valid && out.timeBits == bits) return;
  out.timeBits = bits;
  out.valid = true;
  if (s._useScale) out.xScale = s._xScaleOverTime.evaluate(t), out.yScale = s._yScaleOverTime.evaluate(t);
  if (s._usePosition)
    out.xPosition = s._xPositionOverTime.evaluate(t), out.yPosition = s._yPositionOverTime.evaluate(t);
  if (s._useRotation) out.turn = s._rotationOverTime.evaluate(t) * 360.0f;
  if (s._useAlpha) out.alpha = s._alphaOverTime.evaluate(t);
}

void TransitionBlockPlayer::Apply(uint32_t index, const TransitionBlockSettings& s, const Samples& v,
                                  RotationCache& q) {
  Record& r = _records[index];
  if (s._useScale) {
    float sx = r.baseScale.x * v.xScale;
    float sy = r.baseScale.y * v.yScale;
    if (!IsSameValue(sx, r.lastScaleX) || !IsSameValue(sy, r.lastScaleY)) {
      r.placement->scale = {sx, sy, r.baseScale.z};
      ++r.placement->version;  // as the placement's setters do: the drawing composes it again
      r.lastScaleX = sx;
      r.lastScaleY = sy;
    }
  }
  if (s._usePosition) {
    float px = r.basePosition.x + v.xPosition * r.baseScale.x;
    float py = r.basePosition.y + v.yPosition * r.baseScale.y;
    if (!IsSameValue(px, r.lastPositionX) || !IsSameValue(py, r.lastPositionY)) {
      r.placement->position = {px, py, r.basePosition.z};
      ++r.placement->version;
      r.lastPositionX = px;
      r.lastPositionY = py;
    }
  }
  if (s._useRotation) {
    float a = r.baseAngle + v.turn;
    if (!IsSameValue(a, r.lastAngle)) {
      const uint32_t bits = bitsOf(a);
      if (!q.valid || q.angleBits != bits) {
        q.rotation = rt::Quat::fromEuler({0, 0, a});
        q.angleBits = bits;
        q.valid = true;
      }
      r.placement->rotation = q.rotation;
      ++r.placement->version;
      r.lastAngle = a;
    }
  }
  if (s._useAlpha) {
    float alpha = v.alpha;
    if (!IsSameValue(alpha, r.lastAlpha)) {
      rt::Color* tint = r.tint;
      // Gone or going: the runtime's error for a missing component, as the block's own routine would raise.
      if (!tint) rt::raiseMissingReference(rt::SpriteRenderer::kHandleName);
      tint->a = alpha;
      r.lastAlpha = alpha;
    }
  }
}

void TransitionBlockPlayer::Fail(Play& p, const std::exception& e) {
  TransitionBlock* block = _cold[p.record].block.get();
  rt::Log::error((block ? block->describe() : std::string("engine")) + " in routine: " + e.what());
  p.routine.stop();
  p.routine = {};
}

void TransitionBlockPlayer::RefreshRenderers() {
  if (!_world) return;  // no block has started yet
  const uint64_t departures = _world->departures();
  if (departures == _departuresSeen) return;
  _departuresSeen = departures;
  for (size_t i = 0; i < _records.size(); ++i) {
    rt::SpriteRenderer* renderer = CachedRenderer(_cold[i]);
    _records[i].tint = renderer ? &renderer->colorStorage() : nullptr;
  }
}

rt::SpriteRenderer* TransitionBlockPlayer::CachedRenderer(const ColdRecord& cold) const {
  if (cold.renderer == 0) return nullptr;
  TransitionBlock* block = cold.block.get();
  if (!block) return nullptr;
  for (const auto& c : block->gameObject().components()) {
    if (reinterpret_cast<uintptr_t>(c.get()) != cold.renderer || c->isDestroying()) continue;
    // The address is the cached renderer's unless that was freed and another component made there since.
    return dynamic_cast<rt::SpriteRenderer*>(c.get());
  }
  return nullptr;
}

bool TransitionBlockPlayer::IsPlayLive(const rt::Engine& engine, Play& p) {
  if (p.routine.generation() == 0) return false;  // seen ended before
  if (!engine.routines().running(p.routine)) {
    p.routine = {};
    return false;
  }
  return true;
}

bool TransitionBlockPlayer::SameSettings(const Settings& sa, const Settings& sb) {
  if (sa.sharesWith(sb)) return true;  // the clones of one configured block, none changed since
  const TransitionBlockSettings& a = *sa;
  const TransitionBlockSettings& b = *sb;
  return bitsOf(a._animationTime) == bitsOf(b._animationTime) && a._transitionType == b._transitionType &&
         a._skipEveryXBlockUpdates == b._skipEveryXBlockUpdates && a._useScale == b._useScale &&
         a._usePosition == b._usePosition && a._useRotation == b._useRotation && a._useAlpha == b._useAlpha &&
         a._xScaleOverTime == b._xScaleOverTime && a._yScaleOverTime == b._yScaleOverTime &&
         a._xPositionOverTime == b._xPositionOverTime && a._yPositionOverTime == b._yPositionOverTime &&
         a._rotationOverTime == b._rotationOverTime && a._alphaOverTime == b._alphaOverTime;
}

}  // namespace transitions
