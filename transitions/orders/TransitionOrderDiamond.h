#pragma once
#include "transitions/TransitionOrder.h"

namespace transitions {

/// Rings of equal step distance from the centre block, grown outward or shrunk inward.
class TransitionOrderDiamond : public TransitionOrder {
 public:
  /// Registers the order and its direction for scene data.
  static void Reflect(rt::TypeBuilder<TransitionOrderDiamond>& t);

  DiamondDirection _direction = DiamondDirection::Inward;

 protected:
  /// (W + H) / 2 groups, one ring each; Outward starts at the centre, Inward at the corners.
  void BuildGroups() override;
  /// The blocks with |row - centre row| + |column - centre column| == radius, each once.
  Group GetDiamondRing(int radius) const;
};

}  // namespace transitions
