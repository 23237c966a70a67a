#pragma once
// Closing what a new process must not inherit, between fork and exec: only calls
// that are safe there in a process with threads (no allocation, no locks).
namespace quillon {

// Closes every descriptor from 3 up, except `keep` (which is 3 or more).
// `limit` is one more than the highest descriptor the process may hold; it
// bounds the one-by-one loop where the system cannot close a range at once.
void close_inherited_descriptors(int keep, int limit) noexcept;

// The one-by-one loop: descriptors 3 to `limit` - 1, except `keep`.
void close_descriptors_one_by_one(int keep, int limit) noexcept;

}  // namespace quillon
