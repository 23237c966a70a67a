#pragma once
// A full disk for one test: writes past a size fail as they fail on a file system
// that has filled up.
#include <cstdint>
#include <sys/resource.h>

namespace quillon::test {

// While it lives, no file of this process can grow past `bytes` (RLIMIT_FSIZE; a
// write past it fails with EFBIG, the signal ignored). Root is bound by it too.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_limit_;
  void (*old_handler_)(int);
};

}  // namespace quillon::test
