#include "core/startup.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/app_data_dir.h"
#include "core/config_file.h"
#include "core/error_log.h"
#include "core/fatal_error.h"
#include "core/globals.h"
#include "core/platform.h"

namespace quillon {

bool has_background_flag(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--background") return true;
  return false;
}

ProcessRole run_startup(int argc, char** argv) {
  const bool background = has_background_flag(argc, argv);
  // 1. The data folder.
  set_data_dir(get_app_data_dir("Quillon"), background);
  std::filesystem::create_directories(DATA_DIR);
  // 2. The error log of this process.
  attach_error_log(LOG_FILE);
  // 3. The folder of deferred files.
  std::filesystem::create_directories(PENDING_DIR);
  // 4. The program's own path.
  APP_PATH = executable_path();
  APP_DIR = APP_PATH.parent_path();
  // 5. The settings.
  CONF = get_config();
  return background ? ProcessRole::service : ProcessRole::window;
}

int start_and_run(int argc, char** argv, const std::function<int(ProcessRole)>& work) {
  const ProcessRole role = has_background_flag(argc, argv) ? ProcessRole::service : ProcessRole::window;
  try {
    return work(run_startup(argc, argv));
  } catch (...) {
    report_fatal_error(role, "Quillon Downloader: " + describe_current_exception());
    return 1;
  }
}

void exit_process(int status) {
  close_error_log();
  std::fflush(nullptr);
  end_process_now(status);
}

}  // namespace quillon
