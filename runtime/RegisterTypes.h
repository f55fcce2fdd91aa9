#pragma once
// Registration of the runtime's own component types, so that scene files and
// the schema know them before any code has touched them.

namespace rt {

/// Registers every component type of the runtime (Camera, SpriteRenderer, ...); safe to call more than once.
void registerRuntimeTypes();

}  // namespace rt
