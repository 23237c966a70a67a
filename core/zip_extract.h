#pragma once
// ZIP archives read with libzip, and their members extracted flat into a folder.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;  // libzip's archive handle

namespace quillon {

// A failure of the ZIP reader: not an archive, a damaged or encrypted member, an
// unsupported compression method, a member name that cannot be a file name.
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZipArchive {
 public:
  // Opens the archive and reads its central directory. Throws ZipError when the
  // file is not a readable ZIP archive (an error page, a truncated download).
  explicit ZipArchive(const std::filesystem::path& path);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Members in the order of the central directory.
  std::size_t member_count() const;
  // A member's name as UTF-8: as stored when flagged UTF-8, else read as code
  // page 437; it ends at its first NUL.
  std::string member_name(std::size_t index) const;
  // Streams a member's content in pieces into a new file `file` (replacing a file
  // of that name), reading it whole so that its check value is verified. Throws
  // ZipError or std::system_error, leaving no file of that name behind.
  void extract_member(std::size_t index, const std::filesystem::path& file) const;

 private:
  ::zip* archive_;
  mutable std::vector<char> buffer_;
  std::filesystem::path path_;
  // The stored names, read when a name may hold a NUL; empty when unreadable.
  mutable std::optional<std::vector<std::string>> raw_names_;
};

// The part of a member name after its last "/" or "\", without a leading drive
// ("C:"); empty for a folder entry.
std::string flat_member_name(std::string_view member_name);

// Extracts every member flat into `folder` under its flat name, skipping folder
// entries; a later member replaces an earlier one of the same flat name. Returns
// the file names written, each once, in the order they first appeared. The first
// member that fails ends the extraction with its failure; files written before it
// stay in `folder`.
std::vector<std::string> extract_flat(const ZipArchive& archive, const std::filesystem::path& folder);

}  // namespace quillon
