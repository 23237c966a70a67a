#include "core/download_cycle.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "core/build_config.h"
#include "core/case_fold.h"
#include "core/error_log.h"
#include "core/file_in_use.h"
#include "core/globals.h"
#include "core/http_date.h"
#include "core/local_file_name.h"
#include "core/platform.h"
#include "core/staged_install.h"
#include "core/state_files.h"
#include "core/vendor_api.h"
#include "core/white_space.h"
#include "core/whole_number.h"
#include "core/zip_extract.h"
#include "texts/text_set.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Seconds since the Unix epoch with a fraction, used when the server gives no usable date.
double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string failure_text(const std::exception& error) { return error.what(); }

// The text of the failure being handled.
std::string current_failure_text() {
  // Must be reached from inside a catch block: a bare throw with no exception in flight terminates
  // the process.
  try {
    throw;
  } catch (const std::exception& error) {
    return failure_text(error);
  } catch (...) {
    return "unknown error";
  }
}

class SyncPass {
 public:
  SyncPass(const std::string& user, const std::string& pwd, const std::vector<std::string>& selected_files,
           const std::string& target_dir, std::function<void(const std::string&)> log_func)
      : auth_{user, pwd}, selected_files_(selected_files), target_dir_(path_from_utf8(target_dir)),
        log_func_(std::move(log_func)) {}

  void run() {
    // The timeout and the base URL are read before the first message and outside the try, so their
    // failures reach the caller.
    tout_ = read_timeout();
    base_url_ = get_base_url();
    log(std::string(texts().sync_starting));
    records_ = read_download_records();
    try {
      check_packages();
    } catch (...) {
      log(std::string(texts().download_api_error) + current_failure_text());
      // The site is named explicitly because the call site would yield "run" as the function name.
      log_error_exc(texts().critical_download_cycle, LogSite::named("run_download_cycle"));
    }
  }

 private:
  // The pass's message sink: the caller's, or the status file (never failing).
  void log(const std::string& m) {
    // Remembered for both sinks, since check_packages later asks whether an extraction error was
    // the last thing reported.
    last_message_ = m;
    if (log_func_) {
      log_func_(m);
      return;
    }
    set_status_message(m);
  }

  std::string get_base_url() const {
    return CONF.get("Endpoints", "url_zips_sub", vendor_origin() + "/data/historic/");
  }

  static long read_timeout() {
    std::string text = CONF.get("Network", "timeout");
    std::optional<long long> seconds = parse_whole_number(text);
    if (!seconds) throw std::invalid_argument("the timeout '" + text + "' is not a whole number");
    // The limits keep the value within a 32-bit long, as on Windows: 5000000000 becomes 1000000000
    // and -7 becomes -1.
    return static_cast<long>(std::clamp<long long>(*seconds, -1, 1000000000));
  }

  // The ticked, plainly named packages of the server's list, in its order.
  std::vector<std::string> packages_to_check() const {
    HttpResponse reply = request_package_list(tout_);
    std::vector<std::string> to_dl;
    if (reply.status != 200) return to_dl;
    Json data = reply.json();
    if (!data.is_object()) throw std::runtime_error("the package list is not a JSON object");
    auto status = data.find("status");
    if (status == data.end() || *status != "success") return to_dl;
    auto files = data.find("files");
    if (files == data.end()) return to_dl;
    if (!files->is_object()) throw std::runtime_error("the package list's files are not a JSON object");
    for (const auto& item : files->items()) {
      const std::string& name = item.key();
      bool ticked = std::find(selected_files_.begin(), selected_files_.end(), name) != selected_files_.end();
      if (ticked && is_plain_file_name(name) && has_package_folder_name(name)) to_dl.push_back(name);
    }
    return without_archives_on_package_folders(std::move(to_dl));
  }

  void check_packages() {
    std::vector<std::string> to_dl = packages_to_check();
    if (to_dl.empty()) {
      log(std::string(texts().no_selected_files));
      return;
    }
    fs::create_directories(target_dir_);
    discard_staging_folder(staging_dir());
    clean_enabled_ = CONF.get_bool("Cleaning", "enabled", false).value_or(false);
    read_protect_keywords();
    pending_data_ = read_pending_extracts();

    for (const std::string& f_name : to_dl) update_package(f_name);

    if (updated_) {
      write_download_records(records_);
      write_pending_extracts(pending_data_);
      log(std::string(texts().sync_completed));
      return;
    }
    if (pending_changed_) write_pending_extracts(pending_data_);  // files deferred by a package that failed
    if (last_extract_error_) {
      // A failed extraction is not "up to date": its message stays the last one.
      if (last_message_ != *last_extract_error_) log(*last_extract_error_);
    } else {
      log(std::string(texts().all_up_to_date));
    }
  }

  void read_protect_keywords() {
    std::string text = CONF.get("Cleaning", "protect_keywords");
    std::size_t start = 0;
    while (true) {
      std::size_t comma = text.find(',', start);
      std::string_view piece = std::string_view(text).substr(start, comma == std::string::npos ? comma : comma - start);
      prot_keys_.push_back(fold_keyword(trim_white_space(piece)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }

  // The archive's time on the server: its Last-Modified, else now.
  double probe(const std::string& f_name, std::string& f_url) {
    HttpResponse reply = probe_package(f_url, auth_, tout_);
    if (reply.status == 404) {
      log(std::string(texts().file_not_found_refreshing));
      if (update_endpoints_from_server()) {
        // Both addresses move: the member serves the packages still to come, and the caller's
        // f_url makes the download use the address just probed.
        base_url_ = get_base_url();
        f_url = base_url_ + f_name;
        reply = probe_package(f_url, auth_, tout_);
      }
    }
    std::optional<std::string> last_modified = reply.header("Last-Modified");
    if (last_modified && !last_modified->empty())
      if (std::optional<double> parsed = parse_http_date(*last_modified)) return *parsed;
    // A time taken now is later than the one recorded by an earlier pass while the clock runs
    // forward, so a package without a usable date is downloaded at every pass.
    return unix_now();
  }

  // Only the time recorded for the installed copy counts as up to date: any other
  // server time, an earlier one too, is a new publication, so a time recorded in
  // the future never holds later updates back.
  bool up_to_date(const std::string& f_name, double server_time) const {
    auto recorded = records_.find(f_name);
    return recorded != records_.end() && recorded->is_number() && recorded->get<double>() == server_time;
  }

  void drop_old_deferral(const std::string& f_name) {
    auto entry = pending_data_.find(f_name);
    if (entry == pending_data_.end()) return;
    fs::path pending_dir;
    if (entry->is_object())
      if (auto dir = entry->find("pending_dir"); dir != entry->end() && dir->is_string())
        pending_dir = path_from_utf8(dir->get<std::string>());
    try {
      remove_tree(pending_dir, TreeRemoval::stop_at_first_failure);
    } catch (const std::exception&) {
      // What could not be removed stays behind.
    }
    // The entry goes even when its folder could not be removed, so a new extraction starts without
    // an old list of files. It goes last because the iterator above points into the same object.
    pending_data_.erase(f_name);
  }

  // Streams the archive to `f_path`; the file is created anew (a file or link of
  // that name deleted) when the reply arrives, so a connection lost before the body
  // leaves it empty.
  void download(const std::string& f_url, const fs::path& f_path) {
    std::optional<NewFile> out;
    download_package(
        f_url, auth_, tout_,
        [&](std::string_view piece) {
          if (piece.empty()) return;
          if (!out) out.emplace(f_path, ExistingEntry::remove);
          out->write(piece);
        },
        [&] { out.emplace(f_path, ExistingEntry::remove); });
    if (!out) out.emplace(f_path, ExistingEntry::remove);
    out->close();
  }

  // True when the name holds a protect keyword, so cleaning keeps the entry.
  bool is_protected(const std::string& name) const { return holds_any_keyword(name, prot_keys_); }

  // A folder that cleaning keeps where a new file belongs: known before anything is
  // touched, so it ends the package then, like a member that cannot be staged,
  // instead of deferring that file at every pass.
  void check_no_kept_folder(const fs::path& specific_target_dir, const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      std::error_code error;
      const fs::path place = specific_target_dir / path_from_utf8(name);
      if (fs::symlink_status(place, error).type() == fs::file_type::directory && (!clean_enabled_ || is_protected(name)))
        throw fs::filesystem_error("a folder is where the new file belongs", place,
                                   std::make_error_code(std::errc::is_a_directory));
    }
  }

  // A package folder that is a link or junction (planted by another user, perhaps)
  // is never cleaned or written through.
  static void refuse_linked_folder(const fs::path& specific_target_dir) {
    if (is_link(specific_target_dir))
      throw std::runtime_error("the package folder " + path_to_utf8(specific_target_dir) +
                               " is a link; nothing is written through it");
  }

  // Empties the package folder except entries whose name holds a protect keyword.
  // Links and junctions are deleted themselves, never followed.
  void clean(const fs::path& specific_target_dir) {
    if (!clean_enabled_) return;
    std::vector<fs::directory_entry> entries{fs::directory_iterator(specific_target_dir), fs::directory_iterator()};
    for (const fs::directory_entry& entry : entries) {
      std::string name = path_to_utf8(entry.path().filename());
      if (is_protected(name)) continue;
      std::error_code error;
      const fs::file_type type = entry.symlink_status(error).type();
      if (is_link(entry.path()) || type == fs::file_type::regular) {
        try {
          delete_file(entry.path());
        } catch (const std::exception&) {
          log(std::string(texts().unable_to_delete_prefix) + name + std::string(texts().file_in_use_suffix));
        }
      } else if (type == fs::file_type::directory) {
        remove_tree(entry.path(), TreeRemoval::skip_failures);
      }
    }
  }

  // What a killed move left in the package's folders goes whatever the keywords
  // and the cleaning setting say; folders that are links are not looked into.
  void remove_leftovers(const std::string& clean_name) const {
    remove_temporary_leftovers(target_dir_ / path_from_utf8(clean_name));
    remove_temporary_leftovers(PENDING_DIR / path_from_utf8(clean_name));
  }

  // Reports without throwing, so the loop goes on to the next package. The recorded time is left
  // alone, and the next pass therefore tries this archive again.
  void extraction_failed(const std::string& f_name, const std::exception& error) {
    std::string message = std::string(texts().error_extracting) + f_name +
                          std::string(texts().extract_error_separator) + failure_text(error);
    log(message);
    last_extract_error_ = message;
  }

  void update_package(const std::string& f_name) {
    const std::string clean_name = clean_package_name(f_name);
    remove_leftovers(clean_name);
    std::string f_url = base_url_ + f_name;
    const double server_time = probe(f_name, f_url);
    if (up_to_date(f_name, server_time)) return;
    drop_old_deferral(f_name);

    log(std::string(texts().downloading) + clean_name);
    const fs::path f_path = target_dir_ / path_from_utf8(f_name);
    download(f_url, f_path);

    // Every member is extracted and checked into the staging folder before the
    // package folder is touched, so a damaged archive leaves the installed files as
    // they were.
    std::optional<StagingFolder> staging;
    std::vector<std::string> staged_names;
    try {
      ZipArchive archive(f_path);
      staging.emplace(staging_dir());
      staged_names = extract_flat(archive, staging->path());
      check_no_kept_folder(target_dir_ / path_from_utf8(clean_name), staged_names);
    } catch (const std::exception& error) {
      extraction_failed(f_name, error);
      return;
    }

    const fs::path specific_target_dir = target_dir_ / path_from_utf8(clean_name);
    try {
      refuse_linked_folder(specific_target_dir);
      fs::create_directories(specific_target_dir);
    } catch (const std::exception& error) {
      extraction_failed(f_name, error);
      return;
    }
    clean(specific_target_dir);

    // From here every staged file ends up in the package folder or deferred.
    const fs::path specific_pending_dir = PENDING_DIR / path_from_utf8(clean_name);
    StagedInstallResult installed;
    try {
      refuse_linked_folder(specific_target_dir);
      installed = install_staged(staging->path(), staged_names, specific_target_dir, specific_pending_dir);
    } catch (const std::exception& error) {
      extraction_failed(f_name, error);
      return;
    }
    staging.reset();
    const std::vector<std::string>& pending_files_for_this_zip = installed.deferred;
    if (!pending_files_for_this_zip.empty()) {
      pending_data_[f_name] = make_pending_entry(specific_target_dir, specific_pending_dir, pending_files_for_this_zip);
      pending_changed_ = true;
    }
    // A file that went into neither folder: no record, so the next pass installs
    // the package again; what was deferred stays listed so that it still moves in.
    if (!installed.failure.empty()) {
      extraction_failed(f_name, std::runtime_error(installed.failure));
      return;
    }

    if (!pending_files_for_this_zip.empty()) {
      log(std::string(texts().successfully_downloaded) + clean_name + " (" +
          std::to_string(pending_files_for_this_zip.size()) + std::string(texts().pending_files_suffix));
    } else {
      log(std::string(texts().successfully_updated) + clean_name);
    }
    updated_ = true;
    records_[f_name] = server_time;
    try {
      delete_file(f_path);
    } catch (const std::exception&) {
      // The archive stays; the next download replaces it.
    }
  }

  fs::path staging_dir() const { return target_dir_ / path_from_utf8(kStagingFolderName); }

  const BasicAuth auth_;
  const std::vector<std::string>& selected_files_;
  const fs::path target_dir_;
  const std::function<void(const std::string&)> log_func_;

  long tout_ = 0;
  std::string base_url_;
  Json records_;
  Json pending_data_;
  bool updated_ = false;
  bool pending_changed_ = false;
  bool clean_enabled_ = false;
  std::vector<FoldedKeyword> prot_keys_;
  std::string last_message_;
  // Unset until an extraction fails; a later failure replaces an earlier one.
  std::optional<std::string> last_extract_error_;
};

}  // namespace

// The rule is the same on every platform, although the backslash and the colon have a meaning in
// paths only on some, as in "C:x.zip" on Windows.
bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

bool has_package_folder_name(const std::string& name) {
  std::string clean_name = clean_package_name(name);
  std::string local_name = local_file_name(clean_name);
  return clean_name != name && is_plain_file_name(clean_name) && is_plain_file_name(local_name) &&
         local_name != local_file_name(name) && !is_staging_folder_name(local_name);
}

std::vector<std::string> without_archives_on_package_folders(std::vector<std::string> names) {
  auto volume_form = [](const std::string& name) { return case_fold(local_file_name(name)); };
  std::unordered_set<std::string> folders;
  for (const std::string& name : names) folders.insert(volume_form(clean_package_name(name)));
  std::erase_if(names, [&](const std::string& name) { return folders.count(volume_form(name)) != 0; });
  return names;
}

std::string clean_package_name(const std::string& name) {
  std::size_t dot = name.rfind('.');
  // For "a.b.zip" the last dot is at 3 and the first other character at 0, so the name is cut to
  // "a.b". For ".zip" they are at 0 and 1, and for "..." there is no other character, so both stay
  // whole.
  if (dot == std::string::npos || name.find_first_not_of('.') >= dot) return name;
  return name.substr(0, dot);
}

void run_download_cycle(const std::string& user, const std::string& pwd, const std::vector<std::string>& selected_files,
                        const std::string& target_dir, std::function<void(const std::string&)> log_func) {
  SyncPass(user, pwd, selected_files, target_dir, std::move(log_func)).run();
}

}  // namespace quillon
