#include "core/zip_extract.h"

#include <zip.h>

#include <system_error>
#include <unordered_set>
#include <utility>

#include "core/file_in_use.h"
#include "core/local_file_name.h"
#include "core/platform.h"
#include "core/zip_raw_names.h"

namespace quillon {
namespace {

constexpr std::size_t kPieceSize = 65536;

std::string open_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// The file that a flat name becomes inside `folder`; "." and ".." are never file names.
std::filesystem::path member_file(const std::filesystem::path& folder, std::string_view flat_name) {
  std::string name = local_file_name(flat_name);
  if (name.empty() || name == "." || name == "..")
    throw ZipError("a member named '" + std::string(flat_name) + "' cannot be written as a file");
  return folder / path_from_utf8(name);
}

}  // namespace

ZipArchive::ZipArchive(const std::filesystem::path& path) : archive_(nullptr), buffer_(kPieceSize), path_(path) {
  int code = 0;
  archive_ = zip_open(path_to_utf8(path).c_str(), ZIP_RDONLY, &code);
  if (archive_ == nullptr) throw ZipError(open_error_text(code));
}

ZipArchive::~ZipArchive() { zip_discard(archive_); }

std::size_t ZipArchive::member_count() const {
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  return count < 0 ? 0 : static_cast<std::size_t>(count);
}

std::string ZipArchive::member_name(std::size_t index) const {
  // STRICT: a name without the UTF-8 flag is code page 437 even when its bytes
  // happen to be valid UTF-8 (GUESS would take them as UTF-8).
  const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_STRICT);
  if (name == nullptr) throw ZipError(zip_strerror(archive_));
  // libzip has made a NUL a blank: only the stored name shows where it ends.
  if (std::string_view(name).find(' ') == std::string_view::npos) return name;
  if (!raw_names_) {
    raw_names_ = raw_member_names(path_).value_or(std::vector<std::string>());
    if (raw_names_->size() != member_count()) raw_names_->clear();
  }
  return index < raw_names_->size() ? name_before_first_nul(name, (*raw_names_)[index]) : name;
}

void ZipArchive::extract_member(std::size_t index, const std::filesystem::path& file) const {
  zip_file_t* member = zip_fopen_index(archive_, index, 0);
  if (member == nullptr) throw ZipError(zip_strerror(archive_));
  try {
    NewFile out(file, ExistingEntry::remove);
    for (;;) {
      // libzip checks the member's CRC when its end is read.
      zip_int64_t n = zip_fread(member, buffer_.data(), buffer_.size());
      if (n < 0) throw ZipError(zip_file_strerror(member));
      if (n == 0) break;
      out.write(std::string_view(buffer_.data(), static_cast<std::size_t>(n)));
    }
    out.close();
    zip_file_t* done = member;
    member = nullptr;
    if (int code = zip_fclose(done); code != 0) throw ZipError(open_error_text(code));
  } catch (...) {
    if (member != nullptr) zip_fclose(member);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw;
  }
}

std::string flat_member_name(std::string_view member_name) {
  std::size_t separator = member_name.find_last_of("/\\");
  if (separator != std::string_view::npos) return std::string(member_name.substr(separator + 1));
  bool drive = member_name.size() >= 2 && member_name[1] == ':' &&
               ((member_name[0] >= 'A' && member_name[0] <= 'Z') || (member_name[0] >= 'a' && member_name[0] <= 'z'));
  return std::string(drive ? member_name.substr(2) : member_name);
}

std::vector<std::string> extract_flat(const ZipArchive& archive, const std::filesystem::path& folder) {
  std::vector<std::string> written;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < archive.member_count(); ++i) {
    std::string name = archive.member_name(i);
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;
    std::string flat_name = flat_member_name(name);
    if (flat_name.empty()) continue;
    archive.extract_member(i, member_file(folder, flat_name));
    std::string file_name = local_file_name(flat_name);
    if (seen.insert(file_name).second) written.push_back(std::move(file_name));
  }
  return written;
}

}  // namespace quillon
