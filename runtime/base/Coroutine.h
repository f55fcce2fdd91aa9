#pragma once
// The C++20 coroutine library types. A standard library that lacks <coroutine>
// (the WebAssembly toolchain's libc++ 13) still has the same types under
// <experimental/coroutine>; they are brought into std here so the rest of the
// code names them one way. The compiler finds std::experimental::coroutine_traits
// itself in that case; the web build turns off its deprecation note, as that
// library offers nothing newer.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using experimental::coroutine_handle;
using experimental::coroutine_traits;
using experimental::noop_coroutine;
using experimental::suspend_always;
using experimental::suspend_never;
}  // namespace std
#endif
