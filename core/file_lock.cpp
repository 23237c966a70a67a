/*
 * Ties an exclusive file lock to the lifetime of an object: the constructor and try_lock_for open
 * the file and lock it through the platform functions, and the destructor closes it. handle_ is
 * the only state, and kNoHandle marks an object that owns nothing.
 */
#include "core/file_lock.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace quillon {

FileLock::FileLock(const std::filesystem::path& path) : FileLock(open_lock_file(path)) {
  lock(handle_, true, path);  // on failure the destructor closes the file
}

std::optional<FileLock> FileLock::try_lock_for(const std::filesystem::path& path,
                                               std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  FileLock held(open_lock_file(path));
  const Clock::time_point deadline = Clock::now() + timeout;
  // The lock is tried before the deadline is examined, so a time-out of 0 still makes one attempt.
  // With 25 ms the sleeps are about 10, 10 and 5 ms, then a last attempt follows.
  for (;;) {
    if (lock(held.handle_, false, path)) return std::optional<FileLock>(std::move(held));
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(10), deadline - now));
  }
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) close(handle_);
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

FileLock::~FileLock() {
  if (handle_ != kNoHandle) close(handle_);
}

}  // namespace quillon
