#pragma once
#include "transitions/TransitionOrder.h"

namespace transitions {

/// Two interleaved halves like a chess board: odd cells (row + column) first, then even ones.
class TransitionOrderCheckerBoard : public TransitionOrder {
 public:
  /// Registers the order for scene data.
  static void Reflect(rt::TypeBuilder<TransitionOrderCheckerBoard>& t);

 protected:
  /// Two groups, each listed column by column, bottom to top.
  void BuildGroups() override;
};

}  // namespace transitions
