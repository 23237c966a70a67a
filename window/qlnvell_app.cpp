// The window's construction, its layout and the handlers the layout binds.
#include "window/qlnvell_app.h"

#include <system_error>

#include "core/build_config.h"
#include "core/globals.h"
#include "core/platform.h"
#include "core/white_space.h"
#include "texts/text_set.h"
#include "window/browser.h"
#include "window/folder_path.h"
#include "window/keyboard_layout.h"
#include "window/main_thread.h"
#include "window/monospace_font.h"

namespace quillon {
namespace {

// A string_view does not turn into a std::string implicitly, so texts pass through here on their
// way into option lists.
std::string text_of(std::string_view text) { return std::string(text); }

// A labelled frame of one numbered step, packed across the window.
tk::Widget step_frame(const tk::Widget& parent, std::string_view title, const tk::Options& pack_options) {
  // The frame is packed as soon as it is made, so the order of the calls in setup_ui is the order
  // of the steps from top to bottom.
  tk::Widget frame = tk::create("ttk::labelframe", parent, {{"-text", text_of(title)}, {"-padding", "10"}});
  frame.pack(pack_options);
  return frame;
}

}  // namespace

QLNVellApp::QLNVellApp(tk::Widget root_window) {
  // 1-3: root, title, size.
  root = std::move(root_window);
  base_app_title = "Quillon Downloader v3.0";
  tk::call({"wm", "title", root.path(), base_app_title});
  tk::call({"wm", "geometry", root.path(), "620x760"});

  // 4: the icon beside the program, when it can be used.
  try {
    const std::filesystem::path icon = APP_DIR / "icon.ico";
    std::error_code error;
    if (std::filesystem::exists(icon, error)) tk::call({"wm", "iconbitmap", root.path(), path_to_utf8(icon)});
  } catch (...) {
  }

  // 5-7: paths, Tk variables, state.
  creds_file = DATA_DIR / "creds.dat";
  status_file = DATA_DIR / "status.json";
  flag_file = DATA_DIR / "run.flag";
  pid_file = DATA_DIR / "service.pid";
  dl_path_var = tk::Variable::create(CONF.get("Storage", "default_data_dir"));
  next_check_var = tk::Variable::create();
  vars.clear();
  saved_sel.clear();
  loading_files = false;
  last_reported_msg.clear();

  // 8: US English keyboard layout (Windows only).
  activate_us_keyboard_layout();

  // 9-11: layout, saved login, first status poll.
  setup_ui();
  load_settings();
  poll_background_status();

  // 12: the start-up check, only with a saved login in both entries.
  if (!trim_white_space(entry_text(u_ent)).empty() && !trim_white_space(entry_text(p_ent)).empty())
    start_daemon_thread([this] { auto_startup_check(); });

  // 13: the quick-start guide.
  tk::after(500, [this] { show_quick_guide(); });
}

void QLNVellApp::setup_ui() {
  const TextSet& t = texts();
  const tk::Options step_packing{{"-fill", "x"}, {"-padx", "10"}, {"-pady", "5"}};
  time_font_ = tk::font(consolas_family(), 9);

  // Step 1: login.
  f1 = step_frame(root, t.frame_login, step_packing);
  tk::create("label", f1, {{"-text", text_of(t.user_label)}})
      .grid({{"-row", "0"}, {"-column", "0"}, {"-sticky", "w"}});
  u_ent = tk::create("ttk::entry", f1);
  u_ent.grid({{"-row", "0"}, {"-column", "1"}, {"-sticky", "ew"}});
  tk::create("label", f1, {{"-text", text_of(t.pass_label)}})
      .grid({{"-row", "1"}, {"-column", "0"}, {"-sticky", "w"}});
  p_ent = tk::create("ttk::entry", f1, {{"-show", "*"}});
  p_ent.grid({{"-row", "1"}, {"-column", "1"}, {"-sticky", "ew"}});
  forgot_lbl = tk::create("label", f1,
                          {{"-text", text_of(t.forgot_password)},
                           {"-fg", "blue"},
                           {"-cursor", "hand2"},
                           {"-font", tk::font("Arial", 8, "underline")}});
  forgot_lbl.grid({{"-row", "2"}, {"-column", "1"}, {"-sticky", "w"}, {"-pady", tk::pad(2, 5)}});
  forgot_lbl.bind("<Button-1>", [this] { open_forgot_password_page(); });
  login_btn = tk::create("button", f1,
                         {{"-text", text_of(t.check_login_button)},
                          {"-bg", "#2874a6"},
                          {"-fg", "white"},
                          {"-font", tk::font("Arial", 9, "bold")},
                          {"-command", tk::command([this] { start_daemon_thread([this] { scan_and_check(); }); })}});
  login_btn.grid({{"-row", "0"}, {"-column", "2"}, {"-rowspan", "2"}, {"-padx", "5"}});
  tk::call({"grid", "columnconfigure", f1.path(), "1", "-weight", "1"});
  hint1 = tk::create("label", f1,
                     {{"-text", ""},
                      {"-font", tk::font("Arial", 9, "bold")},
                      {"-fg", "#1b4f72"},
                      {"-justify", "left"},
                      {"-wraplength", "550"}});
  hint1.grid({{"-row", "3"}, {"-column", "0"}, {"-columnspan", "3"}, {"-sticky", "w"}, {"-pady", tk::pad(5, 0)}});

  // Step 2: data folder and settings.
  f2 = step_frame(root, t.frame_folder, step_packing);
  tk::create("ttk::entry", f2, {{"-textvariable", dl_path_var.name()}})
      .pack({{"-side", "left"}, {"-expand", "true"}, {"-fill", "x"}});
  tk::create("button", f2,
             {{"-text", text_of(t.browse_button)}, {"-command", tk::command([this] { choose_folder(); })}})
      .pack({{"-side", "left"}, {"-padx", tk::pad(5, 5)}});
  tk::create("button", f2,
             {{"-text", text_of(t.settings_button)},
              {"-font", tk::font("Arial", t.settings_button_font_size)},
              {"-command", tk::command([this] { open_settings_window(); })}})
      .pack({{"-side", "left"}});

  // Step 3: the package table.
  f3 = step_frame(root, t.frame_data,
                  {{"-fill", "both"}, {"-padx", "10"}, {"-pady", "5"}, {"-expand", "true"}});
  hint3 = tk::create("label", f3, {{"-text", ""}, {"-font", tk::font("Arial", 10, "bold")}, {"-fg", "#1b4f72"}});
  hint3.pack({{"-anchor", "w"}, {"-pady", tk::pad(0, 5)}});
  const tk::Widget header_frame = tk::create("frame", f3, {{"-bg", "white"}});
  header_frame.pack({{"-fill", "x"}, {"-padx", tk::pad(0, 15)}});
  const auto header = [&](std::string_view text, const char* fg, int width, int column, const std::string& padx,
                          const char* sort_key) {
    tk::Options options{{"-text", text_of(text)}, {"-font", tk::font("Arial", 9, "bold")}};
    if (fg != nullptr) options.emplace_back("-fg", fg);
    options.insert(options.end(),
                   {{"-bg", "white"}, {"-width", std::to_string(width)}, {"-anchor", "w"}, {"-cursor", "hand2"}});
    tk::Widget label = tk::create("label", header_frame, options);
    label.grid({{"-row", "0"}, {"-column", std::to_string(column)}, {"-padx", padx}, {"-pady", "2"}});
    label.bind("<Button-1>", [this, sort_key] { sort_files(sort_key); });
    return label;
  };
  lbl_name_header = header(t.name_header_initial, nullptr, 26, 0, "5", "name");
  lbl_server_header = header(t.server_header_initial, "#1b4f72", 22, 1, tk::pad(20, 5), "server");
  lbl_local_header = header(t.local_header_initial, "#27ae60", 22, 2, tk::pad(20, 5), "local");
  tk::create("ttk::separator", f3, {{"-orient", "horizontal"}}).pack({{"-fill", "x"}, {"-pady", "2"}});
  const tk::Widget cv = tk::create("canvas", f3, {{"-height", "130"}, {"-bg", "white"}});
  const tk::Widget sb =
      tk::create("ttk::scrollbar", f3, {{"-orient", "vertical"}, {"-command", tk::list({cv.path(), "yview"})}});
  file_inner_frame = tk::create("frame", cv, {{"-bg", "white"}});
  table_canvas_ = cv;
  table_scrollbar_ = sb;
  file_inner_frame.bind("<Configure>", [this] { update_scroll_region(); });
  table_item_ = cv.invoke_subcommand("create", {"window", "0", "0", "-window", file_inner_frame.path(), "-anchor", "nw"});
  cv.configure({{"-yscrollcommand", tk::command([this] { on_table_view_change(); })}});
  cv.pack({{"-side", "left"}, {"-fill", "both"}, {"-expand", "true"}});
  sb.pack({{"-side", "right"}, {"-fill", "y"}});

  // Step 4: service control.
  f4 = step_frame(root, t.frame_service, step_packing);
  tk::create("label", f4,
             {{"-textvariable", next_check_var.name()}, {"-font", tk::font("Arial", 8)}, {"-fg", "darkblue"}})
      .pack();
  btn_frame = tk::create("frame", f4);
  btn_frame.pack({{"-pady", "5"}});
  action_btn = tk::create("button", btn_frame, {{"-width", "28"}, {"-font", tk::font("Arial", 9, "bold")}});
  action_btn.pack({{"-side", "left"}, {"-padx", "5"}, {"-pady", "2"}});

  // The log pane: a read-only text with a scroll bar at its right.
  const tk::Widget log_frame = tk::create("frame", root);
  log_area = tk::create("text", log_frame, {{"-height", "5"}, {"-font", time_font_}});
  const tk::Widget log_bar = tk::create("scrollbar", log_frame, {{"-command", tk::list({log_area.path(), "yview"})}});
  log_area.configure({{"-yscrollcommand", tk::list({log_bar.path(), "set"})}, {"-state", "disabled"}});
  log_bar.pack({{"-side", "right"}, {"-fill", "y"}});
  log_area.pack({{"-side", "left"}, {"-fill", "both"}, {"-expand", "true"}});
  log_frame.pack({{"-padx", "10"}, {"-pady", "5"}, {"-fill", "x"}});

  // The commands of the tick boxes and of the service button's two looks.
  toggle_command_ = tk::command([this] { on_checkbox_toggle(); });
  start_command_ = tk::command([this] { handle_action("start"); });
  stop_command_ = tk::command([this] { handle_action("stop"); });
}

// The path brings its own leading slash, so vendor_origin must not end in one.
void QLNVellApp::open_forgot_password_page() { open_in_browser(vendor_origin() + "/members/forgot_password.php"); }

void QLNVellApp::choose_folder() {
  const std::string current = dl_path_var.get();
  std::string chosen = tk::choose_directory({root.path(), current});
  // Tk returns an empty path when the user cancels. The current path is then used, but it is still
  // normalised, so cancelling can change how a typed path is written.
  if (chosen.empty()) chosen = current;
  dl_path_var.set(normalise_folder_path(chosen));
}

}  // namespace quillon
