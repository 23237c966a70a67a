// The routes of the local vendor server other than the package files.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tools/vendor_server/package_folder.h"
#include "tools/vendor_server/server_state.h"

namespace quillon::vendor_server {

// HTTP header names ignore case, so both sides are lowered. When a name occurs more than once, the
// first value is returned.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  auto lower = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  for (const auto& [key, value] : headers)
    if (lower(key) == lower(name)) return value;
  return std::nullopt;
}

namespace detail {
namespace {

using Json = nlohmann::ordered_json;

// Writes compact JSON with non-ASCII characters escaped, so the body is pure ASCII. dump throws
// when a string is not valid UTF-8.
void reply_json(httplib::Response& response, int status, const Json& body) {
  response.status = status;
  response.set_content(body.dump(-1, ' ', true), "application/json");
}

// Errors of the API travel with HTTP status 200, so a client has to read the "status" field to
// notice them.
void reply_error(httplib::Response& response, const std::string& message) {
  reply_json(response, 200, Json{{"status", "error"}, {"message", message}});
}

// A canned reply replaces the operation's own; true when one was sent.
bool reply_canned(ServerState& state, Api api, httplib::Response& response) {
  auto canned = state.canned_reply(api);
  if (!canned) return false;
  response.status = canned->status;
  for (const auto& [name, value] : canned->headers) response.set_header(name, value);
  response.set_content(canned->body, canned->content_type);
  return true;
}

// The headers the client sent, without those that cpp-httplib adds about the connection.
std::vector<std::pair<std::string, std::string>> sent_headers(const httplib::Request& request) {
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& [name, value] : request.headers)
    if (name != "LOCAL_ADDR" && name != "LOCAL_PORT" && name != "REMOTE_ADDR" && name != "REMOTE_PORT")
      headers.emplace_back(name, value);
  return headers;
}

// The entry is built before the lock is taken, so copying a large body does not hold up other
// users of the mutex.
void record(ServerState& state, const httplib::Request& request) {
  RecordedRequest entry{request.method, request.target, request.path, sent_headers(request), request.body,
                        request.remote_port};
  std::lock_guard lock(state.mutex);
  state.log.push_back(std::move(entry));
}

bool endless_list_on(const ServerState& state) {
  std::lock_guard lock(state.mutex);
  return state.endless_list;
}

void reply_package_list(ServerState& state, const httplib::Request& request, httplib::Response& response) {
  if (endless_list_on(state)) return reply_endless_package_list(state, response);
  if (reply_canned(state, Api::package_list, response)) return;
  if (request.get_param_value("type") != "premium") return reply_error(response, "Invalid type");
  Json files = Json::object();
  for (const auto& [name, modified] : list_packages(state.options.packages_dir))
    files[name] = publication_time_text(modified);
  reply_json(response, 200, Json{{"status", "success"}, {"files", files}});
}

// The first account with this user name decides: a wrong password there is final, even if a later
// account has the same name. NEW_USER means that no account has the name.
void reply_login_check(ServerState& state, const httplib::Request& request, httplib::Response& response) {
  if (reply_canned(state, Api::login_check, response)) return;
  const std::string user = request.get_param_value("user");
  const std::string password = request.get_param_value("pwd");
  for (const Account& account : state.options.accounts) {
    if (account.user != user) continue;
    if (account.password != password) return reply_error(response, "WRONG_PASSWORD");
    return reply_json(response, 200, Json{{"status", "success"}});
  }
  reply_error(response, "NEW_USER");
}

// Dispatches on the action parameter. The canned endpoints reply is looked up only once the action
// is known to be get_endpoints, so it does not affect login checks.
void reply_account_api(ServerState& state, const httplib::Request& request, httplib::Response& response) {
  const std::string action = request.get_param_value("action");
  if (action == "check_login") return reply_login_check(state, request, response);
  if (action != "get_endpoints") return reply_error(response, "Unknown action");
  if (reply_canned(state, Api::endpoints, response)) return;
  std::string base_url;
  {
    // One lock covers both the override and the base path, so the address is built from a
    // consistent pair. It is released before the reply is composed.
    std::lock_guard lock(state.mutex);
    base_url = state.endpoints_url.value_or(state.origin() + state.base_path);
  }
  reply_json(response, 200, Json{{"status", "success"}, {"endpoints", {{"url_zips_sub", base_url}}}});
}

// Headers become keys of one JSON object, so of a repeated header only the last value remains.
void reply_echo(const httplib::Request& request, httplib::Response& response) {
  Json headers = Json::object();
  for (const auto& [name, value] : sent_headers(request)) headers[name] = value;
  reply_json(response, 200,
             Json{{"method", request.method}, {"target", request.target}, {"headers", headers}, {"body", request.body}});
}

void reply_redirect(httplib::Response& response, int status, const std::string& location) {
  response.status = status;
  response.set_header("Location", location);
}

}  // namespace

// Logs the request before routing, so those answered with 404 are recorded too. The fixed paths
// are tested before the configurable base path, so a base path of "/" does not hide them.
void handle_request(ServerState& state, const httplib::Request& request, httplib::Response& response) {
  record(state, request);
  const std::string& path = request.path;
  const bool post = request.method == "POST";
  if (post && path == "/api/get_files.php") return reply_package_list(state, request, response);
  if (post && path == "/api/api.php") return reply_account_api(state, request, response);
  if (path == "/echo") return reply_echo(request, response);
  if (path.starts_with("/redirect/")) {
    // "/redirect/<status>/<target>": the target is the rest of the request as sent.
    const std::string rest = request.target.substr(10);
    const auto slash = rest.find('/');
    return reply_redirect(response, std::stoi(rest.substr(0, slash)),
                          slash == std::string::npos ? "/" : rest.substr(slash + 1));
  }
  if (path.starts_with("/chain/")) {
    // Counts down by one redirect per request: "/chain/2" leads to "/chain/1", then to "/chain/0",
    // which answers with success.
    const int remaining = std::stoi(path.substr(7));
    if (remaining > 0) return reply_redirect(response, 302, "/chain/" + std::to_string(remaining - 1));
    return reply_json(response, 200, Json{{"status", "success"}});
  }
  // Held as a copy, so the prefix test and the cut below use the same value even if the base path
  // is switched meanwhile.
  const std::string base_path = state.current_base_path();
  // A request for the base path itself yields an empty name, which package_file rejects, so it
  // gets 404. So does a POST to a package.
  if (!post && path.starts_with(base_path))
    return reply_with_package(state, request, response, path.substr(base_path.size()));
  response.status = 404;
  response.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
}

}  // namespace detail
}  // namespace quillon::vendor_server
