/*
 * Offers /dev/shm as a second volume if its device number differs from the temporary folder's; an
 * empty path means none was found.
 */
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace quillon::test {

std::filesystem::path other_volume_root() {
  struct stat here {}, there {};
  if (::stat(std::filesystem::temp_directory_path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev)
    return {};
  return "/dev/shm";
}

}  // namespace quillon::test
