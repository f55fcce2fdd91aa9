#pragma once
// The runtime's error: raised by a use of a missing reference or an index out
// of range. It ends the current hook, tap, routine step or delayed call; the
// loop catches it at that boundary, logs it and goes on with the frame.
#include <cassert>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace rt {

/// The error that ends the current hook, tap, routine step or delayed call.
class RuntimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Raises the runtime's error for a use of a missing reference of the named kind.
[[noreturn]] void raiseMissingReference(const char* what);

/// Raises the runtime's error for an index outside [0, size).
[[noreturn]] void raiseIndexOutOfRange(long long index, std::size_t size);

/// A readable C++ type name (namespace-free) for messages.
std::string demangledName(const std::type_info& type);

/// Bounds-checked element access that raises the runtime's error instead of reading out of bounds.
template <class V>
auto& at(V& v, long long index) {
  if (index < 0 || static_cast<unsigned long long>(index) >= v.size()) raiseIndexOutOfRange(index, v.size());
  return v[static_cast<std::size_t>(index)];
}

}  // namespace rt

/// Programmer-error check that stays on in every build type.
#define RT_ASSERT(cond, msg)                                                          \
  do {                                                                                \
    if (!(cond)) ::rt::detail::assertFailed(#cond, msg, __FILE__, __LINE__);           \
  } while (0)

namespace rt::detail {
[[noreturn]] void assertFailed(const char* cond, const char* msg, const char* file, int line);
}
