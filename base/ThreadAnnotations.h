// Lock annotations for clang's thread-safety analysis (-Wthread-safety): which mutex
// guards a member, which a function needs or takes. Other compilers see nothing.
#pragma once

#if defined(__clang__)
#define KQ_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KQ_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) KQ_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY KQ_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) KQ_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) KQ_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) KQ_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) KQ_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) KQ_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUDES(...) KQ_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS KQ_THREAD_ANNOTATION(no_thread_safety_analysis)
