/*
 * Caps file growth through the soft RLIMIT_FSIZE and restores the limit and the SIGXFSZ handler on
 * destruction.
 */
#include "tests/support/file_size_limit.h"

#include <csignal>
#include <stdexcept>

namespace quillon::test {

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) : old_limit_{} {
  if (::getrlimit(RLIMIT_FSIZE, &old_limit_) != 0) throw std::runtime_error("getrlimit failed");
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Starts from the old limit so that the hard limit is passed back unchanged.
  struct rlimit limit = old_limit_;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &old_limit_);
  // Restored after the limit, while SIGXFSZ can still be ignored.
  std::signal(SIGXFSZ, old_handler_);
}

}  // namespace quillon::test
