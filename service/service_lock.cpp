/*
 * Binds the service's lock to its file; the caller must keep the returned FileLock while it runs.
 */
#include "service/service_lock.h"

#include "service/service_files.h"

namespace quillon {

std::optional<FileLock> take_service_lock(std::chrono::milliseconds wait) {
  return FileLock::try_lock_for(service_lock_file(), wait);
}

}  // namespace quillon
