/*
 * Lowers the process's RLIMIT_FSIZE for the object's life, with the old limit and signal handler
 * kept in Saved.
 */
#include "tests/support/file_size_limit.h"

#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

namespace quillon::test {

struct FileSizeLimit::Saved {
  struct rlimit limit {};
  void (*handler)(int) = nullptr;
};

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) : saved_(std::make_unique<Saved>()) {
  if (::getrlimit(RLIMIT_FSIZE, &saved_->limit) != 0) throw std::runtime_error("getrlimit failed");
  // The default action of SIGXFSZ ends the process; ignoring it lets the write return an error.
  saved_->handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved_->limit;
  // Only the soft limit moves, since an unprivileged process cannot raise a lowered hard limit
  // again.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

// The limit goes back first, so that no write meets the low limit with the old handler in place.
FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_->limit);
  std::signal(SIGXFSZ, saved_->handler);
}

}  // namespace quillon::test
