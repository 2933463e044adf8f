// Calling-convention and export macros of the host-facing binary interface.
#ifndef MALVIREX_ABI_H_
#define MALVIREX_ABI_H_

#if defined(_WIN32) && !defined(_WIN64)
#define MALVIREX_CALL __stdcall
#else
#define MALVIREX_CALL
#endif

// Marks the two exported entry points; everything else stays hidden.
#if defined(_WIN32)
#if defined(MALVIREX_BUILDING_LIBRARY)
#define MALVIREX_EXPORT __declspec(dllexport)
#else
#define MALVIREX_EXPORT
#endif
#else
#define MALVIREX_EXPORT __attribute__((visibility("default")))
#endif

#endif  // MALVIREX_ABI_H_
