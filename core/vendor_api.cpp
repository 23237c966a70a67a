#include "core/vendor_api.h"

#include <exception>

#include "core/build_config.h"
#include "core/config_file.h"
#include "core/globals.h"
#include "core/redirect_policy.h"
#include "core/url_encoding.h"

namespace quillon {
namespace {

constexpr long kApiTimeoutSeconds = 10;

std::string account_api_url() { return vendor_origin() + "/api/api.php"; }

// The reply's JSON object; nullopt when the body is not one.
std::optional<Json> json_object_of(const HttpResponse& reply) {
  // Text that is not JSON makes the parser throw. That and valid JSON of another kind, such as a
  // list, both end as nullopt, so callers have one case to handle.
  try {
    Json body = reply.json();
    if (body.is_object()) return body;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// `member` of `object`, or null.
Json member(const Json& object, const char* name) {
  // Null equals none of the texts the callers compare with, so a missing member simply fails their
  // tests.
  auto found = object.find(name);
  return found != object.end() ? *found : Json();
}

}  // namespace

HttpResponse request_package_list(long timeout_seconds) {
  return safe_request({.method = "post",
                       .url = vendor_origin() + "/api/get_files.php",
                       .form = {{"type", "premium"}},
                       .headers = {{"User-Agent", kPackageListUserAgent}},
                       .timeout_seconds = timeout_seconds});
}

HttpResponse probe_package(const std::string& url, const BasicAuth& auth, long timeout_seconds) {
  return safe_request({.method = "head", .url = url, .auth = auth, .timeout_seconds = timeout_seconds});
}

HttpResponse download_package(const std::string& url, const BasicAuth& auth, long timeout_seconds, BodySink sink,
                              std::function<void()> on_reply) {
  return safe_request({.method = "get",
                       .url = url,
                       .auth = auth,
                       .timeout_seconds = timeout_seconds,
                       .body_sink = std::move(sink),
                       .on_reply = std::move(on_reply)});
}

HttpResponse request_endpoints() {
  return send_request({.method = "post",
                       .url = account_api_url(),
                       .form = {{"action", "get_endpoints"}},
                       .timeout_seconds = kApiTimeoutSeconds});
}

HttpResponse request_login_check(const std::string& user, const std::string& pwd) {
  return send_request({.method = "post",
                       .url = account_api_url(),
                       .form = {{"action", kLoginCheckAction}, {"user", user}, {"pwd", pwd}},
                       .form_has_password = true,
                       .timeout_seconds = kApiTimeoutSeconds});
}

std::optional<HttpResponse> login_check_outcome(const std::string& user, const std::string& pwd) {
  try {
    return request_login_check(user, pwd);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool update_endpoints_from_server() {
  try {
    const HttpResponse reply = request_endpoints();
    if (reply.status != 200) return false;
    const std::optional<Json> body = json_object_of(reply);
    if (!body || member(*body, "status") != "success") return false;
    const Json endpoints = body->contains("endpoints") ? (*body)["endpoints"] : Json::object();
    if (!endpoints.is_object()) return false;
    // The current value is read first: a missing section or key fails the refresh.
    const std::string current = CONF.get("Endpoints", "url_zips_sub");
    const Json value = endpoints.contains("url_zips_sub") ? endpoints["url_zips_sub"] : Json(current);
    // Every later probe and download sends the login to this URL.
    if (!value.is_string() || !is_https_url(encode_url(value.get<std::string>()))) return false;
    update_config_file(CONF, {{"Endpoints", "url_zips_sub", value.get<std::string>()}});
    return true;
  } catch (...) {
    return false;
  }
}

// Anything not clearly recognised becomes `error`: a failed request, a status other than 200, a
// body that is no object, or an unknown message. "No record found" lands there too, although the
// service reads it as a rejection.
LoginResult read_login_reply_for_window(const std::optional<HttpResponse>& reply) {
  if (!reply || reply->status != 200) return LoginResult::error;
  const std::optional<Json> body = json_object_of(*reply);
  if (!body) return LoginResult::error;
  const Json status = member(*body, "status");
  if (status == "success") return LoginResult::success;
  if (status != "error") return LoginResult::error;
  const Json message = member(*body, "message");
  if (message == "WRONG_PASSWORD") return LoginResult::wrong_password;
  if (message == "NEW_USER") return LoginResult::new_user;
  return LoginResult::error;
}

// True needs a positive refusal: status 200, "status" equal to "error" and one of three known
// messages. A network failure, a server error or an unknown message gives false, so an outage is
// not taken for a rejected login.
bool login_rejected_for_service(const std::optional<HttpResponse>& reply) {
  if (!reply) return false;
  const std::optional<Json> body = json_object_of(*reply);  // parsed before the status is looked at
  if (!body || reply->status != 200 || member(*body, "status") != "error") return false;
  const Json message = member(*body, "message");
  return message == "No record found" || message == "NEW_USER" || message == "WRONG_PASSWORD";
}

}  // namespace quillon
