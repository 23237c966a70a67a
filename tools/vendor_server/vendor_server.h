#pragma once
// A local HTTPS server that speaks the vendor's web API, for tests and demos.
//
// It listens on 127.0.0.1 only and serves:
//   POST /api/get_files.php  type=premium: {"status": "success", "files": {name: "%d/%m/%Y %H:%M"}}
//                            for the "*.zip" files of the packages folder, sorted by name, with
//                            their modification times in UTC; another type is an error reply.
//   POST /api/api.php        action=get_endpoints: {"status": "success", "endpoints":
//                            {"url_zips_sub": package_base_url() or set_endpoints_url()}};
//                            action=check_login with user and pwd: "success", or "error" with
//                            message "WRONG_PASSWORD" (known user) or "NEW_USER" (unknown user).
//   HEAD/GET <base path><name>  a package file, with basic authentication checked against the
//                            accounts (401 otherwise; the login is read as Latin-1), Last-Modified
//                            from the file time, the body streamed from the file; 404 for a name
//                            that is not a file of the folder. Any other path answers 404.
//   Helpers for client tests, any method:
//   /echo                    200, a JSON object of what arrived: "method", "target", "headers"
//                            (name to value, as received), "body".
//   /redirect/<N>/<URL>      status N with Location URL: the rest of the target as sent, so
//                            redirects nest ("/redirect/302/https://127.0.0.1:P/redirect/307//echo").
//   /chain/<n>               302 to /chain/<n-1>; /chain/0 answers 200 {"status": "success"}.
//
// Replies to the API paths are JSON (application/json), so they come gzip-encoded when the
// client announces gzip (not the endless package list). Every request is recorded (requests()). The misbehaviour switches
// below take effect for the next request and may be set from any thread.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::vendor_server {

struct Account {
  std::string user;  // UTF-8
  std::string password;
};

struct ServerOptions {
  int port = 0;                          // 0: a free port, see port()
  std::filesystem::path packages_dir;    // the folder of ZIP packages
  std::string base_path = "/data/historic/";  // where packages are served; ends with "/"
  std::vector<Account> accounts;
  // Where the certificates are kept (see load_or_make_certificates); empty: made in memory.
  std::filesystem::path cert_dir;
};

// A misbehaviour of the package requests (HEAD and GET of <base path><name>).
// Authentication and the 404 for unknown names come first; then:
struct PackageFault {
  enum class Kind {
    none,
    error_page,  // GET answers `status` with an HTML page; HEAD stays normal
    redirect,    // HEAD and GET answer `status` with Location `location`
    cut_off,     // GET sends `bytes` of the body, then closes the connection
    gzip,        // GET sends the body gzip-encoded (Content-Encoding: gzip, chunked)
    slow,        // GET sends `bytes` at a time with a pause of `pause` after each piece
    stall,       // GET sends `bytes`, then nothing until the server stops
  };
  Kind kind = Kind::none;
  int status = 0;
  std::string location;
  std::size_t bytes = 0;
  std::chrono::milliseconds pause{0};

  static PackageFault error_page(int status = 500) { return {Kind::error_page, status, {}, 0, {}}; }
  static PackageFault redirect(int status, std::string location) {
    return {Kind::redirect, status, std::move(location), 0, {}};
  }
  static PackageFault cut_off_after(std::size_t bytes) { return {Kind::cut_off, 0, {}, bytes, {}}; }
  static PackageFault gzip_encoded() { return {Kind::gzip, 0, {}, 0, {}}; }
  static PackageFault slow(std::size_t bytes, std::chrono::milliseconds pause) {
    return {Kind::slow, 0, {}, bytes, pause};
  }
  static PackageFault stall_after(std::size_t bytes) { return {Kind::stall, 0, {}, bytes, {}}; }
};

// Where an endless package list gives up (see set_endless_package_list).
inline constexpr std::size_t kEndlessListCap = std::size_t{256} << 20;

// The API operations whose replies can be replaced.
enum class Api { package_list, endpoints, login_check };

struct CannedReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers{};  // sent besides Content-Type
};

struct RecordedRequest {
  std::string method;  // "GET", "HEAD", "POST"
  std::string target;  // as sent, still percent-encoded
  std::string path;    // decoded, without the query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int remote_port = 0;  // the client's side of the connection

  // A header's value; its name matched without regard to letter case.
  std::optional<std::string> header(std::string_view name) const;
};

class VendorServer {
 public:
  // Makes or loads the certificates, binds 127.0.0.1 and starts serving on a
  // thread of its own. Throws std::runtime_error when it cannot.
  explicit VendorServer(ServerOptions options);
  ~VendorServer();  // stop()
  VendorServer(const VendorServer&) = delete;
  VendorServer& operator=(const VendorServer&) = delete;

  // Ends stalled and slow replies, stops listening and waits for the threads.
  void stop();

  int port() const;
  std::string origin() const;                     // "https://127.0.0.1:<port>"
  std::string url(std::string_view path) const;   // origin() + path
  std::string package_base_url() const;           // origin() + the current base path
  const std::string& ca_pem() const;              // the CA that clients must trust
  void write_ca_bundle(const std::filesystem::path& file) const;  // ca_pem() into `file`
  const std::filesystem::path& packages_dir() const;

  // Serves packages under another base path from now on; the old one answers 404.
  void set_base_path(std::string base_path);
  // The url_zips_sub that get_endpoints names; nullopt: package_base_url().
  void set_endpoints_url(std::optional<std::string> url);
  // A fixed reply for one API operation; nullopt: the normal reply again.
  void set_api_reply(Api api, std::optional<CannedReply> reply);
  // The package list never ends: status 200 and a "files" object that gains
  // names until the client goes, the server stops or kEndlessListCap bytes are
  // sent (then the connection closes mid-body). Sent without content encoding,
  // so the bytes counted are the bytes on the wire. Wins over a canned reply.
  void set_endless_package_list(bool endless);
  // The body bytes of endless package lists handed to connections so far, a
  // piece whose write failed included.
  std::size_t endless_list_bytes_sent() const;
  // A fault of every package, or of one package (which wins over the former).
  void set_package_fault(PackageFault fault);
  void set_package_fault(const std::string& name, PackageFault fault);
  // The Last-Modified header of one package instead of its file time; "" sends none.
  void override_last_modified(const std::string& name, std::string value);
  // Presents the self-signed certificate that no bundle trusts (new connections).
  void set_untrusted_certificate(bool untrusted);
  // Every switch above back to normal (the base path included).
  void clear_misbehaviour();

  std::vector<RecordedRequest> requests() const;
  void clear_requests();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillon::vendor_server
