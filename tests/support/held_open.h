#pragma once
// Files held open as another program holds them on Windows, where such a file
// cannot be replaced, deleted or moved.
#include <filesystem>

namespace quillon::test {

// Holds `path` until release_held(). On Windows an existing file is really
// opened, sharing reading only (the system's own sharing violation follows); elsewhere,
// and for a file that does not exist yet, the path is marked for the program's
// file operations (mark_held_open_for_tests).
void hold_open(const std::filesystem::path& path);
// Ends every hold.
void release_held();

}  // namespace quillon::test
