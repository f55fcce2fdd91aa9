#include "ads/Register.h"

#include "ads/AdManager.h"
#include "runtime/core/Reflection.h"

// The library's component types, each named once: registered in this order, and each typeOf emitted out of
// line for files that add these components through GameObject.h alone.
#define ADS_COMPONENT_TYPES(X) \
  X(ads::AdManager)

namespace ads {

void registerAdTypes() { ADS_COMPONENT_TYPES(RT_REGISTER_TYPE) }

}  // namespace ads

ADS_COMPONENT_TYPES(RT_EMIT_TYPE_OF)
