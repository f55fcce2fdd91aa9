#pragma once
// Registration of the app's component types for scene data.

namespace app {

/// Registers every component type of the app; safe to call more than once.
void registerAppTypes();

}  // namespace app
