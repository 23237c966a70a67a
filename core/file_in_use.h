#pragma once
// Writing, deleting and moving files that another program may hold open.
//
// On Windows a file that another program has open cannot be replaced, deleted or
// moved: the system answers with a sharing or lock violation. These operations
// open and remove files so that Windows reports that, and fail with
// std::system_error. On other systems an open file can always be replaced, so
// only real conditions fail there (a folder where the file should be, a folder
// without write permission); tests mark paths as held open to run the Windows
// cases everywhere.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quillon {

// What a NewFile does with an entry already at its path.
enum class ExistingEntry {
  refuse,  // fail: the file is created only where nothing is
  remove   // delete a file or link there first (a folder still makes it fail)
};

// A file created by this program and written from its start. It is always a new
// file (O_CREAT | O_EXCL | O_NOFOLLOW; CREATE_NEW without following a reparse
// point), so a link planted at its name is never written through.
class NewFile {
 public:
  // Throws std::system_error when the file cannot be created.
  explicit NewFile(const std::filesystem::path& path, ExistingEntry existing = ExistingEntry::refuse);
  ~NewFile();  // closes the file; a close error is lost here, use close()
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Throws std::system_error.
  void write(std::string_view bytes);
  void close();

 private:
  using Handle = std::intptr_t;  // a file descriptor, or a Windows HANDLE
  std::filesystem::path path_;
  Handle handle_;
};

// Deletes one file, or a link itself and never its target (on Windows a link or
// junction to a folder too); throws std::system_error.
void delete_file(const std::filesystem::path& path);

// True when `path` is itself a symbolic link or, on Windows, a reparse point that
// stands for another entry (a junction, a mount point, a symbolic link): an entry
// that is never followed, written through or cleaned inside.
bool is_link(const std::filesystem::path& path);

// Moves a file: a rename, or when that crosses volumes a copy with the file's times
// and permission bits into a new temporary file beside `to` (named by
// temporary_name_for), renamed over `to`, then deleting the source. A file or link
// at `to` is replaced (a link is never written through); when the copy fails the
// temporary file is removed and `to` keeps its content. The folder of `to` is not
// created. Throws std::system_error.
void move_file(const std::filesystem::path& from, const std::filesystem::path& to);

// The name of a temporary file for `file_name` (UTF-8): "." + file_name +
// ".quillon-" + `suffix`, where the suffix is six letters or digits, hidden on
// POSIX systems. Only such names are taken for this program's temporary files.
inline constexpr std::size_t kTemporarySuffixLength = 6;
std::string temporary_name_for(std::string_view file_name, std::string_view suffix);
bool is_temporary_name(std::string_view file_name);

// Deletes the temporary files that a killed move left directly in `folder` (files
// and links with a temporary name; folders are left alone). Never throws: what
// cannot be deleted stays. A `folder` that is a link is not looked into.
void remove_temporary_leftovers(const std::filesystem::path& folder);

// True for the failure of an operation above on a file that another program holds
// open (a sharing or lock violation on Windows; the test marks everywhere).
bool is_held_open_error(const std::error_code& error);

// Removes a folder with everything in it, deleting files with delete_file. A link
// or junction inside is deleted itself, never followed; a `folder` that is a link
// is not removed. stop_at_first_failure throws at the first entry that cannot be
// removed (and for a `folder` that is missing, a link or no folder);
// skip_failures removes what it can and never throws.
enum class TreeRemoval { stop_at_first_failure, skip_failures };
void remove_tree(const std::filesystem::path& folder, TreeRemoval mode);

// Tests: every operation above refuses a path marked here as another program
// refuses it on Windows, until the mark is cleared.
void mark_held_open_for_tests(const std::filesystem::path& path);
void clear_held_open_for_tests();
// True when `path` is marked (the platform files check it first).
bool held_open_for_tests(const std::filesystem::path& path);

}  // namespace quillon
