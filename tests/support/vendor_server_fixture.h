#pragma once
// The local vendor server for one test, with the program pointed at it.
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"
#include "tools/vendor_server/vendor_server.h"

namespace quillon::test {

// Starts the server on a free port of 127.0.0.1 and, for its lifetime, makes it
// the program's vendor origin and puts its CA into APP_DIR as "cacert.pem" (the
// only certificates the client trusts). Without a packages folder in `options`
// it serves an empty one of its own (add_package). Restores both on destruction.
class LocalVendorServer {
 public:
  explicit LocalVendorServer(vendor_server::ServerOptions options = {});
  ~LocalVendorServer();
  LocalVendorServer(const LocalVendorServer&) = delete;
  LocalVendorServer& operator=(const LocalVendorServer&) = delete;

  vendor_server::VendorServer& server() { return *server_; }
  vendor_server::VendorServer* operator->() { return server_.get(); }

  // The certificates' folder: a second server made with this cert_dir is
  // trusted too (for redirects to another port).
  const std::filesystem::path& cert_dir() const { return cert_dir_; }
  // Writes a package file into the served folder; `modified` (Unix seconds) sets its time.
  std::filesystem::path add_package(const std::string& name, std::string_view bytes,
                                    std::optional<std::time_t> modified = std::nullopt);
  // The package's URL under the current base path.
  std::string package_url(const std::string& name) const;

 private:
  TempDir dir_;
  std::filesystem::path cert_dir_;
  std::filesystem::path old_app_dir_;
  std::string old_origin_;
  std::unique_ptr<vendor_server::VendorServer> server_;
};

}  // namespace quillon::test
