#pragma once
// The test process's own environment, as the program under test reads it
// (get_env): UTF-8 names and values.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quillon::test {

// Sets `name` to `value`, or removes it for nullopt.
void set_env(const std::string& name, const std::optional<std::string>& value);

// The variables that place the user's home folder (and with it the data folder)
// at `home`: HOME on Linux; on Windows USERPROFILE, and APPDATA at
// home\AppData\Roaming as Windows has it.
std::map<std::string, std::optional<std::string>> home_variables(const std::filesystem::path& home);

// The data folder of the program run with home_variables(home): home/.config/Quillon
// on Linux, APPDATA\Quillon on Windows.
std::filesystem::path data_dir_in(const std::filesystem::path& home);

// Sets a variable for the life of the object, then restores the old value.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace quillon::test
