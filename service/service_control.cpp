/*
 * Controls a process to which it keeps no handle: background_loop polls the flag file that
 * start_service writes and stop_service removes. The flag has to be written before the spawn,
 * because the loop ends for good if it finds none after its start delay.
 */
#include "service/service_control.h"

#include <fstream>
#include <system_error>

#include "core/atomic_file.h"
#include "core/globals.h"
#include "core/platform.h"
#include "service/autostart.h"
#include "service/service_files.h"
#include "service/spawn.h"
#include "texts/text_set.h"

namespace quillon {
namespace {

void remove_if_present(const std::filesystem::path& path) {
  // With an error code a failed removal does not throw, so stop_service still reaches its later
  // steps.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

void start_service(const std::function<void()>& save_creds, const std::function<void(const std::string&)>& update_log) {
  // The service reads its login from the stored credentials, so they must be saved before its
  // first round.
  save_creds();
  const std::string system = system_name();
  write_autostart_entry(system, APP_PATH, update_log);
  try {
    write_file_durable(run_flag_file(), "active");
  } catch (const std::exception&) {
    // The service then finds no flag after its start delay and ends.
  }
  bool started = false;
  try {
    spawn_detached(APP_PATH, {"--background"});
    // Reached only when spawn_detached has not thrown.
    started = true;
  } catch (const std::exception& error) {
    update_log(std::string(texts().process_start_error) + error.what());
  }
  {
    std::ofstream marker(service_pid_file(), std::ios::binary | std::ios::trunc);
    marker << "1";
  }
  if (started) update_log(std::string(texts().service_started));
}

void stop_service(const std::function<void(const std::string&)>& update_log) {
  remove_if_present(run_flag_file());
  remove_if_present(service_pid_file());
  remove_if_present(DATA_DIR / "status.json");
  remove_autostart_entry(system_name());
  update_log(std::string(texts().service_terminated));
}

}  // namespace quillon
