/*
 * Defines the process-wide paths and the settings object; set_data_dir derives five of the paths
 * from one folder and leaves APP_PATH, APP_DIR and CONF as they are.
 */
#include "core/globals.h"

namespace quillon {

std::filesystem::path DATA_DIR;
std::filesystem::path LOG_FILE;
std::filesystem::path CONFIG_FILE;
std::filesystem::path PENDING_DIR;
std::filesystem::path PENDING_FILE;
std::filesystem::path APP_PATH;
std::filesystem::path APP_DIR;
Config CONF;

void set_data_dir(const std::filesystem::path& data_dir, bool background) {
  DATA_DIR = data_dir;
  // The flag changes only the log's name; the other paths are the same for both values.
  LOG_FILE = data_dir / (background ? "bg_error_log.txt" : "error_log.txt");
  CONFIG_FILE = data_dir / "config.ini";
  PENDING_DIR = data_dir / "pending_updates";
  PENDING_FILE = data_dir / "pending_extracts.json";
}

}  // namespace quillon
