/*
 * Runs a permission check where file modes count: directly when the effective user is ordinary,
 * otherwise in a forked child that has given up root. The parent changes the owner of the tree
 * before the fork, while it still has the right to. The child's outcome comes back only as an exit
 * status: 0 for passed, 1 for failed, 2 when root could not be dropped.
 */
#include "tests/core/without_root.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <system_error>

namespace quillon::test {
namespace {

constexpr int kCheckFailed = 1;
constexpr int kCannotDropRoot = 2;

void give_tree_to(const std::filesystem::path& tree, uid_t user, gid_t group) {
  auto give = [&](const std::filesystem::path& path) {
    // lchown changes a link itself, so the target of a link in the tree keeps its owner.
    if (::lchown(path.c_str(), user, group) != 0)
      throw std::system_error(errno, std::generic_category(), "cannot give " + path.string() + " to nobody");
  };
  give(tree);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) give(entry.path());
}

// In the child: become `user` for good, with no supplementary groups and no capabilities.
bool drop_root(const passwd& user) {
  // Groups go first, because after setuid the process may no longer change them. The closing
  // setuid(0) has to fail: success would mean that root can be regained.
  return ::setgroups(0, nullptr) == 0 && ::setgid(user.pw_gid) == 0 && ::setuid(user.pw_uid) == 0 &&
         ::geteuid() != 0 && ::setuid(0) != 0;
}

}  // namespace

void run_without_root(const std::filesystem::path& tree, const std::function<void()>& check) {
  if (::geteuid() != 0) {
    check();
    return;
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "running as root, and there is no user nobody to check as";
  // Copied because getpwnam returns static storage that a later lookup may overwrite.
  const passwd user = *nobody;
  give_tree_to(tree, user.pw_uid, user.pw_gid);

  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << "fork failed";
  if (child == 0) {
    int status = kCannotDropRoot;
    if (drop_root(user)) {
      // Nothing may escape into the test runner: the child would go on with other tests.
      try {
        check();
        // HasFailure reads the child's own copy of the test result, which the parent cannot see.
        status = ::testing::Test::HasFailure() ? kCheckFailed : 0;
      } catch (const std::exception& error) {
        std::fprintf(stderr, "the check as user nobody threw: %s\n", error.what());
        status = kCheckFailed;
      } catch (...) {
        status = kCheckFailed;
      }
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the check as user nobody did not end normally";
  const int child_status = WEXITSTATUS(status);
  ASSERT_NE(child_status, kCannotDropRoot) << "the child could not become user nobody";
  EXPECT_EQ(child_status, 0) << "the check failed as user nobody (its failures are printed above)";
}

}  // namespace quillon::test
