// Step 3: the server's package list as a sortable table with tick boxes.
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "core/state_files.h"
#include "core/vendor_api.h"
#include "texts/text_set.h"
#include "window/main_thread.h"
#include "window/qlnvell_app.h"
#include "window/table_text.h"

namespace quillon {
namespace {

// The first `count` characters of UTF-8 text (bytes that are not UTF-8 count one each).
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  // Each pass takes one byte and then the bytes of the form 10xxxxxx that follow it, so a cut in
  // UTF-8 text falls between characters. With the bytes C3 A9 21 and a count of 1, `end` goes to
  // 1, then to 2 over A9, and stops at 21: two bytes for one character.
  for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(text.substr(0, end));
}

// Returns a pointer into `object`, not a copy, so `object` must outlive the result and stay
// unmodified. nullptr means that `object` is no JSON object or lacks the key; a key that holds
// JSON null still gives a usable pointer.
const Json* member(const Json& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// The reply's list of packages; throws with the text the log pane shows.
Json fetch_package_dates() {
  const TextSet& t = texts();
  const HttpResponse response = request_package_list(10);
  if (response.status != 200)
    throw std::runtime_error(std::string(t.server_error_http) + std::to_string(response.status) + ")");
  // Also JSON that is not the object the API promises counts as no JSON reply.
  const auto not_the_reply = [&] {
    // Only the start of the body is quoted, so that a long error page does not fill the log.
    return std::runtime_error(std::string(t.api_not_json) + first_characters(response.body, 60) + "...");
  };
  Json reply;
  try {
    reply = parse_json_text(response.body);
  } catch (const nlohmann::json::exception&) {
    throw not_the_reply();
  }
  if (!reply.is_object()) throw not_the_reply();
  const Json* status = member(reply, "status");
  // A status that is not a string also compares unequal and counts as a failure. The reason is the
  // message itself when it is a string, its JSON text when it has another type, and the "unknown"
  // text when it is absent.
  if (status == nullptr || *status != "success") {
    const Json* message = member(reply, "message");
    const std::string reason =
        message == nullptr ? std::string(t.unknown) : message->is_string() ? message->get<std::string>() : to_json_text(*message);
    throw std::runtime_error(std::string(t.php_error) + reason);
  }
  const Json* files = member(reply, "files");
  // A reply without `files` is a valid empty list and draws a table without rows; `files` of
  // another type is an error.
  if (files == nullptr) return Json::object();
  if (!files->is_object()) throw not_the_reply();
  return *files;
}

// Makes the first order independent of how the JSON object stores its keys. Capitals come before
// small letters, so "Zeta" precedes "alpha" here, while sort_files compares lower-cased names.
std::vector<std::string> names_in_code_point_order(const Json& file_dates) {
  std::vector<std::string> names;
  for (const auto& item : file_dates.items()) names.push_back(item.key());
  std::sort(names.begin(), names.end());  // UTF-8 byte order is code-point order
  return names;
}

// The installed-copy text of a records entry; nullopt when the entry counts as absent.
std::optional<std::string> installed_time_text(const Json* value, std::string_view unknown) {
  // nullopt makes the caller show the "never" text in gray. A value that passes this test but has
  // no readable time gives `unknown` instead, which is shown in black like a real time.
  if (value == nullptr || !json_truthy(*value)) return std::nullopt;
  const auto seconds = unix_seconds(*value);
  return seconds ? table_time_text(*seconds) : std::string(unknown);
}

}  // namespace

// The login only decides whether a fetch starts; it is not passed on to it. The download runs on a
// worker, and everything that touches widgets or the list fields goes back through the main-thread
// queue. The closures capture `this`, so the window object must outlive the worker and its posts.
void QLNVellApp::refresh_file_list() {
  const auto [user, password] = read_login_entries();
  if (user.empty() || password.empty()) return;
  loading_files = true;
  update_log(std::string(texts().retrieving_packages));

  const auto bg_fetch = [this] {
    try {
      const Json file_dates = fetch_package_dates();
      const std::vector<std::string> sorted_files = names_in_code_point_order(file_dates);
      post_to_main_thread([this, sorted_files, file_dates] { _ui_draw_file_list(sorted_files, file_dates); });
      // The fetched list and the reset sort state are handed over on the main
      // thread, right before the second drawing reads them.
      post_to_main_thread([this, sorted_files, file_dates] {
        current_files = sorted_files;
        current_file_dates = file_dates;
        sort_col = "name";
        sort_asc = true;
        set_header_arrows();
        _ui_draw_file_list(current_files, current_file_dates);
      });
    } catch (const std::exception& error) {
      update_log(std::string(texts().retrieval_error) + error.what());
    }
    // Posted on success and after a reported error alike. The queue keeps posting order, so the
    // flag falls only after both drawings have run, and a drawing that throws does not hold this
    // post back.
    post_to_main_thread([this] { loading_files = false; });
  };
  start_daemon_thread(bg_fetch);
}

void QLNVellApp::_ui_draw_file_list(const std::vector<std::string>& sorted_files, const Json& file_dates) {
  const TextSet& t = texts();
  const Json local_records = read_download_records();

  // The rows stay in their grid places; a drawing gives row i the texts and
  // tick of the i-th package, sets only what differs from what the row shows,
  // and creates or destroys only the rows beyond the shorter list. So a sort or
  // a second drawing of the same list costs little, and nothing is re-placed.
  TickVars new_vars;
  RowLabels new_labels;
  new_vars.reserve(sorted_files.size());
  new_labels.reserve(sorted_files.size());
  const std::unordered_set<std::string> saved(saved_sel.begin(), saved_sel.end());

  const std::string row_font = tk::font("Arial", 9);
  for (std::size_t i = 0; i < sorted_files.size(); ++i) {
    const std::string& name = sorted_files[i];
    const std::string shown_name = display_name(name);
    const std::string server_text = server_time_text(member(file_dates, name), t.unknown);
    const std::optional<std::string> installed = installed_time_text(member(local_records, name), t.unknown);
    const std::string local_text = installed.value_or(std::string(t.never));
    const char* local_colour = installed ? "black" : "gray";
    const bool ticked = saved.contains(name);

    if (i < package_rows_.size()) {
      const PackageRow& row = package_rows_[i];
      if (row.tick.get_bool() != ticked) row.tick.set_bool(ticked);
      row.tick_box.configure_changed({{"-text", shown_name}});
      row.server_label.configure_changed({{"-text", server_text}});
      row.local_label.configure_changed({{"-text", local_text}, {"-fg", local_colour}});
    } else {
      PackageRow row;
      row.tick = tk::Variable::create(ticked ? "1" : "0");
      row.tick_box = tk::create("checkbutton", file_inner_frame,
                                {{"-text", shown_name},
                                 {"-variable", row.tick.name()},
                                 {"-command", toggle_command_},
                                 {"-font", row_font},
                                 {"-bg", "white"},
                                 {"-width", "24"},
                                 {"-anchor", "w"}});
      row.server_label = tk::create(
          "label", file_inner_frame,
          {{"-text", server_text}, {"-font", time_font_}, {"-bg", "white"}, {"-width", "22"}, {"-anchor", "w"}});
      row.local_label = tk::create("label", file_inner_frame,
                                   {{"-text", local_text},
                                    {"-font", time_font_},
                                    {"-fg", local_colour},
                                    {"-bg", "white"},
                                    {"-width", "22"},
                                    {"-anchor", "w"}});
      for (const tk::Widget* widget : {&row.tick_box, &row.server_label, &row.local_label})
        widget->skip_input_method();
      package_rows_.push_back(row);
    }
    new_vars.emplace_back(name, package_rows_[i].tick);
    new_labels.emplace_back(name, package_rows_[i].local_label);
  }

  // Rows beyond the new list, from the last one up.
  page_end_ = std::min(page_end_, sorted_files.size());
  while (package_rows_.size() > sorted_files.size()) {
    const PackageRow& gone = package_rows_.back();
    for (const tk::Widget* widget : {&gone.local_label, &gone.server_label, &gone.tick_box}) widget->destroy();
    gone.tick.unset();
    package_rows_.pop_back();
  }
  place_page(std::min(page_first_, sorted_files.size()));
  vars = std::move(new_vars);
  local_time_labels = std::move(new_labels);
  tick_boxes_state_.clear();  // new boxes are enabled, kept ones as the poll left them

  update_log(std::string(t.displayed_prefix) + std::to_string(sorted_files.size()) + std::string(t.displayed_suffix));
}

void QLNVellApp::set_header_arrows() {
  const TextSet& t = texts();
  const struct {
    const char* key;
    const tk::Widget& label;
    std::string_view title;
  } headers[] = {{"name", lbl_name_header, t.name_column_title},
                 {"server", lbl_server_header, t.server_column_title},
                 {"local", lbl_local_header, t.local_column_title}};
  for (const auto& header : headers) {
    // The key is compared with sort_col by content. With sort_col "server" and sort_asc false, the
    // server header gets the down arrow and the other two the double one. Each text starts from
    // the plain title, so arrows do not pile up.
    const char* arrow = header.key != sort_col ? " ↕" : sort_asc ? " ↑" : " ↓";
    header.label.configure({{"-text", std::string(header.title) + arrow}});
  }
}

void QLNVellApp::sort_files(const std::string& col) {
  if (current_files.empty()) return;
  // A second click on the same column turns the direction round; another column starts ascending.
  // As a fresh list is set to "name" ascending, the first click on the name header sorts it
  // descending.
  if (col == sort_col) {
    sort_asc = !sort_asc;
  } else {
    sort_col = col;
    sort_asc = true;
  }
  const Json local_records = read_download_records();

  // Keys computed once per name: text for the name column, seconds otherwise.
  struct Keyed {
    std::string text;
    double seconds = 0;
    std::string name;
  };
  std::vector<Keyed> keyed;
  for (const std::string& f : current_files) {
    Keyed key{{}, 0, f};
    if (col == "name") {
      key.text = tk::to_lower(f);
    } else if (col == "server") {
      // A missing, empty or unreadable server time leaves the key at 0, so such packages come
      // first when ascending and last when descending.
      const Json* dt = member(current_file_dates, f);
      if (dt != nullptr && dt->is_string() && !dt->get<std::string>().empty()) {
        const auto wall = parse_server_time(dt->get<std::string>());
        const auto seconds = wall ? local_to_unix(*wall) : std::nullopt;
        if (seconds) key.seconds = static_cast<double>(*seconds);
      }
    } else {
      const Json* recorded = member(local_records, f);
      if (recorded != nullptr && (recorded->is_number() || recorded->is_boolean()))
        key.seconds = recorded->is_boolean() ? (recorded->get<bool>() ? 1 : 0) : recorded->get<double>();
    }
    keyed.push_back(std::move(key));
  }
  // Stable in both directions: a descending sort is not a reversed ascending one.
  const bool ascending = sort_asc;
  // One comparison serves all columns: for names the seconds are all 0 and the text decides,
  // otherwise the texts are all empty and the seconds decide. Equal keys give false in both
  // directions, as a strict ordering requires, and keep their previous order.
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const Keyed& a, const Keyed& b) {
    const auto order = a.text == b.text ? (a.seconds <=> b.seconds) : (a.text <=> b.text);
    return ascending ? order < 0 : order > 0;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) current_files[i] = std::move(keyed[i].name);

  set_header_arrows();
  _ui_draw_file_list(current_files, current_file_dates);
}

void QLNVellApp::update_local_timestamps_ui() {
  const std::filesystem::path records_file = records_file_path();
  std::error_code error;
  if (!std::filesystem::exists(records_file, error)) return;
  try {
    const auto written = std::filesystem::last_write_time(records_file);
    const double mtime =
        std::chrono::duration<double>(std::chrono::file_clock::to_sys(written).time_since_epoch()).count();
    if (last_records_mtime >= mtime) return;
    last_records_mtime = mtime;
    const std::optional<Json> records = read_state_file(records_file);
    if (!records || !records->is_object()) return;
    for (const auto& [name, label] : local_time_labels) {
      try {
        const Json* recorded = member(*records, name);
        if (recorded == nullptr || !json_truthy(*recorded)) continue;
        const auto seconds = unix_seconds(*recorded);
        if (!seconds) continue;
        label.configure_changed({{"-text", table_time_text(*seconds)}, {"-fg", "black"}});
      } catch (...) {
        // This label keeps its text; the next one follows.
      }
    }
  } catch (...) {
    // The file vanished or is being rewritten: the next change is shown.
  }
}

void QLNVellApp::on_checkbox_toggle() {
  const TextSet& t = texts();
  if (!loading_files) {
    // The log lines come from comparing each tick with saved_sel, before save_creds runs. With "a"
    // saved, "a" now unticked and "b" ticked, one removal and one selection are logged. While a
    // list is loading, nothing is logged but the save still happens.
    std::vector<bool> was_saved;
    for (const auto& entry : vars)
      was_saved.push_back(std::find(saved_sel.begin(), saved_sel.end(), entry.first) != saved_sel.end());
    for (std::size_t i = 0; i < vars.size(); ++i) {
      const bool ticked = vars[i].second.get_bool();
      if (ticked == was_saved[i]) continue;
      update_log(std::string(ticked ? t.selected_for_download : t.removed_from_download) + log_name(vars[i].first));
    }
  }
  save_creds();
  // Posted rather than called, so the poll runs after this handler has returned and after work
  // already queued.
  post_to_main_thread([this] { poll_background_status(); });
}

}  // namespace quillon
