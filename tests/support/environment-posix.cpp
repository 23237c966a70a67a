/*
 * Changes this process's environment with setenv and unsetenv, and derives the POSIX home variable
 * and data folder from a given home.
 */
#include <stdlib.h>

#include "tests/support/environment.h"

namespace quillon::test {

void set_env(const std::string& name, const std::optional<std::string>& value) {
  // Tests for presence, not for text: an empty string leaves the variable set and empty.
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}

std::map<std::string, std::optional<std::string>> home_variables(const std::filesystem::path& home) {
  return {{"HOME", home.string()}};
}

std::filesystem::path data_dir_in(const std::filesystem::path& home) { return home / ".config" / "Quillon"; }

}  // namespace quillon::test
