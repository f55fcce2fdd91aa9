#pragma once
// Registration of the transition system's component types with the runtime's
// reflection, so that scene files, cloning and lookups by name know them.

namespace transitions {

/// Registers every transition component type; safe to call more than once.
void registerTransitionTypes();

}  // namespace transitions
