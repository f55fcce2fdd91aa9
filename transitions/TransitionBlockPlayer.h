#pragma once
// Plays the blocks of one grid (or one lone block). The state of every block
// lives here in contiguous records, in grid order, so that a step walks memory
// in order instead of visiting every block component.
//
// Plays that start in the same step, after the same time increment and with
// equal settings see the same elapsed time at every later step, so they form a
// cohort: its curves are sampled once per step and the values shared by all of
// its plays. Each play still owns a routine on its block, so stopping the
// block's routines or destroying the block ends exactly that play. Only the
// routine of one play per cohort, its leader, waits for the fixed step and steps
// the whole cohort; the others wait for the leader to end. A follower woken by
// a leader that was stopped takes over and first applies the steps it missed.
//
// Each play applies its block exactly as a routine of its own would: the same
// curve times, the same write-on-change test against the block's last written
// values, the same throttling counter, the same end pose.
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/core/Handle.h"
#include "runtime/core/GameObject.h"
#include "runtime/base/Math.h"
#include "runtime/core/Routine.h"
#include "runtime/draw/SpriteRenderer.h"
#include "runtime/base/CopyOnWrite.h"
#include "transitions/CountedRef.h"
#include "transitions/TransitionBlockSettings.h"

namespace rt {
class Engine;
}  // namespace rt

namespace transitions {

class TransitionBlock;

/// Block records and running plays of one grid; shared by the grid's order and its blocks.
class TransitionBlockPlayer : public RefCounted {
 public:
  /// A counted reference to a player, one pointer wide (every block of a grid keeps one).
  using Ref = CountedRef<TransitionBlockPlayer>;

  /// A new player with room for that many records.
  static Ref Make(size_t expectedRecords = 1) { return Ref(new TransitionBlockPlayer(expectedRecords)); }
  ~TransitionBlockPlayer();
  /// What a play takes from its block when it starts: the block's settings, shared with it.
  using Settings = rt::CopyOnWrite<TransitionBlockSettings>;

  /// Appends the record of one more block and returns its index.
  uint32_t AddRecord();
  /// Number of records.
  size_t recordCount() const { return _records.size(); }

  /// Captures the block's rest placement and renderer into its record and shows the pose of curve time t.
  void StartUp(uint32_t record, TransitionBlock& block, const Settings& settings, float t);
  /// Starts one play of the block: its first step runs inside this call, later ones after each fixed step.
  void StartPlay(const Ref& self, uint32_t record, TransitionBlock& block,
                 const Settings& settings);

 private:
  // One block's state, read and written at every step of its plays. A step reaches the block's placement and
  // tint through their stores, which lie densely in grid order, and never reads the block's objects.
  struct Record {
    rt::Transform::Local* placement = nullptr;  // the block's own placement: valid while one of its plays runs
    rt::Color* tint = nullptr;  // its renderer's; null once destroyed: re-resolved whenever any object departs
    rt::Vec3 baseScale{}, basePosition{};
    float baseAngle = 0;
    float lastScaleX = 0, lastScaleY = 0, lastPositionX = 0, lastPositionY = 0, lastAngle = 0, lastAlpha = 0;
  };
  // What a step needs only on its slow paths.
  struct ColdRecord {
    rt::Handle<TransitionBlock> block;
    // The renderer cached at start-up, by address only: it is followed once found live among the block's object's
    // components, so that the record holds no handle to it, and the renderer no entry in the handle table.
    uintptr_t renderer = 0;
  };
  // The curve values of one curve time, shared by every play of a cohort.
  struct Samples {
    uint32_t timeBits = 0;
    bool valid = false;
    float xScale = 0, yScale = 0, xPosition = 0, yPosition = 0, turn = 0, alpha = 0;  // turn: rotation x 360
  };
  // The rotation of the last angle written: grid blocks share their base angle, so one sine serves them all.
  struct RotationCache {
    uint32_t angleBits = 0;
    bool valid = false;
    rt::Quat rotation{};
  };
  struct Play {
    uint32_t record;
    int counter;             // the throttled play's step counter
    rt::RoutineRef routine;  // this play's own routine on its block; none once seen ended
  };
  struct Cohort : RefCounted {
    ~Cohort();
    Settings settings;
    uint64_t startStep = 0;    // fixed steps run when the cohort's plays started
    uint32_t firstDeltaBits = 0;
    float elapsed = 0;
    uint64_t advancedAt = 0;   // fixed step of the latest advance
    bool done = false;         // end poses applied
    uint64_t endsSeen = UINT64_MAX;  // the engine's routine end count when the plays' liveness was last known
    uint32_t leader = kNoPlay;
    std::vector<Play> plays;
    Samples samples;
    RotationCache rotation;
    Ref player;
  };
  using CohortRef = CountedRef<Cohort>;
  static constexpr uint32_t kNoPlay = UINT32_MAX;

  static rt::Routine Follow(CohortRef cohort, uint32_t play);
  // One step of every play of the cohort; delta is the step's time increment, stepNumber its fixed step.
  static void Step(Cohort& c, float delta, uint64_t stepNumber);
  // Applies the steps a new leader's predecessor missed.
  static void CatchUp(Cohort& c);
  static float PlayTime(const TransitionBlockSettings& s, float elapsed);
  static void Sample(const TransitionBlockSettings& s, float t, Samples& out);
  // Applies sampled values to one record, writing only what changed; raises the runtime's error when an
  // alpha write finds the renderer gone.
  void Apply(uint32_t index, const TransitionBlockSettings& s, const Samples& v, RotationCache& q);
  // Reports a play's error as its routine's end would, and ends the play.
  void Fail(Play& p, const std::exception& e);
  // Re-resolves every record's renderer when some object has been destroyed or freed since the last look.
  void RefreshRenderers();
  // The record's cached renderer while it lives on its live block's object, else null.
  rt::SpriteRenderer* CachedRenderer(const ColdRecord& cold) const;
  static bool IsPlayLive(const rt::Engine& engine, Play& p);
  static bool SameSettings(const Settings& a, const Settings& b);

  explicit TransitionBlockPlayer(size_t expectedRecords);

  std::vector<Record> _records;
  std::vector<ColdRecord> _cold;
  rt::World* _world = nullptr;  // the blocks' world, once the first has started; its departures are watched
  uint64_t _departuresSeen = 0;
  Cohort* _open = nullptr;  // the latest cohort, which plays of its own step may join; it clears this as it goes
};

}  // namespace transitions
