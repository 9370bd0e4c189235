// The coroutine types the routines are built on, under one name whatever the standard library.
// Some toolchains (the browser build's among them) still ship them as <experimental/coroutine>
// only; the compiler supports them the same way, so the routines need nothing else.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::co {
using std::coroutine_handle;
using std::suspend_always;
} // namespace engine::co
#else
#include <experimental/coroutine>
namespace engine::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
} // namespace engine::co
#endif
