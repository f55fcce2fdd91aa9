#include "transitions/TransitionOrder.h"

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"

namespace transitions {

void TransitionOrder::Reflect(rt::TypeBuilder<TransitionOrder>& t) {
  t.name("TransitionOrder").describe("Base of the transition orders; not placed on objects itself.");
}

void TransitionOrder::Setup(int columns, int rows, float blockSize, TransitionType type,
                            rt::GameObject& configuredBlock, rt::Camera* camera) {
  RT_ASSERT(columns >= 1 && rows >= 1, "a transition grid needs at least one column and one row");
  _transitionType = type;
  _columns = columns;
  _rows = rows;
  _blockSize = blockSize;
  _camera = camera;
  _placement = &transform();
  _centerColumn = columns / 2;
  _centerRow = rows / 2;

  _player = TransitionBlockPlayer::Make(static_cast<size_t>(rows) * static_cast<size_t>(columns));
  _blocks.assign(static_cast<size_t>(rows), std::vector<rt::Handle<TransitionBlock>>(static_cast<size_t>(columns)));
  float half = blockSize * 0.5f;
  float xOffset = half - static_cast<float>(columns) * half;
  float yOffset = half - static_cast<float>(rows) * half;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      _blocks[static_cast<size_t>(row)][static_cast<size_t>(column)] =
          CreateBlock(row, column, xOffset, yOffset, configuredBlock);

  _groups.clear();
  BuildGroups();
  LayOutInPlayOrder();

  size_t n = _groups.size();
  if (n == 0) {
    rt::Log::warning(describe() + " produced no groups: the transition will not start any block");
    return;
  }
  _groupStep = 1.0f / static_cast<float>(n);
  _nextGroupAt = _groupStep * 0.5f;
  if (camera && camera->orthographic()) _referenceOrthographicSize = camera->orthographicSize();
}

rt::Handle<TransitionBlock> TransitionOrder::CreateBlock(int row, int column, float xOffset, float yOffset,
                                                         const rt::GameObject& configuredBlock) {
  rt::Engine& engine = this->engine();
  rt::Vec3 position{_blockSize * static_cast<float>(column) + xOffset, _blockSize * static_cast<float>(row) + yOffset, 0};
  rt::GameObject& clone = engine.instantiate(configuredBlock, position, rt::Quat::identity());
  clone.transform().setLocalScale({_blockSize, _blockSize, 0});
  clone.transform().setParent(_placement, true);
  TransitionBlock* block = clone.getComponent<TransitionBlock>();
  if (block) block->AttachToPlayer(_player, _player->AddRecord());
  return block;
}

void TransitionOrder::LayOutInPlayOrder() {
  const size_t cells = static_cast<size_t>(_rows) * static_cast<size_t>(_columns);
  // The blocks in the order they were built (record k is the k-th); a cell without one leaves the grid as built.
  std::vector<TransitionBlock*> built(cells, nullptr);
  for (size_t cell = 0; cell < cells; ++cell) {
    TransitionBlock* b = _blocks[cell / static_cast<size_t>(_columns)][cell % static_cast<size_t>(_columns)].get();
    if (!b || b->record() != cell) return;
    built[cell] = b;
  }
  // The cells in play order: first appearance in the groups, then the cells no group plays.
  std::vector<uint32_t> playOrder;
  playOrder.reserve(cells);
  std::vector<uint8_t> listed(cells, 0);
  for (const Group& group : _groups)
    for (const auto& h : group)
      if (TransitionBlock* b = h.get(); b && !listed[b->record()]) {
        listed[b->record()] = 1;
        playOrder.push_back(b->record());
      }
  for (uint32_t cell = 0; cell < cells; ++cell)
    if (!listed[cell]) playOrder.push_back(cell);
  // Block k moves to cell playOrder[k], taking that cell's placement.
  std::vector<rt::Vec3> positions(cells);
  for (size_t cell = 0; cell < cells; ++cell) positions[cell] = built[cell]->transform().localPosition();
  std::vector<rt::Handle<TransitionBlock>> at(cells);  // the block now at each cell
  for (size_t k = 0; k < cells; ++k) {
    const uint32_t cell = playOrder[k];
    built[k]->transform().setLocalPosition(positions[cell]);
    at[cell] = built[k];
    _blocks[cell / static_cast<size_t>(_columns)][cell % static_cast<size_t>(_columns)] = built[k];
  }
  for (Group& group : _groups)
    for (auto& h : group)
      if (TransitionBlock* b = h.get()) h = at[b->record()];
}

void TransitionOrder::EnqueueGroup(Group group) {
  if (group.empty()) return;
  _groups.push_back(std::move(group));
}

void TransitionOrder::EnqueueBlock(rt::Handle<TransitionBlock> block) { _groups.push_back(Group{block}); }

void TransitionOrder::Advance(float progress) {
  // The running single-precision sum can reach 1 before the last of many
  // groups; the final call with 1 must still start every group left.
  bool finish = progress >= 1.0f;
  while (finish || (_nextGroupAt <= progress && _nextGroupAt < 1.0f)) {
    if (_groups.empty()) return;
    _nextGroupAt += _groupStep;
    Group group = std::move(_groups.front());
    _groups.pop_front();
    StartGroup(group);
  }
}

void TransitionOrder::StartGroup(const Group& group) {
  for (const auto& block : group)
    if (TransitionBlock* b = block.get()) b->StartAnimation();  // a block destroyed on its own has nothing to play
}

std::vector<float> TransitionOrder::queuedGroupStarts() const {
  std::vector<float> starts;
  starts.reserve(_groups.size());
  float at = _nextGroupAt;
  for (size_t i = 0; i < _groups.size(); ++i) {
    starts.push_back(at);
    at += _groupStep;
  }
  return starts;
}

void TransitionOrder::onUpdate() {
  rt::Camera* camera = _camera.get();
  // Without a reference size (no groups, or a camera that was perspective at set-up) there is nothing to follow.
  if (!camera || !camera->orthographic() || _referenceOrthographicSize == 0 || !_placement) return;
  float s = camera->orthographicSize() / _referenceOrthographicSize;
  _placement->setLocalScale(rt::Vec3{1, 1, 1} * s);
}

}  // namespace transitions
