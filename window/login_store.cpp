// Saving the login, folder and ticks to "creds.dat", and loading them at start.
#include <system_error>

#include "core/credentials.h"
#include "core/globals.h"
#include "core/white_space.h"
#include "window/main_thread.h"
#include "window/qlnvell_app.h"

namespace quillon {
namespace {

// A member as the window shows it: text as it is, any other value in its JSON form.
std::string member_text(const Json& object, const char* key, const std::string& fallback) {
  const auto found = object.find(key);
  if (found == object.end()) return fallback;
  return found->is_string() ? found->get<std::string>() : to_json_text(*found);
}

}  // namespace

std::string QLNVellApp::entry_text(const tk::Widget& entry) {
  return call_on_main_thread([&entry] { return entry.invoke_subcommand("get"); });
}

std::pair<std::string, std::string> QLNVellApp::read_login_entries() {
  return call_on_main_thread([this] {
    return std::pair{std::string(trim_white_space(u_ent.invoke_subcommand("get"))),
                     std::string(trim_white_space(p_ent.invoke_subcommand("get")))};
  });
}

// Read in one step on the main thread, so a worker never meets `vars` while a
// drawing rebuilds it and the values are those shown at that moment.
QLNVellApp::SaveInputs QLNVellApp::read_save_inputs() {
  return call_on_main_thread([this] {
    SaveInputs inputs;
    inputs.user = u_ent.invoke_subcommand("get");
    inputs.password = p_ent.invoke_subcommand("get");
    inputs.have_vars = !vars.empty();
    if (inputs.have_vars) {
      for (const auto& [name, variable] : vars) {
        if (variable.get_bool()) inputs.ticked.push_back(name);
      }
      saved_sel = inputs.ticked;
    } else {
      inputs.ticked = saved_sel;
    }
    inputs.path = dl_path_var.get();
    return inputs;
  });
}

void QLNVellApp::save_creds() {
  if (loading_files) return;
  SaveInputs inputs = read_save_inputs();
  write_credentials(
      credentials_record_from(inputs.user, inputs.password, std::move(inputs.path), std::move(inputs.ticked)));
}

void QLNVellApp::load_settings() {
  std::error_code error;
  if (!std::filesystem::exists(creds_file, error)) return;
  try {
    const std::optional<Json> record = read_credentials_object(get_hardware_fernet());
    if (!record) return;
    u_ent.invoke_subcommand("insert", {"0", member_text(*record, "u", "")});
    p_ent.invoke_subcommand("insert", {"0", member_text(*record, "p", "")});
    const std::string default_folder = CONF.get("Storage", "default_data_dir");
    dl_path_var.set(member_text(*record, "path", default_folder));
    saved_sel = credentials_selection(*record);
  } catch (...) {
    // An unreadable or foreign file leaves the window as built.
  }
}

}  // namespace quillon
