#include "service/run_flag_watch.h"

#include <system_error>

#include "service/service_files.h"

namespace quillon {

RunFlagSeen RunFlagWatch::look() {
  // The last-write time, not the creation time: Windows may give a file made again
  // at once under the same name the creation time of the one removed before it.
  std::error_code error;
  const std::filesystem::file_time_type written = std::filesystem::last_write_time(run_flag_file(), error);
  if (error) {
    last_written_.reset();
    return RunFlagSeen::missing;
  }
  const bool renewed = last_written_ && *last_written_ != written;
  last_written_ = written;
  return renewed ? RunFlagSeen::renewed : RunFlagSeen::same;
}

}  // namespace quillon
