#include "transitions/Register.h"

#include "runtime/core/Reflection.h"
#include "transitions/TransitionBlock.h"
#include "transitions/TransitionOrder.h"
#include "transitions/TransitionSetup.h"
#include "transitions/Transitioner.h"
#include "transitions/YourGameLogic.h"
#include "transitions/orders/TransitionOrderAllAtOnce.h"
#include "transitions/orders/TransitionOrderCheckerBoard.h"
#include "transitions/orders/TransitionOrderCornerWipe.h"
#include "transitions/orders/TransitionOrderDiamond.h"
#include "transitions/orders/TransitionOrderLines.h"
#include "transitions/orders/TransitionOrderRandom.h"
#include "transitions/orders/TransitionOrderSideWipe.h"
#include "transitions/orders/TransitionOrderSpiral.h"
#include "transitions/orders/TransitionOrderTeeth.h"

namespace transitions {

void registerTransitionTypes() {
  rt::typeOf<TransitionBlock>();
  rt::typeOf<TransitionOrder>();
  rt::typeOf<TransitionSetup>();
  rt::typeOf<Transitioner>();
  rt::typeOf<YourGameLogic>();
  rt::typeOf<TransitionOrderAllAtOnce>();
  rt::typeOf<TransitionOrderCheckerBoard>();
  rt::typeOf<TransitionOrderRandom>();
  rt::typeOf<TransitionOrderCornerWipe>();
  rt::typeOf<TransitionOrderSideWipe>();
  rt::typeOf<TransitionOrderLines>();
  rt::typeOf<TransitionOrderDiamond>();
  rt::typeOf<TransitionOrderSpiral>();
  rt::typeOf<TransitionOrderTeeth>();
}

}  // namespace transitions

// Out-of-line copies for files that add these components through GameObject.h alone.
RT_EMIT_TYPE_OF(transitions::TransitionBlock)
RT_EMIT_TYPE_OF(transitions::TransitionOrder)
RT_EMIT_TYPE_OF(transitions::TransitionSetup)
RT_EMIT_TYPE_OF(transitions::Transitioner)
RT_EMIT_TYPE_OF(transitions::YourGameLogic)
RT_EMIT_TYPE_OF(transitions::TransitionOrderAllAtOnce)
RT_EMIT_TYPE_OF(transitions::TransitionOrderCheckerBoard)
RT_EMIT_TYPE_OF(transitions::TransitionOrderRandom)
RT_EMIT_TYPE_OF(transitions::TransitionOrderCornerWipe)
RT_EMIT_TYPE_OF(transitions::TransitionOrderSideWipe)
RT_EMIT_TYPE_OF(transitions::TransitionOrderLines)
RT_EMIT_TYPE_OF(transitions::TransitionOrderDiamond)
RT_EMIT_TYPE_OF(transitions::TransitionOrderSpiral)
RT_EMIT_TYPE_OF(transitions::TransitionOrderTeeth)
