#pragma once
// One synchronization pass: brings every ticked package that the server lists up
// to date in the user's data folder.
#include <functional>
#include <string>
#include <vector>

namespace quillon {

// Asks the server for its package list, probes each ticked package's archive
// (HEAD, Last-Modified), downloads those newer than "download_records.json" says,
// extracts the archive flat into a staging folder, and only when every member has
// been read whole cleans the package folder except protected entries and moves the
// new files in (deferring into PENDING_DIR each file that cannot be moved in, one
// held open by another program for instance), then records the installed time. A
// package folder that is a link is never cleaned or written through. Every step is reported through `log_func` when given, else into
// "status.json". A missing or unusable Network/timeout, or an unreadable download
// base URL, throws before anything is reported; every later failure is reported
// and logged, and the pass returns normally.
void run_download_cycle(const std::string& user, const std::string& pwd, const std::vector<std::string>& selected_files,
                        const std::string& target_dir, std::function<void(const std::string&)> log_func = {});

// True for a name the pass may turn into a path: not empty, neither "." nor "..",
// without "/", "\" and ":".
bool is_plain_file_name(const std::string& name);

// True when a plain package name gives a folder of its own: its clean name is a
// plain name that differs from the name (else the archive and the folder would
// share one path), as this system stores it, and is not the staging folder's.
bool has_package_folder_name(const std::string& name);

// `names` without each package whose archive would be written where a package of
// `names` has its folder ("A.zip" beside "A.zip.zip", whose folder is "A.zip"):
// the folder holds installed files, the archive only passes through. Names are
// compared in their local form and without regard to letter case, as a volume
// that folds case holds them.
std::vector<std::string> without_archives_on_package_folders(std::vector<std::string> names);

// The name without its last extension ("a.b.zip" -> "a.b"); a name without "." or
// with only dots before its last "." (".zip") stays whole.
std::string clean_package_name(const std::string& name);

}  // namespace quillon
