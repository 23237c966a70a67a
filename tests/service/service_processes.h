#pragma once
// The service processes that a test has started.
#include <cstddef>
#include <filesystem>
#include <vector>

namespace quillon::test {

// Process ids of the live processes of `program` whose home folder is `home`
// (a test's own services). Windows shows no other process's environment, so
// there every live process of `program` counts.
std::vector<int> services_in(const std::filesystem::path& program, const std::filesystem::path& home);

// True when the live process `pid` has `file` open.
bool has_open(int pid, const std::filesystem::path& file);

// The peak resident memory (working set) of a live process, in bytes.
std::size_t peak_resident_bytes(int pid);

}  // namespace quillon::test
