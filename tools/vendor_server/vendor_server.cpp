#include "tools/vendor_server/vendor_server.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "tools/vendor_server/broken_pipe.h"
#include "tools/vendor_server/openssl_handles.h"
#include "tools/vendor_server/server_state.h"
#include "tools/vendor_server/test_certificates.h"

namespace quillon::vendor_server {
namespace {

// A certificate and its key, read from PEM.
struct Identity {
  CertHandle cert;
  KeyHandle key;

  // The memory BIOs read the strings in place without copying, which is enough because they end
  // with this constructor. A BIO that could not be made leaves its handle empty and ends in the
  // same exception as bad PEM.
  Identity(const std::string& cert_pem, const std::string& key_pem) {
    BioHandle cert_bio(BIO_new_mem_buf(cert_pem.data(), static_cast<int>(cert_pem.size())));
    BioHandle key_bio(BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size())));
    if (cert_bio) cert.reset(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
    if (key_bio) key.reset(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
    if (!cert || !key) throw std::runtime_error("vendor server: unreadable certificate or key");
  }
};

}  // namespace

// Kept on the heap behind state_, so the references and the pointer held by the TLS callbacks, the
// request handler and the listener thread stay valid while the server exists.
struct VendorServer::State {
  detail::ServerState shared;
  CertificateSet certificates;
  std::unique_ptr<Identity> trusted;
  std::unique_ptr<Identity> untrusted;
  std::unique_ptr<httplib::SSLServer> http;
  std::thread listener;
  std::atomic<bool> listener_done{false};
  bool stopped = false;

  // Called for every handshake: the certificate of this connection.
  static int choose_certificate(SSL* ssl, void* arg) {
    auto& self = *static_cast<State*>(arg);
    // Returning 1 without a change keeps the trusted certificate of the context; 0 would make
    // OpenSSL abort the handshake.
    if (!self.shared.untrusted) return 1;
    // The certificate goes first: OpenSSL checks a new key against the certificate already set for
    // its type, and would refuse this key beside the trusted one.
    return SSL_use_certificate(ssl, self.untrusted->cert.get()) == 1 &&
                   SSL_use_PrivateKey(ssl, self.untrusted->key.get()) == 1
               ? 1
               : 0;
  }
};

VendorServer::VendorServer(ServerOptions options) : state_(std::make_unique<State>()) {
  ignore_broken_pipe();
  State& s = *state_;
  s.certificates = options.cert_dir.empty() ? make_test_certificates() : load_or_make_certificates(options.cert_dir);
  s.trusted = std::make_unique<Identity>(s.certificates.server_pem, s.certificates.server_key_pem);
  s.untrusted = std::make_unique<Identity>(s.certificates.untrusted_pem, s.certificates.untrusted_key_pem);
  s.shared.base_path = options.base_path;
  // Moved only after cert_dir and base_path were read. The base_path kept in the options is what
  // clear_misbehaviour() restores.
  s.shared.options = std::move(options);

  // When this callback returns false, is_valid() is false and the constructor throws.
  s.http = std::make_unique<httplib::SSLServer>([&s](SSL_CTX& context) {
    SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
    SSL_CTX_set_cert_cb(&context, &State::choose_certificate, &s);
    return SSL_CTX_use_certificate(&context, s.trusted->cert.get()) == 1 &&
           SSL_CTX_use_PrivateKey(&context, s.trusted->key.get()) == 1;
  });
  if (!s.http->is_valid()) throw std::runtime_error("vendor server: TLS set-up failed");
  s.http->set_tcp_nodelay(true);  // headers and body go out as written
  // SO_REUSEADDR only: the library's default sets SO_REUSEPORT, which lets a
  // second server bind a busy port and take part of its connections.
  s.http->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
  });
  auto handler = [&shared = s.shared](const httplib::Request& request, httplib::Response& response) {
    detail::handle_request(shared, request, response);
  };
  // httplib runs Get handlers for HEAD requests as well, so HEAD needs no route of its own.
  s.http->Get(".*", handler);
  s.http->Post(".*", handler);

  const int wanted = s.shared.options.port;
  // Both ways of binding end in one number: a wanted port of 0 gives the port the system picked,
  // while a wanted 8443 gives 8443, or -1 if it cannot be bound.
  const int port = wanted == 0 ? s.http->bind_to_any_port("127.0.0.1")
                               : (s.http->bind_to_port("127.0.0.1", wanted) ? wanted : -1);
  if (port <= 0) throw std::runtime_error("vendor server: cannot listen on 127.0.0.1 port " + std::to_string(wanted));
  s.shared.port = port;
  // The port is bound before the thread starts, so a bind failure still throws from the
  // constructor. The wait below matters to an early stop(), because httplib ignores a stop before
  // the server runs.
  s.listener = std::thread([&s] {
    s.http->listen_after_bind();
    // Ends the constructor's wait even if listening fails at once and is_running() never turns
    // true.
    s.listener_done = true;
  });
  while (!s.http->is_running() && !s.listener_done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

VendorServer::~VendorServer() { stop(); }

void VendorServer::stop() {
  State& s = *state_;
  // Lets the destructor follow an explicit stop() without doing the work twice.
  if (s.stopped) return;
  s.stopped = true;
  {
    // Set under the lock, so a reply that has just tested the flag but not yet gone to sleep
    // cannot miss the notification.
    std::lock_guard lock(s.shared.stop_mutex);
    s.shared.stopping = true;
  }
  // Pausing replies are woken before the join, because the listener returns only after httplib's
  // worker threads have finished.
  s.shared.stop_signal.notify_all();
  s.http->stop();
  if (s.listener.joinable()) s.listener.join();
}

int VendorServer::port() const { return state_->shared.port; }
std::string VendorServer::origin() const { return state_->shared.origin(); }
std::string VendorServer::url(std::string_view path) const { return origin() + std::string(path); }
std::string VendorServer::package_base_url() const { return origin() + state_->shared.current_base_path(); }
const std::string& VendorServer::ca_pem() const { return state_->certificates.ca_pem; }
const std::filesystem::path& VendorServer::packages_dir() const { return state_->shared.options.packages_dir; }

void VendorServer::write_ca_bundle(const std::filesystem::path& file) const {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << ca_pem();
  // A failed open leaves the stream in a failed state, so this one test covers opening, writing
  // and flushing.
  if (!out.flush()) throw std::runtime_error("vendor server: cannot write " + file.string());
}

void VendorServer::set_base_path(std::string base_path) {
  std::lock_guard lock(state_->shared.mutex);
  state_->shared.base_path = std::move(base_path);
}

void VendorServer::set_endpoints_url(std::optional<std::string> url) {
  std::lock_guard lock(state_->shared.mutex);
  state_->shared.endpoints_url = std::move(url);
}

void VendorServer::set_api_reply(Api api, std::optional<CannedReply> reply) {
  std::lock_guard lock(state_->shared.mutex);
  if (reply)
    state_->shared.canned[api] = std::move(*reply);
  else
    state_->shared.canned.erase(api);
}

void VendorServer::set_endless_package_list(bool endless) {
  std::lock_guard lock(state_->shared.mutex);
  state_->shared.endless_list = endless;
}

std::size_t VendorServer::endless_list_bytes_sent() const { return state_->shared.endless_bytes; }

void VendorServer::set_package_fault(PackageFault fault) {
  std::lock_guard lock(state_->shared.mutex);
  state_->shared.every_package_fault = std::move(fault);
}

void VendorServer::set_package_fault(const std::string& name, PackageFault fault) {
  std::lock_guard lock(state_->shared.mutex);
  state_->shared.package_faults[name] = std::move(fault);
}

void VendorServer::override_last_modified(const std::string& name, std::string value) {
  std::lock_guard lock(state_->shared.mutex);
  state_->shared.last_modified[name] = std::move(value);
}

void VendorServer::set_untrusted_certificate(bool untrusted) { state_->shared.untrusted = untrusted; }

void VendorServer::clear_misbehaviour() {
  detail::ServerState& shared = state_->shared;
  std::lock_guard lock(shared.mutex);
  shared.base_path = shared.options.base_path;
  shared.endpoints_url.reset();
  shared.canned.clear();
  shared.endless_list = false;
  shared.every_package_fault = {};
  shared.package_faults.clear();
  shared.last_modified.clear();
  shared.untrusted = false;
}

std::vector<RecordedRequest> VendorServer::requests() const {
  std::lock_guard lock(state_->shared.mutex);
  return state_->shared.log;
}

void VendorServer::clear_requests() {
  std::lock_guard lock(state_->shared.mutex);
  state_->shared.log.clear();
}

namespace detail {

std::string ServerState::current_base_path() const {
  std::lock_guard lock(mutex);
  return base_path;
}

std::optional<CannedReply> ServerState::canned_reply(Api api) const {
  std::lock_guard lock(mutex);
  auto found = canned.find(api);
  if (found == canned.end()) return std::nullopt;
  return found->second;
}

PackageFault ServerState::fault_of(const std::string& name) const {
  std::lock_guard lock(mutex);
  auto found = package_faults.find(name);
  // A stored entry wins even if its kind is none, so one package can be exempted from a fault set
  // for the rest.
  return found != package_faults.end() ? found->second : every_package_fault;
}

std::optional<std::string> ServerState::last_modified_override(const std::string& name) const {
  std::lock_guard lock(mutex);
  auto found = last_modified.find(name);
  // An empty stored string is still returned as a value, distinct from nullopt, which means no
  // override.
  if (found == last_modified.end()) return std::nullopt;
  return found->second;
}

bool ServerState::pause_unless_stopping(std::chrono::milliseconds pause) {
  std::unique_lock lock(stop_mutex);
  // True when the whole pause passed, false as soon as stopping is set. With a pause of 50 ms and
  // no stop it returns true after about 50 ms; once stopping is set it returns false without
  // waiting.
  return !stop_signal.wait_for(lock, pause, [this] { return stopping; });
}

}  // namespace detail
}  // namespace quillon::vendor_server
