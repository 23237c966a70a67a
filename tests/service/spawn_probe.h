#pragma once
// The stand-in program of the Windows tests (probe/spawn_probe.cpp), placed
// where a test wants the program to be.
#include <filesystem>
#include <string>

#include "core/platform.h"

namespace quillon::test {

// "Γιώργος": a user's folder name in Greek letters.
inline const std::string kGreekName = "\xCE\x93\xCE\xB9\xCF\x8E\xCF\x81\xCE\xB3\xCE\xBF\xCF\x82";

// Copies the stand-in program into parent/`folder` (UTF-8, created) as `name` and
// returns its path; it notes how it was started in noted_by(that path).
inline std::filesystem::path place_spawn_probe(const std::filesystem::path& parent, const std::string& folder,
                                               const std::string& name) {
  const std::filesystem::path program = parent / path_from_utf8(folder) / name;
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(QUILLON_SPAWN_PROBE, program);
  return program;
}

inline std::filesystem::path noted_by(const std::filesystem::path& program) {
  return std::filesystem::path(program) += ".noted";
}

}  // namespace quillon::test
