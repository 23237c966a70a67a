/*
 * Removes folder trees and stale temporary files, builds and recognises temporary names, and keeps
 * the test marks for held-open paths. Both removal routines list a folder completely before they
 * delete from it, and both hand single files and links to delete_file. The temporary-name maker
 * and the recogniser share one mark and must change together, because the recogniser decides what
 * the leftover pass may delete. The marks live in one set that is read and written under
 * held_mutex.
 */
#include "core/file_in_use.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>

#include "core/platform.h"

namespace quillon {
namespace {

// What sets this program's temporary names apart (temporary_name_for).
constexpr std::string_view kTemporaryMark = ".quillon-";

std::mutex held_mutex;
// Built on first use; callers take held_mutex before they touch the set.
std::set<std::filesystem::path>& held_paths() {
  static std::set<std::filesystem::path> paths;
  return paths;
}

// Lets marks match however the path is spelled: with /tmp as the current folder, "a/../b.txt"
// becomes "/tmp/b.txt". The work is on the text, so links are not resolved.
std::filesystem::path comparable(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return (absolute.empty() ? path : absolute).lexically_normal();
}

// Removes what is inside `folder`, then the folder. With `stop` the first failure
// is thrown; otherwise failures are skipped and the walk goes on.
void remove_folder(const std::filesystem::path& folder, bool stop) {
  auto failed = [stop](const std::error_code& error, const std::filesystem::path& where) {
    if (stop) throw std::filesystem::filesystem_error("cannot remove", where, error);
  };
  std::error_code error;
  // The listing is finished before the first deletion, so the iterator never walks a folder that
  // is changing.
  std::vector<std::filesystem::directory_entry> entries;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(*it);
  if (error) return failed(error, folder);
  for (const auto& entry : entries) {
    std::error_code type_error;
    // is_link comes first so that a junction is deleted as an entry and not entered as a folder.
    // When the type cannot be read, the entry goes to delete_file.
    bool is_folder = !is_link(entry.path()) &&
                     entry.symlink_status(type_error).type() == std::filesystem::file_type::directory;
    if (is_folder) {
      remove_folder(entry.path(), stop);
      continue;
    }
    try {
      delete_file(entry.path());
    } catch (...) {
      if (stop) throw;
    }
  }
  // Works only on an empty folder, so anything skipped above also keeps its parent folders in
  // place.
  std::filesystem::remove(folder, error);
  if (error) failed(error, folder);
}

}  // namespace

void remove_tree(const std::filesystem::path& folder, TreeRemoval mode) {
  bool stop = mode == TreeRemoval::stop_at_first_failure;
  std::error_code error;
  auto status = std::filesystem::symlink_status(folder, error);
  if (folder.empty() || error || status.type() != std::filesystem::file_type::directory || is_link(folder)) {
    // Missing, a link or not a folder: nothing is removed (a link is never followed).
    if (stop)
      throw std::filesystem::filesystem_error("cannot remove the folder", folder,
                                              error ? error : std::make_error_code(std::errc::not_a_directory));
    return;
  }
  remove_folder(folder, stop);
}

std::string temporary_name_for(std::string_view file_name, std::string_view suffix) {
  return "." + std::string(file_name) + std::string(kTemporaryMark) + std::string(suffix);
}

bool is_temporary_name(std::string_view file_name) {
  // The fixed part is 1 + 9 + 6 = 16 characters, and a name must be longer, so ".quillon-" plus a
  // suffix with no file name is refused. The check also keeps the subtractions below from
  // wrapping. ".a.txt.quillon-Ab12Cd" has 21 characters and passes.
  const std::size_t fixed = 1 + kTemporaryMark.size() + kTemporarySuffixLength;
  if (file_name.size() <= fixed || file_name.front() != '.') return false;
  const std::string_view suffix = file_name.substr(file_name.size() - kTemporarySuffixLength);
  const std::string_view mark = file_name.substr(file_name.size() - kTemporarySuffixLength - kTemporaryMark.size(),
                                                 kTemporaryMark.size());
  auto letter_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  return mark == kTemporaryMark && std::all_of(suffix.begin(), suffix.end(), letter_or_digit);
}

void remove_temporary_leftovers(const std::filesystem::path& folder) {
  std::error_code error;
  if (is_link(folder)) return;
  std::vector<std::filesystem::path> leftovers;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (is_temporary_name(path_to_utf8(it->path().filename()))) leftovers.push_back(it->path());
  for (const auto& leftover : leftovers) {
    if (!is_link(leftover) && std::filesystem::is_directory(std::filesystem::symlink_status(leftover, error))) continue;
    try {
      delete_file(leftover);
    } catch (const std::exception&) {
      // Stays; the next pass tries again.
    }
  }
}

void mark_held_open_for_tests(const std::filesystem::path& path) {
  std::lock_guard lock(held_mutex);
  held_paths().insert(comparable(path));
}

void clear_held_open_for_tests() {
  std::lock_guard lock(held_mutex);
  held_paths().clear();
}

bool held_open_for_tests(const std::filesystem::path& path) {
  std::lock_guard lock(held_mutex);
  // The empty test comes first, so without marks no absolute path is worked out.
  return !held_paths().empty() && held_paths().count(comparable(path)) != 0;
}

}  // namespace quillon
