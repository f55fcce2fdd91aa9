#pragma once
// Small builders shared by the transition tests: a headless engine stepping
// exactly one fixed step per frame, block templates, and grids built straight
// through an order's Setup.
#include <map>
#include <utility>
#include <vector>

#include "runtime/base/Curve.h"
#include "runtime/Engine.h"
#include "transitions/TransitionBlock.h"
#include "transitions/TransitionOrder.h"

namespace transitions::testing {

/// (row, column) of a grid cell.
using Cell = std::pair<int, int>;

/// One fixed step of 0.02 s per frame, seeded.
inline rt::EngineConfig stepConfig(uint64_t seed = 7) {
  rt::EngineConfig c;
  c.seed = seed;
  c.fixedDelta = 0.02f;
  c.frameDelta = 0.02;
  return c;
}

/// A dormant block template playing for one second, its six curves without keys unless set afterwards.
inline rt::GameObject& blockTemplate(rt::Engine& engine, const char* name = "Block") {
  rt::GameObject& t = engine.createDormant(name, nullptr, nullptr, true);
  t.addComponent<TransitionBlock>().editSettings()._animationTime = 1;
  return t;
}

/// Creates an order object of type T, lets configure set its fields, and builds a columns x rows grid of block size 1.
template <class T, class Configure>
T& buildOrder(rt::Engine& engine, int columns, int rows, Configure configure,
              TransitionType type = TransitionType::Out, rt::Camera* camera = nullptr) {
  rt::GameObject& block = blockTemplate(engine);
  T& order = engine.createObject("Order").addComponent<T>();
  configure(order);
  order.Setup(columns, rows, 1.0f, type, block, camera);
  return order;
}

/// The queued groups as cells.
inline std::vector<std::vector<Cell>> groupCells(const TransitionOrder& order) {
  std::map<const TransitionBlock*, Cell> where;
  for (int r = 0; r < order.rows(); ++r)
    for (int c = 0; c < order.columns(); ++c) where[order.blocks()[r][c].get()] = {r, c};
  std::vector<std::vector<Cell>> out;
  for (const auto& g : order.queuedGroups()) {
    out.emplace_back();
    for (const auto& b : g) out.back().push_back(where.at(b.get()));
  }
  return out;
}

/// A curve through (0, v0), (0.5, v1), (1, v2) with flat tangents.
inline rt::Curve threeKeys(float v0, float v1, float v2) {
  return rt::Curve({{0, v0, 0, 0}, {0.5f, v1, 0, 0}, {1, v2, 0, 0}});
}

}  // namespace transitions::testing
