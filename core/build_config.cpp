/*
 * Keeps two build-time texts in function-local statics, created on first use and handed out by
 * reference, so a test setter's new value shows through references obtained earlier.
 */
#include "core/build_config.h"

namespace quillon {
namespace {
std::string& origin_value() {
  static std::string value = QUILLON_VENDOR_ORIGIN_VALUE;
  return value;
}
std::string& prefix_value() {
  static std::string value = QUILLON_MACHINE_PREFIX_VALUE;
  return value;
}
}  // namespace

const std::string& vendor_origin() { return origin_value(); }
const std::string& machine_prefix() { return prefix_value(); }
void set_vendor_origin_for_tests(std::string origin) { origin_value() = std::move(origin); }
void set_machine_prefix_for_tests(std::string prefix) { prefix_value() = std::move(prefix); }

}  // namespace quillon
