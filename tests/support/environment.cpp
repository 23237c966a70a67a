/*
 * Saves the current value before set_env replaces it, so objects for the same name must end in
 * reverse order.
 */
#include "tests/support/environment.h"

#include "core/platform.h"

namespace quillon::test {

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(get_env(name_.c_str())) {
  set_env(name_, value);
}

ScopedEnv::~ScopedEnv() { set_env(name_, old_); }

}  // namespace quillon::test
