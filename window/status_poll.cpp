// Step 4: the three-second status poll, the service button and its action.
#include <ctime>
#include <system_error>

#include "core/platform.h"
#include "core/state_files.h"
#include "core/white_space.h"
#include "service/service_control.h"
#include "texts/text_set.h"
#include "window/qlnvell_app.h"
#include "window/table_text.h"

namespace quillon {
namespace {

// Counted from the end of one poll to the start of the next, since each poll arms the timer as its
// last step.
constexpr int kPollMilliseconds = 3000;

// The error code overload does not throw for a path that cannot be examined; such a path counts as
// missing.
bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Sets `state` on each widget that takes it and shows another; one that
// refuses is skipped.
void set_state_each(const std::vector<tk::Widget>& widgets, const std::string& state) {
  for (const tk::Widget& widget : widgets) {
    try {
      widget.configure_changed({{"-state", state}});
    } catch (const tk::TclError&) {
    }
  }
}

// "SystemButtonFace" where Tk knows that colour (Windows), else the button
// class's own default background (#d9d9d9 on X11).
std::string button_face_colour(const tk::Widget& button) {
  try {
    // Used only as a test: Tk raises an error for a colour name it does not know, and the result
    // is not needed.
    tk::call({"winfo", "rgb", button.path(), "SystemButtonFace"});
    return "SystemButtonFace";
  } catch (const tk::TclError&) {
    // For one option, configure answers with five items: option, database name, database class,
    // default and current value. Item 3 is the default; the current value would be the red or
    // green that an earlier poll had set.
    return tk::split_list(button.invoke_subcommand("configure", {"-background"})).at(3);
  }
}

// The next-synchronization line for a status file's next_run; nullopt when the
// value cannot be shown (the line then keeps its text).
std::optional<std::string> next_sync_line(const Json& next_run) {
  const TextSet& t = texts();
  // A next_run of null, 0 or an empty text is shown as a synchronization in progress.
  if (!json_truthy(next_run)) return std::string(t.service_syncing);
  const auto seconds = unix_seconds(next_run);
  if (!seconds) return std::nullopt;
  const std::tm local = local_tm(*seconds);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
  return std::string(t.next_sync_prefix) + clock;
}

}  // namespace

void QLNVellApp::configure_action_button(bool service_running, bool has_selection) {
  const TextSet& t = texts();
  if (service_running) {
    action_btn.configure_changed({{"-state", "normal"},
                          {"-text", std::string(t.stop_service)},
                          {"-bg", "#c0392b"},
                          {"-fg", "white"},
                          {"-command", stop_command_}});
  } else if (has_selection) {
    action_btn.configure_changed({{"-state", "normal"},
                          {"-text", std::string(t.start_service)},
                          {"-bg", "#27ae60"},
                          {"-fg", "white"},
                          {"-command", start_command_}});
  } else {
    action_btn.configure_changed({{"-state", "disabled"},
                          {"-text", std::string(t.start_service)},
                          {"-bg", button_face_colour(action_btn)},
                          {"-fg", "gray"}});
  }
}

void QLNVellApp::show_next_check(std::string_view line) {
  // Setting the variable redraws its label even with the same text.
  if (next_check_var.get() != line) next_check_var.set(line);
}

void QLNVellApp::poll_background_status() {
  const TextSet& t = texts();
  try {
    update_local_timestamps_ui();
  } catch (...) {
  }

  const bool service_running = file_exists(flag_file);
  bool has_selection = false;
  for (const auto& entry : vars) {
    if (entry.second.get_bool()) {
      has_selection = true;
      break;
    }
  }
  const bool has_creds = !trim_white_space(u_ent.invoke_subcommand("get")).empty() &&
                         !trim_white_space(p_ent.invoke_subcommand("get")).empty();
  const std::string state_to_set = has_creds ? "normal" : "disabled";

  // Only what differs from what is shown is set: an idle poll redraws nothing,
  // however long the package list.
  set_state_each(f2.children(), state_to_set);
  if (tick_boxes_state_ != state_to_set) {
    std::vector<tk::Widget> tick_boxes;
    tick_boxes.reserve(package_rows_.size());
    for (const PackageRow& row : package_rows_) tick_boxes.push_back(row.tick_box);
    set_state_each(tick_boxes, state_to_set);
    tick_boxes_state_ = state_to_set;
  }

  hint1.configure_changed({{"-text", ""}});
  hint3.configure_changed({{"-text", ""}});
  login_btn.configure_changed({{"-text", std::string(t.login_button)}});
  configure_action_button(service_running, has_selection);

  if (service_running && file_exists(status_file)) {
    // Read as one unit: whatever fails leaves the rest as it is, silently.
    try {
      const StatusFileRead status = read_status_file();
      if (status.state == StatusFileState::read) {
        const std::optional<std::string> line = next_sync_line(status.content.next_run);
        if (line) {
          show_next_check(*line);
          const Json& last_msg = status.content.last_msg;
          if (last_msg.is_string() && !last_msg.get<std::string>().empty() &&
              last_msg.get<std::string>() != last_reported_msg) {
            update_log(last_msg.get<std::string>());
            last_reported_msg = last_msg.get<std::string>();
          }
        }
      }
    } catch (...) {
    }
  } else if (service_running) {
    show_next_check(t.service_starting);
  } else {
    show_next_check(t.service_stopped);
  }

  // One timed run pending at most: arming drops the one still pending.
  poll_timer_.arm(kPollMilliseconds, [this] { poll_background_status(); });
}

// Acts on "start" and "stop" and ignores any other text. Stopping asks first, and any answer but
// "yes" leaves the service running. The poll that follows also re-arms the timer, so the next
// timed run comes a full three seconds later.
void QLNVellApp::handle_action(const std::string& current_state) {
  const TextSet& t = texts();
  if (current_state == "start") {
    start_bg();
    poll_background_status();
  } else if (current_state == "stop") {
    const std::string body = std::string(t.confirm_stop_question) + "\n\n" + std::string(t.confirm_stop_warning) +
                             "\n\n" + std::string(t.confirm_stop_background_hint) + "\n\n" +
                             std::string(t.confirm_stop_proceed);
    const std::string answer =
        tk::message_box({root.path(), "question", "yesno", std::string(t.confirm_stop_title), body});
    if (answer != "yes") return;
    stop_bg();
    poll_background_status();
  }
}

// Lends start_service the window's own functions for saving credentials and logging. The lambdas
// hold this, so the window must outlive their use.
void QLNVellApp::start_bg() {
  start_service([this] { save_creds(); }, [this](const std::string& message) { update_log(message); });
}

void QLNVellApp::stop_bg() {
  stop_service([this](const std::string& message) { update_log(message); });
}

}  // namespace quillon
