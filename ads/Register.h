#pragma once
// Registration of the ad subsystem's component types for scene data.

namespace ads {

/// Registers AdManager; safe to call more than once.
void registerAdTypes();

}  // namespace ads
