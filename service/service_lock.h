#pragma once
// One service at a time: the service holds an exclusive lock on "service.lock"
// in DATA_DIR for its whole life; the operating system releases it when the
// process ends, however it ends.
#include <chrono>
#include <optional>

#include "core/file_lock.h"

namespace quillon {

// How long a new service waits for the lock. An old service that has seen the
// run flag missing lets go within moments, so this covers one that is just
// ending; one that is still at work (inside a pass) has found or will find the
// flag written again, runs a round at once and goes on as the only service, and
// the new one ends.
inline constexpr std::chrono::milliseconds kServiceLockWait = std::chrono::seconds(15);

// The lock when it is held within `wait`; nullopt when another service keeps it.
// Opening the file creates it when it is missing; an existing file is not
// changed. Throws std::system_error when the file cannot be opened or locked.
std::optional<FileLock> take_service_lock(std::chrono::milliseconds wait = kServiceLockWait);

}  // namespace quillon
