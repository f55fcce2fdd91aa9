#pragma once
// The reflection builder by name only, so a component header can declare its
// Reflect function without pulling the scene-data machinery (and its JSON
// library) into every file that includes it. The Reflect body lives in the
// component's .cpp, which includes runtime/core/Reflection.h.

namespace rt {

template <class C>
class TypeBuilder;
struct TypeInfo;

/// The registered info of component type C, registering it on first use. Defined in runtime/core/Reflection.h; each
/// library's register file emits it for every type it registers (RT_EMIT_TYPE_OF), so a call needs only this header.
template <class C>
const TypeInfo& typeOf();

}  // namespace rt
