#pragma once
// Starting a process that lives on its own: the caller never waits for it and
// keeps no handle to it, and it outlives the caller.
#include <filesystem>
#include <string>
#include <vector>

namespace quillon {

// Runs `program` with `args` (UTF-8) in the caller's working folder and
// environment, standard input, output and error on the null device, with no
// other descriptor or handle of the caller. Windows: no console window. Other
// systems: a session of its own, away from the caller's terminal, and nothing is
// left for the caller to collect when it ends. Throws std::system_error with the
// system's description when the process cannot be started.
void spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace quillon
