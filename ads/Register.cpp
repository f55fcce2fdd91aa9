#include "ads/Register.h"

#include "ads/AdManager.h"
#include "runtime/Reflection.h"

namespace ads {

void registerAdTypes() { rt::typeOf<AdManager>(); }

}  // namespace ads
