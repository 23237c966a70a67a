#include "core/config_file.h"

#include <optional>
#include <system_error>

#include "core/atomic_file.h"
#include "core/build_config.h"
#include "core/error_log.h"
#include "core/file_lock.h"
#include "core/globals.h"
#include "core/platform.h"
#include "core/whole_number.h"

namespace quillon {
namespace {

std::filesystem::path config_lock_path() { return DATA_DIR / "config.lock"; }

// The data folder used until the user chooses one. A "%" in the home folder's
// name is doubled, so that the value reads back as the folder's name.
std::string default_data_dir() {
  if (system_name() == "Windows") return "C:\\Data_Velmora";
  std::string dir;
  for (char c : path_to_utf8(home_dir() / "Data_Velmora")) {
    dir += c;
    if (c == '%') dir += '%';
  }
  return dir;
}

void fill_defaults(Config& conf) {
  conf.replace_section("Network", {{"interval_seconds", "3600"},
                                   {"timeout", "15"},
                                   {"specific_times", "16:01, 18:10, 23:59"}});
  conf.replace_section("Storage", {{"default_data_dir", default_data_dir()}});
  conf.replace_section("Cleaning", {{"enabled", "True"}, {"protect_keywords", "mssmart, ~msfl"}});
}

// In memory only: below 900 counts as 900, an unreadable value as 3600. Without a
// section "Network" the value cannot be stored and this throws.
void sanitise_interval(Config& conf) {
  std::optional<long long> seconds;
  try {
    if (conf.has_section("Network")) seconds = parse_whole_number(conf.get("Network", "interval_seconds", "3600"));
  } catch (const ConfigError&) {
    // a bad "%" in the value: unreadable
  }
  if (!seconds)
    conf.set("Network", "interval_seconds", "3600");
  else if (*seconds < 900)
    conf.set("Network", "interval_seconds", "900");
}

}  // namespace

void write_config_file(const Config& conf) { write_file_atomic(CONFIG_FILE, conf.write_string(line_end())); }

Config get_config() {
  FileLock lock(config_lock_path());  // no other writer between the read and the writes
  Config conf;
  std::error_code ignored;
  if (!std::filesystem::exists(CONFIG_FILE, ignored)) {
    fill_defaults(conf);
    try {
      write_config_file(conf);
    } catch (const ConfigError& error) {
      // A default that the file cannot hold (a home folder whose name is not
      // UTF-8): no file is written that every later start would refuse, and
      // start-up ends saying why in the error log as well as on standard error.
      const std::string message = std::string("config.ini cannot be created: ") + error.what();
      log_error(message);
      throw ConfigError(message);
    }
  } else {
    conf.read_file(CONFIG_FILE);
  }
  sanitise_interval(conf);
  if (!conf.has_section("Endpoints")) {
    conf.add_section("Endpoints");
    conf.set("Endpoints", "url_zips_sub", vendor_origin() + "/data/historic/");
    write_config_file(conf);
  }
  return conf;
}

void update_config_file(Config& conf, const std::vector<ConfigChange>& changes) {
  FileLock lock(config_lock_path());
  Config updated = conf;
  try {
    updated.read_file(CONFIG_FILE);
  } catch (const ConfigError&) {
    // The file no longer parses: it is rewritten from memory, as a plain save would.
  }
  for (const ConfigChange& change : changes) updated.set(change.section, change.key, change.value);
  // Formed before anything is kept: a value the file cannot hold throws here.
  const std::string bytes = updated.write_string(line_end());
  conf = std::move(updated);
  write_file_atomic(CONFIG_FILE, bytes);
}

}  // namespace quillon
