// Two processes rewriting "config.ini" at once (the window and the service).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/config.h"
#include "core/config_file.h"
#include "core/globals.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

// Updates `key` `rounds` times, each time from a Config that is stale by then, and
// checks after every update that the file holds the value just stored. Returns the
// number of lost values.
int hammer(const std::string& key, int rounds) {
  Config conf;
  conf.read_file(CONFIG_FILE);
  int lost = 0;
  for (int i = 1; i <= rounds; ++i) {
    update_config_file(conf, {{"Network", key, std::to_string(i)}});
    Config on_disk;
    on_disk.read_file(CONFIG_FILE);
    if (on_disk.get("Network", key, "") != std::to_string(i)) ++lost;
  }
  return lost;
}

TEST(ConfigFileProcesses, ConcurrentProcessesNeverLoseAValue) {
  test::TempHome home;
  get_config();
  constexpr int kRounds = 150;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int lost = 1;
    try {
      lost = hammer("from_child", kRounds);
    } catch (...) {
    }
    _exit(lost == 0 ? 0 : 1);
  }
  const int lost = hammer("from_parent", kRounds);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(lost, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child lost a value";
  Config on_disk;
  on_disk.read_file(CONFIG_FILE);
  EXPECT_EQ(on_disk.get("Network", "from_child"), std::to_string(kRounds));
  EXPECT_EQ(on_disk.get("Network", "from_parent"), std::to_string(kRounds));
}

}  // namespace
}  // namespace quillon
