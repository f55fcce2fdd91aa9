#pragma once
// The reflection builder by name only, so a component header can declare its
// Reflect function without pulling the scene-data machinery (and its JSON
// library) into every file that includes it. The Reflect body lives in the
// component's .cpp, which includes runtime/Reflection.h.

namespace rt {

template <class C>
class TypeBuilder;

}  // namespace rt
