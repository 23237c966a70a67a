#pragma once
// "config.ini" in the data folder: loading it at start-up and changing it.
//
// Every write replaces the file atomically, so a reader never meets it empty or
// half-written. Writers hold the lock file "config.lock" in DATA_DIR while they
// read and rewrite it, so that the window and the service never undo each other.
#include <string>
#include <vector>

#include "core/config.h"

namespace quillon {

// Loads CONFIG_FILE, creating it with its defaults when it is missing, and keeps
// the interval at 900 or more in memory; adds the section "Endpoints" (and writes
// the file) when it lacks it. Throws when the file cannot be written or read by the
// settings syntax, or has no section "Network"; when the file would be created
// with a default it cannot hold (a home folder whose name is not UTF-8), nothing
// is written and the reason is also logged.
Config get_config();

// Writes the whole object to CONFIG_FILE (UTF-8, the platform's line end).
// Settings changes go through update_config_file instead.
void write_config_file(const Config& conf);

struct ConfigChange {
  std::string section;
  std::string key;
  std::string value;
};

// Stores `changes` in CONFIG_FILE without losing what another process saved: under
// the lock, the file is re-read into a copy of `conf` (a file that no longer parses
// is replaced from `conf`), the changes are set in the copy, the copy is written
// and becomes `conf`. A change that `Config::set` refuses, or that the file could
// not give back (Config::write_string), throws ConfigError with nothing written
// and `conf` unchanged. When the write itself fails, `conf` holds
// the new values all the same and std::system_error is thrown.
void update_config_file(Config& conf, const std::vector<ConfigChange>& changes);

}  // namespace quillon
