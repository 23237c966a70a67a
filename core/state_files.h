#pragma once
// The state files in DATA_DIR that the service and the window share: "status.json",
// "download_records.json" and "pending_extracts.json".
//
// Each file holds one JSON value in the one-line form of to_json_text and is
// replaced atomically (a temporary file in the same folder, then a rename), so a
// reader never meets it half-written. No lock is taken between the processes.
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/json_text.h"

namespace quillon {

std::filesystem::path status_file_path();   // DATA_DIR / "status.json"
std::filesystem::path records_file_path();  // DATA_DIR / "download_records.json"
// "pending_extracts.json" is PENDING_FILE (core/globals.h).

// Any state file: its parsed content, or nullopt when it is missing, cannot be
// read or is not JSON.
std::optional<Json> read_state_file(const std::filesystem::path& path);
// Replaces a state file with the text of `value`. Throws std::system_error (the old
// file stays whole) or nlohmann::json::exception (a string that is not UTF-8).
void write_state_file(const std::filesystem::path& path, const Json& value);

// --- "status.json": {"next_run": <Unix seconds or null>, "last_msg": <text or null>} ---

// The two members as found in the file, null when a member is missing. They are
// kept as JSON values because readers judge them themselves (the window treats
// 0, false and "" like null) and a keeping writer must write back what it found.
struct StatusFile {
  Json next_run = nullptr;
  Json last_msg = nullptr;
};

enum class StatusFileState {
  missing,     // no file
  unreadable,  // cannot be read, is not JSON, or is not a JSON object
  read         // `content` holds the members
};

struct StatusFileRead {
  StatusFileState state = StatusFileState::missing;
  StatusFile content;
};

// One read of the status file (the window's status poll, and the keeping writers).
StatusFileRead read_status_file();

// Replaces the whole file with `status`, next_run first (the service's writes that
// do not keep a member). Throws like write_state_file.
void write_status_file(const StatusFile& status);

// The synchronization pass's message rule: keeps next_run, sets last_msg to
// `message`. A missing file is created with next_run null; an unreadable one is
// left alone. Never throws; false when nothing was written.
bool set_status_message(std::string_view message);

// The service's per-round rule: keeps last_msg (null when the file is missing),
// sets next_run. An unreadable file is left alone. Never throws; false when
// nothing was written.
bool set_status_next_run(const Json& next_run);

// --- "download_records.json": package name -> Unix seconds of the installed copy ---

// The records in file order; an empty object when the file is missing, unreadable
// or not a JSON object.
Json read_download_records();
// Throws like write_state_file.
void write_download_records(const Json& records);

// --- "pending_extracts.json": package name -> {"target_dir", "pending_dir", "files"} ---

// The entries in file order; an empty object when the file is missing, unreadable
// or not a JSON object.
Json read_pending_extracts();
// Throws like write_state_file.
void write_pending_extracts(const Json& pending);

// One pending entry, members in the file's order.
Json make_pending_entry(const std::filesystem::path& target_dir, const std::filesystem::path& pending_dir,
                        const Json& files);

}  // namespace quillon
