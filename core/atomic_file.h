#pragma once
// Replacing a file so that no reader ever meets it empty or half-written.
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

enum class FileAccess {
  normal,     // the platform's default permissions
  owner_only  // readable and writable by the owner only (secrets)
};

// Writes `bytes` to a temporary file in the same folder, flushes it to disk and
// renames it over `path`. Throws std::system_error; `path` is untouched on failure.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                       FileAccess access = FileAccess::normal);

// Writes `bytes` to `path` and flushes them to disk before returning (flag files).
void write_file_durable(const std::filesystem::path& path, std::string_view bytes);

// The whole content of a file; throws std::system_error when it cannot be read.
std::string read_file_bytes(const std::filesystem::path& path);

}  // namespace quillon
