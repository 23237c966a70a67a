/*
 * Builds the service's file paths from DATA_DIR anew at each call.
 */
#include "service/service_files.h"

#include <system_error>

#include "core/globals.h"

namespace quillon {

std::filesystem::path run_flag_file() { return DATA_DIR / "run.flag"; }
std::filesystem::path service_pid_file() { return DATA_DIR / "service.pid"; }
std::filesystem::path service_lock_file() { return DATA_DIR / "service.lock"; }

bool run_flag_exists() {
  std::error_code ignored;
  // background_loop calls this outside its try block, so a file system error must not throw here.
  return std::filesystem::exists(run_flag_file(), ignored);
}

}  // namespace quillon
