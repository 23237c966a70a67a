/*
 * Forwards both calls to the program's own test marks; no file is opened here.
 */
#include "core/file_in_use.h"
#include "tests/support/held_open.h"

namespace quillon::test {

void hold_open(const std::filesystem::path& path) { mark_held_open_for_tests(path); }

void release_held() { clear_held_open_for_tests(); }

}  // namespace quillon::test
