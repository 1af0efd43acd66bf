#pragma once
// Programmer errors: YOMIBI_ASSERT(condition, "what went wrong and how to fix it") stops a debug
// build with the message, the file and the line. A release build goes on past it, so the code
// after an assert still handles the case as it best can. Outside input never asserts: it is
// logged and dropped.

#include <cstdio>
#include <cstdlib>

namespace engine::detail {

[[noreturn]] inline void AssertFailed(const char* condition, const char* message, const char* file,
                                      int line) {
    std::fprintf(stderr, "%s:%d: %s (%s)\n", file, line, message, condition);
    std::abort();
}

}  // namespace engine::detail

#ifdef NDEBUG
#define YOMIBI_ASSERT(condition, message) ((void)0)
#else
#define YOMIBI_ASSERT(condition, message) \
    ((condition) ? (void)0                \
                 : ::engine::detail::AssertFailed(#condition, message, __FILE__, __LINE__))
#endif
