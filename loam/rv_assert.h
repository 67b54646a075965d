// RV_ASSERT: a contract between our own modules (a slot in range, a record
// not null, a track loaded before it is asked about). With RV_ASSERTS on (the
// debug and sanitizer builds) a broken contract prints where and what, then
// aborts; otherwise the macro is nothing and its condition is never
// evaluated, so a condition must not do work the program needs. Data from
// files, datagrams or settings is never checked this way: it gets a log line
// and a tolerant path. Header-only and beside the lowest module, so any
// folder may include it without linking anything.
#pragma once

#if RV_ASSERTS
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void rv_assert_failed(const char *condition, const char *file, int line, const char *function)
{
    std::fprintf(stderr, "%s:%d: %s: contract broken: %s\n", file, line, function, condition);
    std::fflush(stderr);
    std::abort();
}

#define RV_ASSERT(condition) \
    ((condition) ? (void)0 : rv_assert_failed(#condition, __FILE__, __LINE__, __func__))
#else
// Still compiled, so a condition that stops building is seen in every build.
#define RV_ASSERT(condition) ((void)(0 && (condition)))
#endif
