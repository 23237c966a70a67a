#pragma once
// The files in DATA_DIR through which the window starts and stops the service.
#include <filesystem>

namespace quillon {

// "run.flag": while it exists the service shall run.
std::filesystem::path run_flag_file();
// "service.pid": written after every start attempt; read by nobody.
std::filesystem::path service_pid_file();
// "service.lock": held by the running service for its whole life.
std::filesystem::path service_lock_file();

// The run flag's test: false also when its existence cannot be established.
bool run_flag_exists();

}  // namespace quillon
