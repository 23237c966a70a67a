#pragma once
// HTTPS requests to the vendor's web server, on libcurl.
//
// Every request opens its own connection, verifies the server against
// "cacert.pem" beside the program, and fails with HttpError when it cannot be
// completed. The body is returned whole (at most kMaxHeldReplyBytes) or handed
// to a sink piece by piece.
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_text.h"

namespace quillon {

using FormFields = std::vector<std::pair<std::string, std::string>>;  // sent in this order
using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct BasicAuth {
  std::string user;
  std::string password;
};

// Receives the body in pieces as they arrive (a streamed download).
using BodySink = std::function<void(std::string_view piece)>;

struct HttpRequest {
  std::string method;  // "post", "head" or "get", in any letter case
  std::string url;
  FormFields form{};   // POST only: application/x-www-form-urlencoded, UTF-8
  // The form holds a password: it goes over https only and is never repeated
  // to another origin after a 307 or 308 (the request fails instead).
  bool form_has_password = false;
  HeaderList headers{};
  // Latin-1 on the wire; sent with the first request. A request with a login
  // goes to https URLs only: a plain http URL, first or after a redirect, fails
  // it before anything is sent there.
  std::optional<BasicAuth> auth{};
  long timeout_seconds = 10;  // for connecting and for every wait for data; <= 0 fails
  BodySink body_sink{};       // empty: the body is collected whole
  // Called once when the headers of the final reply (not a redirect that is
  // followed) have arrived, before any of its body.
  std::function<void()> on_reply{};
};

struct HttpResponse {
  long status = 0;
  HeaderList headers;  // of the final reply, in arrival order
  std::string body;    // empty when a sink received it

  // A header's value, its name matched without regard to letter case.
  std::optional<std::string> header(std::string_view name) const;
  // The body parsed as JSON; throws nlohmann::json::exception when it is not JSON.
  Json json() const;
};

// A request that could not be completed.
class HttpError : public std::runtime_error {
 public:
  enum class Kind { tls, timeout, other };
  HttpError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// What one exchange may read besides what a sink takes: the headers, the body
// of a redirect that is followed and, when no sink is given, the decoded body
// collected in memory. A reply past it fails the request.
inline constexpr std::size_t kMaxHeldReplyBytes = std::size_t{64} << 20;

// Sends one request. POST and GET follow up to 30 redirects; HEAD follows none.
HttpResponse send_request(const HttpRequest& request);

// The wrapper of the package list, probe and download: verification always on;
// a TLS failure is logged as a warning naming the URL, then passed on.
HttpResponse safe_request(HttpRequest request);

}  // namespace quillon
