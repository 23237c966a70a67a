#pragma once
// The user-visible texts of one edition. Each language file defines one complete set
// (the files are built with -Werror=missing-field-initializers, so a forgotten entry does
// not compile), and each edition links exactly one of them.
#include <string_view>

namespace quillon {

// A message built from pieces joins them in the order the comment shows. Fixed pieces
// that no edition translates (" (", ")...", ")", "...", the sort arrows " ↑", " ↓", " ↕")
// are not in the set: the caller adds them.
struct TextSet {
  // Start-up
  std::string_view notice_title;
  std::string_view already_running;

  // Vendor API (error log)
  std::string_view ssl_blocked_for;  // + URL

  // Synchronization pass (status file; critical_download_cycle goes to the error log)
  std::string_view sync_starting;
  std::string_view no_selected_files;
  std::string_view file_not_found_refreshing;
  std::string_view downloading;              // + clean name
  std::string_view unable_to_delete_prefix;  // + file name + file_in_use_suffix
  std::string_view file_in_use_suffix;
  std::string_view successfully_downloaded;  // + clean name + " (" + count + pending_files_suffix
  std::string_view pending_files_suffix;     // " pending files)."
  std::string_view successfully_updated;     // + clean name
  std::string_view error_extracting;         // + package + extract_error_separator + failure
  std::string_view extract_error_separator;  // ": " (" : " in French)
  std::string_view sync_completed;
  std::string_view all_up_to_date;
  std::string_view download_api_error;  // + failure text
  std::string_view critical_download_cycle;

  // Service loop (status file; error_background_loop goes to the error log)
  std::string_view login_changed_stopped;
  std::string_view error_background_loop;
  std::string_view scheduled_check_prefix;  // + HH:MM + ")..."
  std::string_view no_login_stored;         // status message of a round without a saved login
  std::string_view service_lock_failed;     // + error text: a service that cannot use its lock file

  // Service start and stop (log pane; bat_write_failed and bat_delete_failed: error log)
  std::string_view bat_create_failed;       // "Notice: Failed to create .bat file."
  std::string_view bat_write_failed;        // "Failed to write .bat to Startup."
  std::string_view bat_path_unreadable;     // + program path (error log): cmd.exe cannot read it
  std::string_view autostart_failed_macos;  // + error text
  std::string_view autostart_failed_linux;  // + error text
  std::string_view process_start_error;     // + error text
  std::string_view service_started;
  std::string_view bat_delete_failed;  // "Failed to delete .bat from Startup."
  std::string_view service_terminated;

  // Main window
  std::string_view frame_login;  // " 1. Login Credentials "
  std::string_view user_label;
  std::string_view pass_label;
  std::string_view forgot_password;
  std::string_view check_login_button;  // "Check / Login", until the first status poll
  std::string_view frame_folder;        // " 2. Folder & App Settings "
  std::string_view browse_button;
  std::string_view settings_button;  // "Settings"; a gear in Greek
  std::string_view frame_data;       // " 3. Data Selection "
  std::string_view name_header_initial;    // "Package Name ↑"
  std::string_view server_header_initial;  // "Server (Available) ↕"
  std::string_view local_header_initial;   // "Local (Downloaded) ↕"
  std::string_view frame_service;          // " 4. Service Control "

  // Login check
  std::string_view checking_credentials;
  std::string_view attention_title;
  std::string_view credentials_required;  // "You must enter a Username and Password in Step 1."
  std::string_view invalid_credentials_title;
  std::string_view invalid_credentials;  // "Latin characters, numbers, or symbols only ..."
  std::string_view client_identified;    // "Successfully identified existing client."
  std::string_view login_successful_hint;
  std::string_view wrong_password_log;  // "Error: Wrong Password for existing Username."
  std::string_view wrong_password_title;
  std::string_view wrong_password_body;  // body of the "Wrong Password" error box
  std::string_view wrong_password_hint;  // "Wrong Password for existing Username."
  std::string_view server_communication_error;  // log line of a check without a usable answer

  // Package table
  std::string_view retrieving_packages;
  std::string_view api_not_json;       // + first 60 characters of the body + "..."
  std::string_view server_error_http;  // "Server Error (HTTP " + status + ")"
  std::string_view php_error;          // + message
  std::string_view unknown;
  std::string_view retrieval_error;  // + description
  std::string_view never;
  std::string_view displayed_prefix;     // + count + displayed_suffix; empty in French and German
  std::string_view displayed_suffix;     // " available data packages."
  std::string_view name_column_title;    // "Package Name", + sort arrow
  std::string_view server_column_title;  // "Server (Available)", + sort arrow
  std::string_view local_column_title;   // "Local (Downloaded)", + sort arrow
  std::string_view selected_for_download;  // + name
  std::string_view removed_from_download;  // + name

  // Status poll and service button
  std::string_view login_button;  // "Login", from the first status poll on
  std::string_view stop_service;
  std::string_view start_service;
  std::string_view next_sync_prefix;  // "Next Sync: ~" + HH:MM:SS
  std::string_view service_syncing;   // "Service: Synchronization in progress..."
  std::string_view service_starting;
  std::string_view service_stopped;
  std::string_view confirm_stop_title;  // its body: the next four, separated by blank lines
  std::string_view confirm_stop_question;
  std::string_view confirm_stop_warning;
  std::string_view confirm_stop_background_hint;  // "If you just want the updates ... 'No' ..."
  std::string_view confirm_stop_proceed;

  // Settings dialog
  std::string_view settings_title;
  std::string_view interval_label;
  std::string_view interval_hint;  // "*Minimum limit: 900 seconds (15 minutes)"
  std::string_view timeout_label;
  std::string_view timeout_hint;  // "*Limits: 10 to 120 seconds"
  std::string_view times_label;   // "Specific Times (comma separated):"
  std::string_view save_settings_button;
  std::string_view error_title;
  std::string_view times_too_close;           // "Scheduled times must be at least 15 minutes ..."
  std::string_view times_too_close_midnight;  // "The last and first time of the day must be ..."
  std::string_view time_format_incorrect;
  std::string_view success_title;
  std::string_view settings_saved;
  std::string_view unable_to_save_prefix;  // "Unable to save:\n" + description

  // Quick-start guide; its body is guide_intro, guide_step1 to guide_step4 and guide_outro,
  // separated by blank lines
  std::string_view guide_title;
  std::string_view guide_welcome;
  std::string_view guide_intro;
  std::string_view guide_step1;
  std::string_view guide_step2;
  std::string_view guide_step3;
  std::string_view guide_step4;
  std::string_view guide_outro;
  std::string_view guide_dont_show;    // "Do not show this message again"
  std::string_view guide_got_it;       // "Got it, let's get started!"
  std::string_view guide_save_failed;  // "Unable to save guide choice." (error log)

  int settings_button_font_size;  // points of settings_button's "Arial" font
};

extern const TextSet TEXTS_EN;
extern const TextSet TEXTS_FR;
extern const TextSet TEXTS_DE;
extern const TextSet TEXTS_GR;

// The set of the running edition.
const TextSet& texts();

}  // namespace quillon
