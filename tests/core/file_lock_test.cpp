// The exclusive lock file shared by the processes that rewrite a state file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>

#include "core/file_lock.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

using std::chrono::milliseconds;

class FileLockTest : public testing::Test {
 protected:
  std::filesystem::path lock_path() const { return dir_.path() / "test.lock"; }
  test::TempDir dir_;
};

TEST_F(FileLockTest, SecondHolderWaitsForTheFirst) {
  // An optional lets the test release the lock with reset() at a chosen point. Both holders live
  // in one process, so the lock must exclude by holder, not by process.
  std::optional<FileLock> first(std::in_place, lock_path());
  EXPECT_FALSE(FileLock::try_lock_for(lock_path(), milliseconds(50)));
  first.reset();
  EXPECT_TRUE(FileLock::try_lock_for(lock_path(), milliseconds(0)));
}

TEST_F(FileLockTest, BlockingLockTakenOnlyAfterRelease) {
  std::atomic<bool> held{false};
  std::atomic<bool> released{false};
  std::thread holder([&] {
    FileLock lock(lock_path());
    held = true;
    std::this_thread::sleep_for(milliseconds(100));
    // Set while the lock is still held, since the lock ends only after this line. Whoever gets the
    // lock next must therefore see true.
    released = true;
  });
  while (!held) std::this_thread::yield();
  // The wait on held above makes sure that the thread got the lock first.
  FileLock mine(lock_path());
  EXPECT_TRUE(released);
  holder.join();
}

TEST_F(FileLockTest, MovedLockStaysHeldUntilItsLastOwnerEnds) {
  std::optional<FileLock> owner;
  {
    FileLock lock(lock_path());
    // The block ends the moved-from lock, whose destructor must not release what owner now holds.
    owner.emplace(std::move(lock));
  }
  EXPECT_FALSE(FileLock::try_lock_for(lock_path(), milliseconds(0)));
  std::optional<FileLock> other = FileLock::try_lock_for(dir_.path() / "other.lock", milliseconds(0));
  ASSERT_TRUE(other);
  *other = std::move(*owner);  // releases other.lock, takes over test.lock
  EXPECT_TRUE(FileLock::try_lock_for(dir_.path() / "other.lock", milliseconds(0)));
  EXPECT_FALSE(FileLock::try_lock_for(lock_path(), milliseconds(0)));
  // The emptied owner still exists here, so only this reset can free test.lock.
  other.reset();
  EXPECT_TRUE(FileLock::try_lock_for(lock_path(), milliseconds(0)));
}

TEST_F(FileLockTest, UnopenableLockFileThrows) {
  const auto path = dir_.path() / "missing-folder" / "test.lock";
  EXPECT_THROW(FileLock lock(path), std::system_error);
  // A path that can't be opened is an error, not a time-out, so it throws instead of returning an
  // empty result.
  EXPECT_THROW(FileLock::try_lock_for(path, milliseconds(10)), std::system_error);
}

}  // namespace
}  // namespace quillon
