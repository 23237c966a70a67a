// The settings dialog: the service's interval, the network time-out and the
// fixed times of day of section "Network".
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/globals.h"
#include "texts/text_set.h"
#include "window/modal_dialog.h"
#include "window/qlnvell_app.h"
#include "window/settings_rules.h"

namespace quillon {
namespace {

constexpr const char* kNetwork = "Network";

tk::Widget add_label(const tk::Widget& top, std::string_view text, const std::string& font,
                     const tk::Options& extra, const tk::Options& pack) {
  tk::Options options{{"-text", std::string(text)}, {"-font", font}};
  options.insert(options.end(), extra.begin(), extra.end());
  tk::Widget label = tk::create("label", top, options);
  label.pack(pack);
  return label;
}

tk::Widget add_heading(const tk::Widget& top, std::string_view text, int pad_above) {
  return add_label(top, text, tk::font("Arial", 9, "bold"), {}, {{"-pady", tk::pad(pad_above, 0)}});
}

tk::Widget add_hint(const tk::Widget& top, std::string_view text) {
  return add_label(top, text, tk::font("Arial", 7), {{"-fg", "gray"}}, {});
}

// An entry showing the stored text as it is (no normalising), or `fallback`.
tk::Widget add_entry(const tk::Widget& top, std::string_view key, std::string_view fallback,
                     const tk::Options& extra = {}) {
  tk::Options options{{"-justify", "center"}};
  options.insert(options.end(), extra.begin(), extra.end());
  tk::Widget entry = tk::create("ttk::entry", top, options);
  entry.invoke_subcommand("insert", {"0", CONF.get(kNetwork, key, fallback)});
  entry.pack({{"-pady", "2"}});
  return entry;
}

void show_box(const tk::Widget& top, const char* icon, std::string_view title, std::string message) {
  tk::message_box({top.path(), icon, "ok", std::string(title), std::move(message)});
}

std::string_view problem_text(TimesProblem problem, const TextSet& t) {
  switch (problem) {
    case TimesProblem::too_close:
      return t.times_too_close;
    case TimesProblem::too_close_over_midnight:
      return t.times_too_close_midnight;
    default:
      return t.time_format_incorrect;
  }
}

// Stores the value in CONF and remembers it among the changes to write.
void keep(std::vector<ConfigChange>& changes, const std::string& key, const std::string& value) {
  CONF.set(kNetwork, key, value);
  for (ConfigChange& change : changes) {
    if (change.key == key) {
      change.value = value;
      return;
    }
  }
  changes.push_back({kNetwork, key, value});
}

}  // namespace

void QLNVellApp::open_settings_window() {
  const TextSet& t = texts();
  tk::Widget top = open_modal_dialog(root, t.settings_title, "400x300");

  // Values saved by another process since start-up are shown, and kept by the save.
  CONF.read_file(CONFIG_FILE);

  add_heading(top, t.interval_label, 15);
  tk::Widget ent_interval = add_entry(top, "interval_seconds", "3600");
  add_hint(top, t.interval_hint);
  add_heading(top, t.timeout_label, 10);
  tk::Widget ent_timeout = add_entry(top, "timeout", "15");
  add_hint(top, t.timeout_hint);
  add_heading(top, t.times_label, 10);
  tk::Widget ent_times = add_entry(top, "specific_times", "16:01, 18:10, 23:59", {{"-width", "40"}});

  // Values accepted by an earlier press whose times were refused stay in CONF,
  // and the next successful save writes them too.
  std::vector<ConfigChange> held;
  auto save_settings = [top, ent_interval, ent_timeout, ent_times, held]() mutable {
    const TextSet& t = texts();
    if (!CONF.has_section(kNetwork)) CONF.add_section(kNetwork);
    if (auto interval = interval_setting(ent_interval.invoke_subcommand("get")))
      keep(held, "interval_seconds", *interval);
    if (auto timeout = timeout_setting(ent_timeout.invoke_subcommand("get"))) keep(held, "timeout", *timeout);
    TimesSetting times = times_setting(ent_times.invoke_subcommand("get"));
    if (times.problem != TimesProblem::none) {
      show_box(top, "error", t.error_title, std::string(problem_text(times.problem, t)));
      return;
    }

    // Only the dialog's keys are changed; the rest of the file is re-read under
    // the lock, so an endpoint refresh saved by the service meanwhile is kept.
    std::vector<ConfigChange> changes = held;
    changes.push_back({kNetwork, "specific_times", times.value});
    try {
      update_config_file(CONF, changes);
    } catch (const std::exception& error) {
      show_box(top, "error", t.error_title, std::string(t.unable_to_save_prefix) + error.what());
      return;
    }
    show_box(top, "info", t.success_title, std::string(t.settings_saved));
    top.destroy();
  };
  tk::Widget save_button = tk::create("button", top,
                                      {{"-text", std::string(t.save_settings_button)},
                                       {"-bg", "#27ae60"},
                                       {"-fg", "white"},
                                       {"-font", tk::font("Arial", 9, "bold")},
                                       {"-command", dialog_command(top, std::move(save_settings))}});
  save_button.pack({{"-pady", "15"}});
}

}  // namespace quillon
