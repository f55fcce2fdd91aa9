#pragma once
#include "transitions/TransitionOrder.h"

namespace transitions {

/// Random groups of a configured size, drawn anew for every transition.
class TransitionOrderRandom : public TransitionOrder {
 public:
  /// Registers the order and its group size (1 to 50) for scene data.
  static void Reflect(rt::TypeBuilder<TransitionOrderRandom>& t);

  int _blocksPerGroup = 1;  // a value below 1 set in code counts as 1

 protected:
  /// One draw per block from the shared generator; ceil(W*H / size) groups.
  void BuildGroups() override;
};

}  // namespace transitions
