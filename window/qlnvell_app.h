#pragma once
// The main window: four numbered steps (login, folder and settings, package
// table, service control) above a log pane. One object per window process; its
// fields are the window's whole state.
//
// Methods run on the main (Tk) thread unless their comment says otherwise.
// Worker threads reach widgets and Tk variables only through the main-thread
// queue (window/main_thread.h).
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_text.h"
#include "window/tk.h"

namespace quillon {

class QLNVellApp {
 public:
  // Package name to a tick variable or a label, in the order of the rows.
  using TickVars = std::vector<std::pair<std::string, tk::Variable>>;
  using RowLabels = std::vector<std::pair<std::string, tk::Widget>>;

  // Builds the window on `root` and arms its timers; the caller then runs the
  // event loop.
  explicit QLNVellApp(tk::Widget root);
  QLNVellApp(const QLNVellApp&) = delete;
  QLNVellApp& operator=(const QLNVellApp&) = delete;

  // Layout and log pane.
  void setup_ui();
  // Any thread: the error log at once, the log pane shortly after.
  void update_log(const std::string& message);

  // Login check; worker threads.
  void auto_startup_check();
  std::string sync_dates_from_server();  // "SUCCESS", "WRONG_PASSWORD", "NEW_USER" or "ERROR"
  void scan_and_check();

  // Saved login. save_creds runs on its caller's thread.
  void save_creds();
  void load_settings();

  // Package table. refresh_file_list runs on its caller's thread.
  void on_checkbox_toggle();
  void refresh_file_list();
  void _ui_draw_file_list(const std::vector<std::string>& sorted_files, const Json& file_dates);
  void sort_files(const std::string& col);
  void update_local_timestamps_ui();

  // Status poll and service button.
  void handle_action(const std::string& current_state);
  void poll_background_status();

  // Settings dialog.
  void open_settings_window();

  // Quick-start guide.
  void show_quick_guide();

  // Service start and stop.
  void start_bg();
  void stop_bg();

  // Handlers bound by setup_ui.
  void open_forgot_password_page();
  void choose_folder();

  // The widgets and tick variable of one table row; package_rows_[i] stands
  // in grid row i and shows the package at place i of the list drawn.
  struct PackageRow {
    tk::Widget tick_box;
    tk::Widget server_label;
    tk::Widget local_label;
    tk::Variable tick;
  };

  // Fields, in this order.
  tk::Widget root;
  std::string base_app_title;
  std::filesystem::path creds_file;
  std::filesystem::path status_file;
  std::filesystem::path flag_file;
  std::filesystem::path pid_file;
  tk::Variable dl_path_var;
  tk::Variable next_check_var;
  TickVars vars;
  std::vector<std::string> saved_sel;
  std::atomic<bool> loading_files{false};
  std::string last_reported_msg;
  std::vector<std::string> current_files;
  Json current_file_dates = Json::object();  // package name to its server time text
  std::string sort_col;
  bool sort_asc = true;
  RowLabels local_time_labels;
  double last_records_mtime = 0;
  tk::Widget f1;
  tk::Widget u_ent;
  tk::Widget p_ent;
  tk::Widget forgot_lbl;
  tk::Widget login_btn;
  tk::Widget hint1;
  tk::Widget f2;
  tk::Widget f3;
  tk::Widget hint3;
  tk::Widget lbl_name_header;
  tk::Widget lbl_server_header;
  tk::Widget lbl_local_header;
  tk::Widget file_inner_frame;
  tk::Widget f4;
  tk::Widget btn_frame;
  tk::Widget action_btn;
  tk::Widget log_area;  // the text widget of the scrolled pane

 private:
  // What a save needs from the window, read in one go on the main thread.
  struct SaveInputs {
    std::string user;
    std::string password;
    std::string path;
    bool have_vars = false;
    std::vector<std::string> ticked;
  };
  SaveInputs read_save_inputs();
  // The two login entries, each trimmed of white space; any thread.
  std::pair<std::string, std::string> read_login_entries();
  // The text of an entry or variable; any thread.
  std::string entry_text(const tk::Widget& entry);

  // Appends one time-stamped line to the log pane.
  void _log(const std::string& message);
  // Sets the three header labels from sort_col and sort_asc.
  void set_header_arrows();
  // The service button's look for the current state.
  void configure_action_button(bool service_running, bool has_selection);
  // Sets next_check_var when it shows another line.
  void show_next_check(std::string_view line);

  // The ("Consolas", 9) font of the table's times and the log pane, in the
  // family this system has (window/monospace_font.h).
  std::string time_font_;
  std::vector<PackageRow> package_rows_;
  // Only the rows of one page stand in the grid of file_inner_frame: X keeps a
  // window's size and places in 16 bits, so a frame of all rows of a long list
  // (above about 1400) would wrap its lower rows over the upper ones. The frame
  // stands in the canvas where its first row belongs, and the scroll region
  // spans all rows (window/table_pages.cpp).
  void place_page(std::size_t first);
  void update_scroll_region();
  void on_table_view_change();
  std::size_t rows_in_view() const;
  tk::Widget table_canvas_;
  tk::Widget table_scrollbar_;
  std::string table_item_;
  std::size_t page_first_ = 0;  // rows [page_first_, page_end_) are gridded
  std::size_t page_end_ = 0;
  int row_height_ = 0;  // pixels of a gridded row, pady included
  bool repage_pending_ = false;
  // The state the status poll last gave all tick boxes; empty when unknown.
  std::string tick_boxes_state_;
  // The one pending timed run of the status poll.
  tk::Timer poll_timer_;
  // Tcl command names of the tick boxes' and the service button's commands.
  std::string toggle_command_;
  std::string start_command_;
  std::string stop_command_;
};

}  // namespace quillon
