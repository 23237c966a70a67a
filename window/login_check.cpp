// The login check: the login button's worker, the start-up check and the
// window's reaction to the server's answer.
#include <string>

#include "core/vendor_api.h"
#include "texts/text_set.h"
#include "window/credential_rule.h"
#include "window/main_thread.h"
#include "window/qlnvell_app.h"

namespace quillon {
namespace {

void post_warning(const tk::Widget& parent, std::string_view title, std::string_view message) {
  tk::MessageBox box{parent.path(), "warning", "ok", std::string(title), std::string(message)};
  post_to_main_thread([box] { tk::message_box(box); });
}

}  // namespace

void QLNVellApp::scan_and_check() {
  const TextSet& t = texts();
  auto [user, pwd] = read_login_entries();
  switch (check_credentials(user, pwd)) {
    case CredentialCheck::missing:
      post_warning(root, t.attention_title, t.credentials_required);
      return;
    case CredentialCheck::invalid:
      post_warning(root, t.invalid_credentials_title, t.invalid_credentials);
      return;
    case CredentialCheck::usable:
      break;
  }
  update_log(std::string(t.checking_credentials));
  const std::string api_result = sync_dates_from_server();

  // The reaction, on the main thread. It catches nothing: a failure (of the
  // save, say) skips the steps after it, the status poll included.
  auto update_ui_based_on_result = [this, api_result] {
    const TextSet& t = texts();
    if (api_result == "SUCCESS") {
      update_log(std::string(t.client_identified));
      hint1.configure({{"-text", std::string(t.login_successful_hint)}, {"-fg", "green"}});
      save_creds();
      refresh_file_list();
    } else if (api_result == "WRONG_PASSWORD") {
      update_log(std::string(t.wrong_password_log));
      tk::message_box({root.path(), "error", "ok", std::string(t.wrong_password_title),
                       std::string(t.wrong_password_body)});
      hint1.configure({{"-text", std::string(t.wrong_password_hint)}, {"-fg", "red"}});
    } else if (api_result != "NEW_USER") {
      update_log(std::string(t.server_communication_error));
      refresh_file_list();
    }
    poll_background_status();
  };
  post_to_main_thread(update_ui_based_on_result);
}

std::string QLNVellApp::sync_dates_from_server() {
  try {
    // The entries are read again: they may have changed since they were validated.
    auto [u, p] = read_login_entries();
    switch (read_login_reply_for_window(request_login_check(u, p))) {
      case LoginResult::success:
        save_creds();
        return "SUCCESS";
      case LoginResult::wrong_password:
        return "WRONG_PASSWORD";
      case LoginResult::new_user:
        return "NEW_USER";
      case LoginResult::error:
        break;
    }
  } catch (...) {
    // No connection, a time-out, a TLS failure, a failed save: all the same answer.
  }
  return "ERROR";
}

void QLNVellApp::auto_startup_check() {
  sync_dates_from_server();
  refresh_file_list();
}

}  // namespace quillon
