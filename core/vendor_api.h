#pragma once
// The requests of the vendor's web API, built on the HTTP client.
#include <optional>
#include <string>

#include "core/http_client.h"

namespace quillon {

// The User-Agent of the package-list requests.
inline constexpr const char* kPackageListUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Quillon/3.0";
// The login-check operation of the account API.
inline constexpr const char* kLoginCheckAction = "check_login";

// POST /api/get_files.php with type=premium, through safe_request.
HttpResponse request_package_list(long timeout_seconds);
// HEAD of a package URL with basic authentication, through safe_request.
HttpResponse probe_package(const std::string& url, const BasicAuth& auth, long timeout_seconds);
// GET of a package URL with basic authentication, streamed into `sink`, through safe_request;
// `on_reply` runs when the reply's headers have arrived.
HttpResponse download_package(const std::string& url, const BasicAuth& auth, long timeout_seconds,
                              BodySink sink, std::function<void()> on_reply = {});
// POST /api/api.php with action=get_endpoints, 10 s, straight through the client.
HttpResponse request_endpoints();
// POST /api/api.php with action, user, pwd, 10 s, straight through the client.
HttpResponse request_login_check(const std::string& user, const std::string& pwd);
// The same, with a failed request given as nullopt: what both readings below take.
std::optional<HttpResponse> login_check_outcome(const std::string& user, const std::string& pwd);

// Replaces the download base URL from the server; true when "config.ini" was rewritten.
// Only url_zips_sub of "config.ini" changes (re-read under the settings lock); never throws.
bool update_endpoints_from_server();

// The window's reading of a login-check reply: the result codes "SUCCESS",
// "WRONG_PASSWORD", "NEW_USER" and "ERROR".
enum class LoginResult { success, wrong_password, new_user, error };
// The service's reading: true when the stored login is rejected.
// Both take the outcome of the request: a reply, or nullopt when it failed.
LoginResult read_login_reply_for_window(const std::optional<HttpResponse>& reply);
bool login_rejected_for_service(const std::optional<HttpResponse>& reply);

}  // namespace quillon
