// English texts.
#include "texts/text_set.h"

namespace quillon {

const TextSet TEXTS_EN{
  // Start-up
  .notice_title = "Notice",
  .already_running = "The Quillon application is already running!",

  // Vendor API
  .ssl_blocked_for = "SSL Blocked (Antivirus/Firewall) for ",

  // Synchronization pass
  .sync_starting = "Starting file synchronization check...",
  .no_selected_files = "No selected files found to check on the server.",
  .file_not_found_refreshing = "File not found. Updating addresses from the server...",
  .downloading = "Downloading ",
  .unable_to_delete_prefix = "Unable to delete '",
  .file_in_use_suffix = "': File is in use.",
  .successfully_downloaded = "Successfully downloaded ",
  .pending_files_suffix = " pending files).",
  .successfully_updated = "Successfully updated: ",
  .error_extracting = "Error extracting ",
  .extract_error_separator = ": ",
  .sync_completed = "Synchronization completed.",
  .all_up_to_date = "All selected files are already up to date.",
  .download_api_error = "Download/API Error: ",
  .critical_download_cycle = "Critical error in download cycle (run_download_cycle).",

  // Service loop
  .login_changed_stopped = "Login credentials changed! Download stopped.",
  .error_background_loop = "Error running background loop.",
  .scheduled_check_prefix = "Scheduled routine check (",
  .no_login_stored = "No login credentials saved. Please log in from the application window.",
  .service_lock_failed = "The service could not start: ",

  // Service start and stop
  .bat_create_failed = "Notice: Failed to create .bat file.",
  .bat_write_failed = "Failed to write .bat to Startup.",
  .bat_path_unreadable = "Autostart will not work: cmd.exe cannot read the program's path in the console's code page, and the path has no short form: ",
  .autostart_failed_macos = "Failed to register in autostart (macOS): ",
  .autostart_failed_linux = "Failed to register in autostart (Linux): ",
  .process_start_error = "Process start error: ",
  .service_started = "Background service started successfully.",
  .bat_delete_failed = "Failed to delete .bat from Startup.",
  .service_terminated = "Background service terminated by user.",

  // Main window
  .frame_login = " 1. Login Credentials ",
  .user_label = "User:",
  .pass_label = "Pass:",
  .forgot_password = "Forgot my password",
  .check_login_button = "Check / Login",
  .frame_folder = " 2. Folder & App Settings ",
  .browse_button = "Browse...",
  .settings_button = "Settings",
  .frame_data = " 3. Data Selection ",
  .name_header_initial = "Package Name ↑",
  .server_header_initial = "Server (Available) ↕",
  .local_header_initial = "Local (Downloaded) ↕",
  .frame_service = " 4. Service Control ",

  // Login check
  .checking_credentials = "Checking credentials...",
  .attention_title = "Attention",
  .credentials_required = "You must enter a Username and Password in Step 1.",
  .invalid_credentials_title = "Invalid Credentials",
  .invalid_credentials = "Latin characters, numbers, or symbols only (no spaces).",
  .client_identified = "Successfully identified existing client.",
  .login_successful_hint = "Login successful!\nPlease proceed to Step 3 and select the desired data.",
  .wrong_password_log = "Error: Wrong Password for existing Username.",
  .wrong_password_title = "Wrong Password",
  .wrong_password_body = "This Username belongs to an existing account.\nPlease check your Password and try again.",
  .wrong_password_hint = "Wrong Password for existing Username.",
  .server_communication_error = "Error: Communication with the server failed.",

  // Package table
  .retrieving_packages = "Retrieving available packages from the server...",
  .api_not_json = "API did not return JSON: ",
  .server_error_http = "Server Error (HTTP ",
  .php_error = "PHP Error: ",
  .unknown = "Unknown",
  .retrieval_error = "Retrieval Error: ",
  .never = "Never",
  .displayed_prefix = "Displayed ",
  .displayed_suffix = " available data packages.",
  .name_column_title = "Package Name",
  .server_column_title = "Server (Available)",
  .local_column_title = "Local (Downloaded)",
  .selected_for_download = "Selected for download: ",
  .removed_from_download = "Removed from download: ",

  // Status poll and service button
  .login_button = "Login",
  .stop_service = "Stop Service",
  .start_service = "Start Service",
  .next_sync_prefix = "Next Sync: ~",
  .service_syncing = "Service: Synchronization in progress...",
  .service_starting = "Service: Starting...",
  .service_stopped = "Service: Stopped",
  .confirm_stop_title = "Confirm Stop",
  .confirm_stop_question = "Are you sure you want to stop the service?",
  .confirm_stop_warning = "WARNING: If you stop the service, your files will NO LONGER update automatically.",
  .confirm_stop_background_hint = "If you just want the updates to continue in the background, click 'No' and close the QLN application window (from the X on the top right).",
  .confirm_stop_proceed = "Are you sure you want to proceed with stopping?",

  // Settings dialog
  .settings_title = "Application Settings",
  .interval_label = "Check Interval (Seconds):",
  .interval_hint = "*Minimum limit: 900 seconds (15 minutes)",
  .timeout_label = "Timeout:",
  .timeout_hint = "*Limits: 10 to 120 seconds",
  .times_label = "Specific Times (comma separated):",
  .save_settings_button = "Save Settings",
  .error_title = "Error",
  .times_too_close = "Scheduled times must be at least 15 minutes apart!",
  .times_too_close_midnight = "The last and first time of the day must be at least 15 minutes apart!",
  .time_format_incorrect = "The time format is incorrect.\nExample: 16:01, 18:10",
  .success_title = "Success",
  .settings_saved = "Settings saved successfully!",
  .unable_to_save_prefix = "Unable to save:\n",

  // Quick-start guide
  .guide_title = "Quick Start Guide",
  .guide_welcome = "Welcome to Quillon Downloader v.3!",
  .guide_intro = "To start downloading your data, follow 4 simple steps:",
  .guide_step1 = "1. Enter the Username and Password of your account on our website and press 'Login'.",
  .guide_step2 = "2. Select the folder where you want your files to be saved.",
  .guide_step3 = "3. Select (check) the ones you want to download.",
  .guide_step4 = "4. Press 'Start Service' and the automatic download will run by itself in the background.",
  .guide_outro = "In a few seconds you will have the files you selected in the folder ready to open. Close the application window and the price files will update automatically!",
  .guide_dont_show = "Do not show this message again",
  .guide_got_it = "Got it, let's get started!",
  .guide_save_failed = "Unable to save guide choice.",

  .settings_button_font_size = 9,
};

}  // namespace quillon
