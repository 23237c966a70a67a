#include "core/fatal_error.h"

#include <iostream>

#include "core/error_log.h"

namespace quillon {
namespace {
FatalErrorBox& box_override() {
  static FatalErrorBox box;
  return box;
}
}  // namespace

void report_fatal_error(ProcessRole role, const std::string& text) {
  std::cerr << text << std::endl;
  if (role == ProcessRole::service)
    log_error(text);
  else
    show_fatal_error_box(std::string(kFatalErrorTitle), text, box_override());
}

void set_fatal_error_box_for_tests(FatalErrorBox box) { box_override() = std::move(box); }

}  // namespace quillon
