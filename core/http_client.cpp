/*
 * Sends HTTP requests through libcurl, one connection per URL, and follows redirects itself.
 * send_request checks the request, then loops: each round sends one Hop with send_hop and derives
 * the next Hop from the reply, deciding anew whether login and form may go along. During a
 * transfer libcurl's callbacks share one Exchange, which collects headers and body, times the wait
 * for data and keeps exceptions until libcurl has returned. Failures surface as HttpError, while
 * exceptions from the caller's own callbacks pass through unchanged.
 */
#include "core/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>

#include "core/error_log.h"
#include "core/globals.h"
#include "core/platform.h"
#include "core/redirect_policy.h"
#include "core/url_encoding.h"
#include "texts/text_set.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

enum class Method { get, head, post };

// Changes ASCII letters only and ignores the locale, so bytes of UTF-8 sequences stay as they are.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

// Line ends are cut only at the back: " text/html\r\n" becomes "text/html". The result points into
// the caller's buffer.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

Method method_from_name(std::string_view name) {
  if (equal_ignoring_case(name, "get")) return Method::get;
  if (equal_ignoring_case(name, "head")) return Method::head;
  if (equal_ignoring_case(name, "post")) return Method::post;
  throw HttpError(HttpError::Kind::other, "Unsupported HTTP method: " + std::string(name));
}

// One deleter serves both pointer types; the overload is picked by what the unique_ptr holds.
struct CurlCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, CurlCleanup>;
using HeaderLines = std::unique_ptr<curl_slist, CurlCleanup>;

EasyHandle new_easy_handle() {
  // libcurl's global set-up must come before the first handle, and call_once keeps threads that
  // start together from running it twice.
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  EasyHandle handle(curl_easy_init());
  if (!handle) throw HttpError(HttpError::Kind::other, curl_easy_strerror(CURLE_FAILED_INIT));
  return handle;
}

// The tls kind gathers handshake, certificate and TLS set-up failures; safe_request logs only that
// kind.
HttpError::Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return HttpError::Kind::tls;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError::Kind::timeout;
    default:
      return HttpError::Kind::other;
  }
}

// One exchange of a request: one URL, no redirect followed. Shared with
// libcurl's callbacks.
struct Exchange {
  // Borrowed from send_hop, so that callbacks can ask for the status in mid-transfer.
  CURL* handle = nullptr;
  Method method = Method::get;
  // Null when the body is to be collected in response.body.
  const BodySink* sink = nullptr;
  const std::function<void()>* on_reply = nullptr;
  std::chrono::seconds timeout{0};
  HttpResponse response;
  bool body_started = false;
  bool reply_announced = false;
  bool discard_body = false;  // the body of a redirect that is followed
  // Until this is set, the stall clock is ignored and CURLOPT_CONNECTTIMEOUT bounds the wait.
  bool connected = false;
  bool stalled = false;
  std::size_t held_bytes = 0;  // headers, a redirect's body and the collected body
  bool too_large = false;
  Clock::time_point last_data = Clock::now();
  // An exception must not unwind through libcurl's C frames. Callbacks store it here, from
  // on_reply as well as from the sink, and send_hop rethrows it.
  std::exception_ptr sink_error;
};

// Counts bytes read that are not handed to a sink; false once the bound is passed.
bool hold(Exchange& exchange, size_t length) {
  // Body pieces arrive already decompressed, so a small gzip reply that expands past the bound is
  // stopped as well. A total exactly at the bound still passes.
  exchange.held_bytes += length;
  exchange.too_large = exchange.held_bytes > kMaxHeldReplyBytes;
  return !exchange.too_large;
}

// libcurl passes one whole header line at a time, line end included and without a terminating
// zero. Returning anything but its length makes the transfer fail.
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  exchange.last_data = Clock::now();
  if (!hold(exchange, length)) return 0;  // ends the transfer
  std::string_view line = trim_blanks(std::string_view(data, length));
  auto& headers = exchange.response.headers;
  if (std::string_view(data, length).starts_with("HTTP/")) {
    headers.clear();  // a new reply begins (after "100 Continue")
  } else if (std::string_view(data, length) == "\r\n" || std::string_view(data, length) == "\n") {
    // The end of a reply's headers: announce the final reply.
    long status = 0;
    curl_easy_getinfo(exchange.handle, CURLINFO_RESPONSE_CODE, &status);
    // Must agree with the tests in on_body_piece and send_hop: a 302 with a Location is not
    // announced for GET, because another hop follows, but it is the final reply for HEAD.
    bool followed = exchange.method != Method::head && is_followed_redirect_status(status) &&
                    exchange.response.header("Location").has_value();
    if (status >= 200 && !followed && exchange.on_reply != nullptr && !exchange.reply_announced) {
      exchange.reply_announced = true;
      try {
        (*exchange.on_reply)();
      } catch (...) {
        exchange.sink_error = std::current_exception();
        return 0;  // ends the transfer
      }
    }
  } else if (!line.empty() && (data[0] == ' ' || data[0] == '\t')) {
    // A line that starts with a blank continues the header before it: "X-A: one" followed by "
    // two" gives the value "one two".
    if (!headers.empty()) headers.back().second.append(" ").append(line);
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    headers.emplace_back(std::string(trim_blanks(line.substr(0, colon))), std::string(trim_blanks(line.substr(colon + 1))));
  }
  return length;
}

size_t on_body_piece(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  exchange.last_data = Clock::now();
  // The headers are complete when the first piece arrives, so the choice to discard is made once
  // and holds for the rest of the body.
  if (!exchange.body_started) {
    exchange.body_started = true;
    long status = 0;
    curl_easy_getinfo(exchange.handle, CURLINFO_RESPONSE_CODE, &status);
    exchange.discard_body = exchange.method != Method::head && is_followed_redirect_status(status) &&
                            exchange.response.header("Location").has_value();
  }
  if (length == 0) return length;
  // A discarded body still counts towards the bound, so a redirect cannot keep the transfer going
  // with endless data.
  if (exchange.discard_body) return hold(exchange, length) ? length : 0;
  if (exchange.sink == nullptr) {
    if (!hold(exchange, length)) return 0;  // ends the transfer
    exchange.response.body.append(data, length);
    return length;
  }
  // Bytes given to a sink are not counted, so a download may be larger than kMaxHeldReplyBytes.
  try {
    (*exchange.sink)(std::string_view(data, length));
  } catch (...) {
    exchange.sink_error = std::current_exception();
    return 0;  // ends the transfer
  }
  return length;
}

// libcurl calls this once the connection stands and before the request goes out. Restarting the
// clock here keeps name lookup and handshake time out of the stall limit.
int on_connected(void* user, char*, char*, int, int) {
  auto& exchange = *static_cast<Exchange*>(user);
  exchange.connected = true;
  exchange.last_data = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// libcurl's low-speed limit measures an average rate over several seconds, not
// the wait for the next byte: the wait is timed here instead. libcurl calls this
// at least once a second while a transfer waits.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& exchange = *static_cast<Exchange*>(user);
  // The limit is on the gap between pieces, not on the whole transfer: with 30 seconds, an
  // hour-long download goes on as long as something arrives within each 30. The flag tells this
  // abort from others.
  if (exchange.connected && Clock::now() - exchange.last_data >= exchange.timeout) {
    exchange.stalled = true;
    return 1;
  }
  return 0;
}

// What a redirect can change; headers, time-out and callbacks come from the HttpRequest on each
// hop.
struct Hop {
  Method method;
  std::string url;  // already encoded
  bool with_form;
  bool with_auth;
};

struct HopResult {
  HttpResponse response;
  std::string redirect_url;  // set when the reply is a redirect to follow
};

void append_line(HeaderLines& lines, const std::string& line) {
  // On failure the old list is untouched and still owned by `lines`, so the throw leaks nothing.
  curl_slist* head = curl_slist_append(lines.get(), line.c_str());
  if (head == nullptr) throw std::bad_alloc();
  (void)lines.release();  // the same list, now longer
  // Without the release above, reset would free the old head, which is also the head of the longer
  // list.
  lines.reset(head);
}

// curl_easy_setopt is variadic and converts nothing, so T must be exactly the type the option
// expects. Hence the 1L literals and the casts to long.
template <typename T>
void set_option(CURL* handle, CURLoption option, T value) {
  if (CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK)
    throw HttpError(HttpError::Kind::other, curl_easy_strerror(code));
}

// `login` is already in Latin-1.
HopResult send_hop(const HttpRequest& request, const Hop& hop, const std::optional<BasicAuth>& login,
                   const std::string& form_body) {
  EasyHandle handle = new_easy_handle();
  CURL* h = handle.get();
  Exchange exchange;
  exchange.handle = h;
  exchange.method = hop.method;
  exchange.sink = request.body_sink ? &request.body_sink : nullptr;
  exchange.on_reply = request.on_reply ? &request.on_reply : nullptr;
  exchange.timeout = std::chrono::seconds(request.timeout_seconds);
  char error_text[CURL_ERROR_SIZE] = "";

  const std::string ca_bundle = path_to_utf8(APP_DIR / "cacert.pem");  // OpenSSL opens UTF-8 names on Windows
  set_option(h, CURLOPT_URL, hop.url.c_str());
  set_option(h, CURLOPT_ERRORBUFFER, error_text);
  // Keeps libcurl from using signals for time-outs, which does not go together with several
  // threads.
  set_option(h, CURLOPT_NOSIGNAL, 1L);
  // Applies to redirect targets too, since each one is sent as a hop of its own: a "file:" address
  // fails here.
  set_option(h, CURLOPT_PROTOCOLS_STR, "http,https");
  set_option(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Trust only the bundle beside the program.
  set_option(h, CURLOPT_CAINFO, ca_bundle.c_str());
  // Clears any certificate folder built into libcurl, which would otherwise be consulted besides
  // the bundle.
  set_option(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set_option(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes libcurl check that the certificate is issued for the host in the URL.
  set_option(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // A connection of its own, closed after the reply.
  set_option(h, CURLOPT_FRESH_CONNECT, 1L);
  set_option(h, CURLOPT_FORBID_REUSE, 1L);
  set_option(h, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed by send_request
  // Bounds the connection phase only; afterwards on_progress takes over. No limit is set on the
  // total time.
  set_option(h, CURLOPT_CONNECTTIMEOUT, request.timeout_seconds);
  set_option(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  set_option(h, CURLOPT_BUFFERSIZE, 65536L);
  set_option(h, CURLOPT_HEADERFUNCTION, &on_header_line);
  set_option(h, CURLOPT_HEADERDATA, &exchange);
  set_option(h, CURLOPT_WRITEFUNCTION, &on_body_piece);
  set_option(h, CURLOPT_WRITEDATA, &exchange);
  set_option(h, CURLOPT_PREREQFUNCTION, &on_connected);
  set_option(h, CURLOPT_PREREQDATA, &exchange);
  set_option(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
  set_option(h, CURLOPT_XFERINFODATA, &exchange);
  // libcurl calls on_progress only while this is off; without it a stalled transfer would not be
  // noticed.
  set_option(h, CURLOPT_NOPROGRESS, 0L);

  HeaderLines headers;
  append_line(headers, "Expect:");  // no "100-continue" round trip before the form
  for (const auto& [name, value] : request.headers) append_line(headers, name + ": " + value);
  // libcurl keeps the pointer and does not copy the list, so `headers` must live until
  // curl_easy_perform returns.
  set_option(h, CURLOPT_HTTPHEADER, headers.get());

  switch (hop.method) {
    case Method::head: set_option(h, CURLOPT_NOBODY, 1L); break;
    case Method::get: set_option(h, CURLOPT_HTTPGET, 1L); break;
    case Method::post:
      set_option(h, CURLOPT_POST, 1L);
      set_option(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(hop.with_form ? form_body.size() : 0));
      // This text is not copied either: form_body belongs to send_request and outlives the
      // transfer.
      set_option(h, CURLOPT_POSTFIELDS, hop.with_form ? form_body.c_str() : "");
      break;
  }
  if (hop.with_auth && login) {
    set_option(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));  // sent with the first request
    set_option(h, CURLOPT_USERNAME, login->user.c_str());
    set_option(h, CURLOPT_PASSWORD, login->password.c_str());
  }

  CURLcode code = curl_easy_perform(h);
  // Comes before the checks of `code`, because a callback that stopped the transfer also makes
  // libcurl report an error, and the caller should get the original exception.
  if (exchange.sink_error) std::rethrow_exception(exchange.sink_error);
  // libcurl ends a reply with a header line past its own bound (100 KiB) as
  // "Out of memory": once the server is reached, that is a reply too large.
  if (exchange.too_large || (code == CURLE_OUT_OF_MEMORY && exchange.connected))
    throw HttpError(HttpError::Kind::other, "The reply is larger than " + std::to_string(kMaxHeldReplyBytes >> 20) +
                                                " MiB: the request was ended");
  if (code == CURLE_ABORTED_BY_CALLBACK && exchange.stalled)
    throw HttpError(HttpError::Kind::timeout, std::string(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)) +
                                                  ": no data received for " +
                                                  std::to_string(request.timeout_seconds) + " seconds");
  if (code != CURLE_OK) {
    std::string text = curl_easy_strerror(code);
    if (error_text[0] != '\0') text.append(": ").append(error_text);
    throw HttpError(kind_of(code), text);
  }

  HopResult result;
  // The status has to be written before the response is moved out on the next line.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &exchange.response.status);
  result.response = std::move(exchange.response);
  // libcurl resolves a relative Location against the current URL. The text belongs to the handle,
  // so it is copied into the result before the handle goes away.
  char* target = nullptr;
  if (hop.method != Method::head && is_followed_redirect_status(result.response.status) &&
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target != nullptr)
    result.redirect_url = target;
  return result;
}

// A login, or a form with a password, is never sent in clear.
void refuse_secrets_over_plain_http(const HttpRequest& request, const Hop& hop) {
  if (is_https_url(hop.url)) return;
  // Looks at request.auth and not at hop.with_auth: a request that came with a login is refused on
  // plain http even after a redirect has dropped the login.
  if (request.auth)
    throw HttpError(HttpError::Kind::other, "Basic authentication is sent over https only, not to " + hop.url);
  if (hop.with_form && request.form_has_password)
    throw HttpError(HttpError::Kind::other, "A form with a password is sent over https only, not to " + hop.url);
}

// Runs before anything is sent, so a login that cannot be converted fails without any traffic.
std::optional<BasicAuth> latin1_login_of(const HttpRequest& request) {
  if (!request.auth) return std::nullopt;
  auto user = utf8_to_latin1(request.auth->user);
  auto password = utf8_to_latin1(request.auth->password);
  if (!user || !password)
    throw HttpError(HttpError::Kind::other,
                    "Basic authentication: the user name or password has a character outside Latin-1");
  return BasicAuth{*user, *password};
}

}  // namespace

// Joins repeated headers in order of arrival: values "a" and "b" give "a, b". A header that is
// present but empty gives an empty string, not nullopt.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  std::optional<std::string> value;
  for (const auto& [key, text] : headers) {
    if (!equal_ignoring_case(key, name)) continue;
    if (value)
      value->append(", ").append(text);
    else
      value = text;
  }
  return value;
}

// Parses again on each call. With a body_sink the body is empty, as its bytes went to the sink.
Json HttpResponse::json() const { return parse_json_text(body); }

HttpResponse send_request(const HttpRequest& request) {
  const Method method = method_from_name(request.method);
  // Zero would make on_progress end the transfer at its first check after connecting, and libcurl
  // reads a zero connection time-out as its own default.
  if (request.timeout_seconds <= 0)
    throw HttpError(HttpError::Kind::other,
                    "Invalid time-out of " + std::to_string(request.timeout_seconds) + " seconds: it must be positive");
  const std::optional<BasicAuth> login = latin1_login_of(request);
  const std::string form_body = method == Method::post ? encode_form(request.form) : std::string();

  Hop hop{method, encode_url(request.url), method == Method::post, login.has_value()};
  // Counts redirects already followed, so at most kMaxRedirects + 1 exchanges are sent: if the
  // limit were 2, the third redirect reply would throw.
  for (int redirects = 0;; ++redirects) {
    refuse_secrets_over_plain_http(request, hop);
    HopResult result = send_hop(request, hop, login, form_body);
    if (result.redirect_url.empty()) return std::move(result.response);
    if (redirects == kMaxRedirects)
      throw HttpError(HttpError::Kind::other, std::string(curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)) +
                                                  ": Maximum (" + std::to_string(kMaxRedirects) +
                                                  ") redirects followed");
    std::string next = encode_url(result.redirect_url);
    // Once dropped, the login stays off for the rest of the chain, even if a later redirect leads
    // back to the first host.
    if (hop.with_auth && !auth_survives_redirect(hop.url, next)) hop.with_auth = false;
    // Has to run before the origin check below: a form dropped here is not repeated, so that
    // redirect may lead to another origin.
    if (hop.method == Method::post && redirect_turns_post_into_get(result.response.status)) {
      hop.method = Method::get;
      hop.with_form = false;
    }
    if (hop.with_form && request.form_has_password && !same_origin(hop.url, next))
      throw HttpError(HttpError::Kind::other, "Redirect refused: a form with a password is not repeated to another origin: " + next);
    // Replaced last, since the checks above compare the old URL with the new one.
    hop.url = std::move(next);
  }
}

// Adds a log line for TLS failures only; the caller receives the same exception either way. The
// log names the URL first asked for, even when a redirect target failed.
HttpResponse safe_request(HttpRequest request) {
  try {
    return send_request(request);
  } catch (const HttpError& error) {
    if (error.kind() == HttpError::Kind::tls) log_warning(std::string(texts().ssl_blocked_for) + request.url);
    throw;
  }
}

}  // namespace quillon
