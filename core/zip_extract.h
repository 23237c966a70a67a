#pragma once
// ZIP archives read with libzip, and their members extracted flat into a folder.
#include <cstddef>
#include <filesystem>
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
  // page 437 (libzip turns a NUL inside it into a blank).
  std::string member_name(std::size_t index) const;
  // Streams a member's content in pieces into "<file>.quillon-part", then moves it
  // over `file`. Throws ZipError or std::system_error, leaving `file` as it was and
  // no part file behind.
  void extract_member(std::size_t index, const std::filesystem::path& file) const;

 private:
  ::zip* archive_;
  mutable std::vector<char> buffer_;
};

// The part of a member name after its last "/" or "\", without a leading drive
// ("C:"); empty for a folder entry.
std::string flat_member_name(std::string_view member_name);

// Extracts every member flat into `target_dir` under its flat name, skipping folder
// entries. A member that cannot be written there is written into `pending_dir`
// (created when needed) and its name is returned, in the order deferred. A member
// that fails in both folders ends the extraction with its failure; members written
// before it stay.
std::vector<std::string> extract_flat(const ZipArchive& archive, const std::filesystem::path& target_dir,
                                      const std::filesystem::path& pending_dir);

}  // namespace quillon
