#pragma once
// A full disk for one test: writes past a size fail as they fail on a file system
// that has filled up.
#include <cstdint>
#include <memory>

namespace quillon::test {

// While it lives, no file of this process can grow past `bytes` (RLIMIT_FSIZE; a
// write past it fails with EFBIG, the signal ignored). Root is bound by it too.
// Windows has no such limit: there the constructor throws std::runtime_error.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct Saved;  // what the destructor restores
  std::unique_ptr<Saved> saved_;
};

}  // namespace quillon::test
