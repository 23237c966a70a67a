#pragma once
// Checks that depend on file permissions, which root ignores.
#include <filesystem>
#include <functional>

namespace quillon::test {

// Runs `check`, which reports through GoogleTest assertions, where permissions
// apply: in this process for an ordinary user; under root in a forked child that
// becomes the user "nobody" and is given ownership of `tree` first. The child's
// failures are printed by the child and count as one failure of the calling test;
// `tree` keeps nobody's ownership afterwards (root can still remove it). Skips the
// test when root has no user "nobody" to become, so the test's checks all belong
// in `check`.
void run_without_root(const std::filesystem::path& tree, const std::function<void()>& check);

}  // namespace quillon::test
