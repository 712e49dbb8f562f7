// SPDX-License-Identifier: GPL-3.0-or-later
// Whether this build runs under AddressSanitizer or ThreadSanitizer, whose
// own bookkeeping grows a process's memory with every block freed: checks of
// memory growth hold only without one.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif
#else
inline constexpr bool SANITIZED = false;
#endif
