#include "core/zip_raw_names.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "core/platform.h"

namespace quillon {
namespace {

constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLongestComment = 0xFFFF;

std::uint64_t little_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

struct SourceFree {
  void operator()(zip_source_t* source) const {
    zip_source_close(source);
    zip_source_free(source);
  }
};

// The archive file read through libzip's own file access (UTF-8 names on Windows too).
class ArchiveFile {
 public:
  explicit ArchiveFile(const std::filesystem::path& path) {
    zip_source_t* source = zip_source_file_create(path_to_utf8(path).c_str(), 0, -1, nullptr);
    if (source == nullptr) return;
    if (zip_source_open(source) < 0)
      zip_source_free(source);
    else
      source_.reset(source);
  }
  bool ready() const { return source_ != nullptr; }
  std::optional<std::uint64_t> size() {
    if (zip_source_seek(source_.get(), 0, SEEK_END) < 0) return std::nullopt;
    zip_int64_t end = zip_source_tell(source_.get());
    return end < 0 ? std::nullopt : std::optional<std::uint64_t>(end);
  }
  // `length` bytes from `offset`; nullopt when fewer are there.
  std::optional<std::string> read(std::uint64_t offset, std::size_t length) {
    if (zip_source_seek(source_.get(), static_cast<zip_int64_t>(offset), SEEK_SET) < 0) return std::nullopt;
    return read_on(length);
  }
  // `length` bytes from where the last read ended.
  std::optional<std::string> read_on(std::size_t length) {
    std::string bytes(length, '\0');
    if (length > 0 && zip_source_read(source_.get(), bytes.data(), length) != static_cast<zip_int64_t>(length))
      return std::nullopt;
    return bytes;
  }
  bool skip(std::uint64_t length) {
    return zip_source_seek(source_.get(), static_cast<zip_int64_t>(length), SEEK_CUR) == 0;
  }

 private:
  std::unique_ptr<zip_source_t, SourceFree> source_;
};

struct Directory {
  std::uint64_t entries = 0;
  std::uint64_t offset = 0;
};

// Where the central directory is, from the end record (and the ZIP64 one it points to).
std::optional<Directory> find_directory(ArchiveFile& file) {
  const std::optional<std::uint64_t> size = file.size();
  if (!size || *size < kEndRecordSize) return std::nullopt;
  const std::uint64_t tail_start = *size - std::min<std::uint64_t>(*size, kEndRecordSize + kLongestComment);
  const std::optional<std::string> tail = file.read(tail_start, static_cast<std::size_t>(*size - tail_start));
  if (!tail) return std::nullopt;
  for (std::size_t at = tail->size() - kEndRecordSize + 1; at-- > 0;) {
    if (little_endian(*tail, at, 4) != kEndRecord) continue;
    if (at + kEndRecordSize + little_endian(*tail, at + 20, 2) > tail->size()) continue;
    Directory directory{little_endian(*tail, at + 10, 2), little_endian(*tail, at + 16, 4)};
    if (directory.entries != 0xFFFF && directory.offset != 0xFFFFFFFF) return directory;
    const std::uint64_t end_record = tail_start + at;
    if (end_record < kZip64LocatorSize) return std::nullopt;
    const std::optional<std::string> locator = file.read(end_record - kZip64LocatorSize, kZip64LocatorSize);
    if (!locator || little_endian(*locator, 0, 4) != kZip64Locator) return std::nullopt;
    const std::optional<std::string> zip64 = file.read(little_endian(*locator, 8, 8), kZip64EndRecordSize);
    if (!zip64 || little_endian(*zip64, 0, 4) != kZip64EndRecord) return std::nullopt;
    return Directory{little_endian(*zip64, 32, 8), little_endian(*zip64, 48, 8)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> raw_member_names(const std::filesystem::path& archive) {
  ArchiveFile file(archive);
  if (!file.ready()) return std::nullopt;
  const std::optional<Directory> directory = find_directory(file);
  if (!directory) return std::nullopt;
  std::vector<std::string> names;
  if (directory->entries > 0 && !file.read(directory->offset, 0)) return std::nullopt;
  for (std::uint64_t i = 0; i < directory->entries; ++i) {  // each entry follows the one before
    const std::optional<std::string> entry = file.read_on(kDirectoryEntrySize);
    if (!entry || little_endian(*entry, 0, 4) != kDirectoryEntry) return std::nullopt;
    std::optional<std::string> name = file.read_on(little_endian(*entry, 28, 2));
    if (!name) return std::nullopt;
    names.push_back(std::move(*name));
    if (!file.skip(little_endian(*entry, 30, 2) + little_endian(*entry, 32, 2))) return std::nullopt;
  }
  return names;
}

std::string name_before_first_nul(std::string_view name, std::string_view raw) {
  const std::size_t nul = raw.find('\0');
  if (nul == std::string_view::npos) return std::string(name);
  if (name.size() == raw.size()) return std::string(name.substr(0, nul));
  // One character a byte: count the characters' first bytes.
  std::size_t characters = 0, cut = name.size();
  for (std::size_t at = 0; at < name.size(); ++at) {
    if ((static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) continue;
    if (characters++ == nul) cut = at;
  }
  return characters == raw.size() ? std::string(name.substr(0, cut)) : std::string(name);
}

}  // namespace quillon
