#include <gtest/gtest.h>

#include "tests/core/without_root.h"

namespace quillon::test {

// Folders on Windows have no permission bits that std::filesystem could set (only
// the read-only attribute, which folders ignore), so these checks are skipped.
void run_without_root(const std::filesystem::path&, const std::function<void()>&) {
  GTEST_SKIP() << "folder permission bits do not exist on Windows";
}

}  // namespace quillon::test
