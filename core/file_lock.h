#pragma once
// An exclusive lock on a lock file, shared between processes and between threads
// that open the file separately; released when the object goes away.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillon {

class FileLock {
 public:
  // Opens `path` (creating it) and waits until the lock is held.
  // Throws std::system_error when the file cannot be opened or locked.
  explicit FileLock(const std::filesystem::path& path);
  // The lock when it is held within `timeout`, nullopt when another holder keeps it
  // that long. Throws std::system_error as above.
  static std::optional<FileLock> try_lock_for(const std::filesystem::path& path,
                                              std::chrono::milliseconds timeout);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  using Handle = std::intptr_t;  // a file descriptor, or a Windows HANDLE
  static constexpr Handle kNoHandle = -1;

  explicit FileLock(Handle handle) noexcept : handle_(handle) {}
  // Platform parts (file_lock-<os>.cpp).
  static Handle open_lock_file(const std::filesystem::path& path);
  // Takes the lock; without `wait`, false when someone else holds it.
  static bool lock(Handle handle, bool wait, const std::filesystem::path& path);
  // Releases the lock and closes the file.
  static void close(Handle handle) noexcept;

  Handle handle_ = kNoHandle;
};

}  // namespace quillon
