#pragma once
// The window process's single-instance lock: a UDP socket bound to
// 127.0.0.1:47293, held until the process ends.

namespace quillon {

inline constexpr unsigned short kInstanceLockPort = 47293;

// True when the lock is now held by this process; false when the bind failed
// (another window runs, or another program holds the port). Throws when no
// socket can be created at all.
bool take_single_instance_lock();

}  // namespace quillon
