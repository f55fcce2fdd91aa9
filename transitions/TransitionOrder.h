#pragma once
// The base of the transition orders. It owns the grid of blocks (cloned from a
// configured block into every cell, centred on the order object), asks the
// concrete order once to split the blocks into a queue of groups, and starts
// the groups one after another as the transition's progress runs from 0 to 1,
// group k of n at the first progress >= (k + 0.5) / n.
//
// Grid coordinates: [row][column], row 0 at the bottom of the view and column
// 0 at the left; IsInGrid takes (column, row).
//
// Once the groups are known, the blocks are handed out to the cells in play
// order: the block built first takes the first cell to play, and so on (cells
// that no group plays come last, in grid order). The blocks are identical
// clones but for their cell, so nothing shows of it, except that the blocks'
// records, placements and tints then lie in memory in the order the groups
// play them, and a step streams through them whatever the order's shape.
#include <deque>
#include <memory>
#include <vector>

#include "runtime/draw/Camera.h"
#include "runtime/core/Component.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"
#include "transitions/TransitionBlock.h"
#include "transitions/TransitionTypes.h"

namespace transitions {

/// Abstract base of the nine transition orders.
class TransitionOrder : public rt::Component {
 public:
  /// Blocks started together, in list order.
  using Group = std::vector<rt::Handle<TransitionBlock>>;
  /// The grid, indexed [row][column].
  using Grid = std::vector<std::vector<rt::Handle<TransitionBlock>>>;

  /// Registers the abstract type so that lookups by the base type work.
  static void Reflect(rt::TypeBuilder<TransitionOrder>& t);

  /// Builds the columns x rows grid from the configured block, fills the group queue and computes the pacing.
  void Setup(int columns, int rows, float blockSize, TransitionType type, rt::GameObject& configuredBlock,
             rt::Camera* camera);
  /// Starts every queued group whose start point the progress has reached; 1 or more starts all that remain.
  void Advance(float progress);

  /// The groups not yet started, in queue order.
  const std::deque<Group>& queuedGroups() const { return _groups; }
  /// The progress at which each queued group starts, in queue order (the pacing's running sum).
  std::vector<float> queuedGroupStarts() const;
  /// The grid, indexed [row][column].
  const Grid& blocks() const { return _blocks; }
  /// Number of columns.
  int columns() const { return _columns; }
  /// Number of rows.
  int rows() const { return _rows; }
  /// Edge length of one cell in the order object's frame.
  float blockSize() const { return _blockSize; }

 protected:
  TransitionOrder() = default;
  /// Fills the queue with the order's groups; called once by Setup on a complete grid and an empty queue.
  virtual void BuildGroups() = 0;
  /// True when 0 <= column < _columns and 0 <= row < _rows.
  bool IsInGrid(int column, int row) const { return column >= 0 && column < _columns && row >= 0 && row < _rows; }
  /// Appends a group; an empty list is dropped and does not count.
  void EnqueueGroup(Group group);
  /// Appends a group of one block.
  void EnqueueBlock(rt::Handle<TransitionBlock> block);
  /// Follows an orthographic camera's zoom with the grid's scale.
  void onUpdate() final;

  int _columns = 0;
  int _rows = 0;
  float _blockSize = 0;
  Grid _blocks;
  TransitionType _transitionType = TransitionType::In;
  int _centerColumn = 0;
  int _centerRow = 0;

 private:
  rt::Handle<TransitionBlock> CreateBlock(int row, int column, float xOffset, float yOffset,
                                          const rt::GameObject& configuredBlock);
  static void StartGroup(const Group& group);
  void LayOutInPlayOrder();

  std::deque<Group> _groups;
  float _groupStep = 0;
  float _nextGroupAt = 0;
  rt::Transform* _placement = nullptr;  // the order object's own placement
  float _referenceOrthographicSize = 0;
  rt::Handle<rt::Camera> _camera;
  TransitionBlockPlayer::Ref _player;  // the blocks' records, in grid order
};

}  // namespace transitions
