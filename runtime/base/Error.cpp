/*
 * Builds the messages for errors that are thrown and can be caught, and for failed assertions,
 * which end the process.
 */
#include "runtime/base/Error.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace rt {

void raiseMissingReference(const char* what) {
  throw RuntimeError(std::string("missing reference: the ") + what + " is none or has been destroyed");
}

void raiseIndexOutOfRange(long long index, std::size_t size) {
  throw RuntimeError("index out of range: " + std::to_string(index) + " is not in [0, " + std::to_string(size) + ")");
}

std::string demangledName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter; if it fails,
  // the raw type name is used.
  std::unique_ptr<char, void (*)(void*)> raw(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && raw) ? raw.get() : type.name();
  auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

namespace detail {
void assertFailed(const char* cond, const char* msg, const char* file, int line) {
  std::fprintf(stderr, "ASSERT: %s:%d: %s (%s)\n", file, line, msg, cond);
  // Aborting instead of throwing means no handler for RuntimeError can carry on past a failed
  // assertion.
  std::abort();
}
}  // namespace detail

}  // namespace rt
