#pragma once
// The inside of the local vendor server, shared by its request handlers.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/vendor_server/vendor_server.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace quillon::vendor_server::detail {

struct ServerState {
  ServerOptions options;
  int port = 0;
  std::atomic<bool> untrusted{false};

  // The switches and the request log.
  mutable std::mutex mutex;
  std::string base_path;
  std::optional<std::string> endpoints_url;
  std::map<Api, CannedReply> canned;
  bool endless_list = false;
  std::atomic<std::size_t> endless_bytes{0};
  PackageFault every_package_fault;
  std::map<std::string, PackageFault> package_faults;
  std::map<std::string, std::string> last_modified;
  std::vector<RecordedRequest> log;

  // Slow and stalled replies wait here, so that stopping can end them.
  std::mutex stop_mutex;
  std::condition_variable stop_signal;
  bool stopping = false;

  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port); }
  std::string current_base_path() const;
  std::optional<CannedReply> canned_reply(Api api) const;
  PackageFault fault_of(const std::string& name) const;
  std::optional<std::string> last_modified_override(const std::string& name) const;
  bool is_stopping() {
    std::lock_guard lock(stop_mutex);
    return stopping;
  }
  // Waits `pause`; false when the server is stopping.
  bool pause_unless_stopping(std::chrono::milliseconds pause);
};

// Answers one request (all paths).
void handle_request(ServerState& state, const httplib::Request& request, httplib::Response& response);
// Answers the package list with one that never ends.
void reply_endless_package_list(ServerState& state, httplib::Response& response);
// Answers HEAD or GET of package `name` under the base path.
void reply_with_package(ServerState& state, const httplib::Request& request, httplib::Response& response,
                        const std::string& name);

}  // namespace quillon::vendor_server::detail
