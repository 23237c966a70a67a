#pragma once
// What the service last saw of "run.flag". A stop and a start remove the flag
// and write it again; the new flag has a later last-write time, so a service that
// is still running can tell that it was started again.
#include <filesystem>
#include <optional>

namespace quillon {

enum class RunFlagSeen {
  missing,  // the service shall end
  same,     // the flag it saw before
  renewed   // written again since the last look: the service was started again
};

class RunFlagWatch {
 public:
  // Looks at the flag now and remembers what it saw. The first look that finds
  // the flag counts as `same`.
  RunFlagSeen look();

 private:
  std::optional<std::filesystem::file_time_type> last_written_;
};

}  // namespace quillon
