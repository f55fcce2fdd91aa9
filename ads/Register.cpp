#include "ads/Register.h"

#include "ads/AdManager.h"
#include "runtime/core/Reflection.h"

namespace ads {

void registerAdTypes() { rt::typeOf<AdManager>(); }

}  // namespace ads

// Out-of-line copies for files that add these components through GameObject.h alone.
RT_EMIT_TYPE_OF(ads::AdManager)
