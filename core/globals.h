#pragma once
// Process-wide values, set once by start-up and read-only afterwards
// (tests set them to a temporary folder).
#include <filesystem>

#include "core/config.h"

namespace quillon {

extern std::filesystem::path DATA_DIR;      // per-user data folder
extern std::filesystem::path LOG_FILE;      // this process's error log
extern std::filesystem::path CONFIG_FILE;   // "config.ini"
extern std::filesystem::path PENDING_DIR;   // "pending_updates": deferred files
extern std::filesystem::path PENDING_FILE;  // "pending_extracts.json"
extern std::filesystem::path APP_PATH;      // the running program file
extern std::filesystem::path APP_DIR;       // the folder that holds it
extern Config CONF;                         // the settings object

// Sets every path above from a data folder (start-up and tests).
void set_data_dir(const std::filesystem::path& data_dir, bool background);

}  // namespace quillon
