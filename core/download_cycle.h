#pragma once
// One synchronization pass: brings every ticked package that the server lists up
// to date in the user's data folder.
#include <functional>
#include <string>
#include <vector>

namespace quillon {

// Asks the server for its package list, probes each ticked package's archive
// (HEAD, Last-Modified), downloads those newer than "download_records.json" says,
// cleans the package folder except protected entries, extracts the archive flat
// (deferring files that cannot be written now into PENDING_DIR) and records the
// installed time. Every step is reported through `log_func` when given, else into
// "status.json". A missing or unusable Network/timeout, or an unreadable download
// base URL, throws before anything is reported; every later failure is reported
// and logged, and the pass returns normally.
void run_download_cycle(const std::string& user, const std::string& pwd, const std::vector<std::string>& selected_files,
                        const std::string& target_dir, std::function<void(const std::string&)> log_func = {});

// True for a name the pass may turn into a path: not empty, neither "." nor "..",
// without "/", "\" and ":".
bool is_plain_file_name(const std::string& name);

// The name without its last extension ("a.b.zip" -> "a.b"); a name without "." or
// with only dots before its last "." (".zip") stays whole.
std::string clean_package_name(const std::string& name);

}  // namespace quillon
