/*
 * Gives the runtime's reflection the transition system's component types from a single list macro
 * that takes another macro as its argument. The list is expanded twice: in a function body, where
 * registration happens when that function is called, and at file scope, where the definitions are
 * made at compile time. A type added to the list gets both, and one left out gets neither.
 */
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

// The library's component types, each named once: registered in this order, and each typeOf emitted out of
// line for files that add these components through GameObject.h alone.
#define TRANSITIONS_COMPONENT_TYPES(X) \
  X(transitions::TransitionBlock)             \
  X(transitions::TransitionOrder)             \
  X(transitions::TransitionSetup)             \
  X(transitions::Transitioner)                \
  X(transitions::YourGameLogic)               \
  X(transitions::TransitionOrderAllAtOnce)    \
  X(transitions::TransitionOrderCheckerBoard) \
  X(transitions::TransitionOrderRandom)       \
  X(transitions::TransitionOrderCornerWipe)   \
  X(transitions::TransitionOrderSideWipe)     \
  X(transitions::TransitionOrderLines)        \
  X(transitions::TransitionOrderDiamond)      \
  X(transitions::TransitionOrderSpiral)       \
  X(transitions::TransitionOrderTeeth)

namespace transitions {

// The entries follow one another with no separator, so the macro passed in must end its own
// statement.
void registerTransitionTypes() { TRANSITIONS_COMPONENT_TYPES(RT_REGISTER_TYPE) }

}  // namespace transitions

// Expanded outside the namespace, which is why the list spells every type with its transitions::
// prefix.
TRANSITIONS_COMPONENT_TYPES(RT_EMIT_TYPE_OF)
