#pragma once
// The one-service lock held by a test as an old service that is just ending
// holds it, such that the test can see when a new service opens the lock file.
#include <cstdint>
#include <filesystem>

namespace quillon::test {

class OldServiceLock {
 public:
  // Takes the lock on "service.lock" in DATA_DIR; throws when it is not free.
  OldServiceLock();
  ~OldServiceLock();
  OldServiceLock(const OldServiceLock&) = delete;
  OldServiceLock& operator=(const OldServiceLock&) = delete;

  // True once the process `pid` has the lock file open, as it does while it
  // waits for the lock. On Windows any other process that has the file open for
  // writing counts: a test's new service is the only one.
  bool opened_by(int pid) const;
  // Lets the lock go, as the old service does when it ends.
  void release();

 private:
  std::filesystem::path file_;
  std::intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
};

}  // namespace quillon::test
