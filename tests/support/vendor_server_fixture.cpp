#include "tests/support/vendor_server_fixture.h"

#include <stdlib.h>

#include <chrono>

#include "core/build_config.h"
#include "core/globals.h"
#include "tests/support/environment.h"

namespace quillon::test {

LocalVendorServer::LocalVendorServer(vendor_server::ServerOptions options)
    : cert_dir_(dir_.path() / "certs"), old_app_dir_(APP_DIR), old_origin_(vendor_origin()) {
  if (options.packages_dir.empty()) options.packages_dir = dir_.path() / "packages";
  std::filesystem::create_directories(options.packages_dir);
  if (options.cert_dir.empty()) options.cert_dir = cert_dir_;
  cert_dir_ = options.cert_dir;
  server_ = std::make_unique<vendor_server::VendorServer>(std::move(options));
  const std::filesystem::path app_dir = dir_.path() / "app";
  std::filesystem::create_directories(app_dir);
  server_->write_ca_bundle(app_dir / "cacert.pem");
  APP_DIR = app_dir;
  set_vendor_origin_for_tests(server_->origin());
  test::set_env("no_proxy", "127.0.0.1,localhost");  // never through a proxy of the environment
}

LocalVendorServer::~LocalVendorServer() {
  server_->stop();
  APP_DIR = old_app_dir_;
  set_vendor_origin_for_tests(old_origin_);
}

std::filesystem::path LocalVendorServer::add_package(const std::string& name, std::string_view bytes,
                                                     std::optional<std::time_t> modified) {
  std::filesystem::path file = server_->packages_dir() / name;
  write_text(file, bytes);
  if (modified) {
    // Converted from the system clock to the file clock, whose epoch may differ.
    auto when = std::chrono::system_clock::from_time_t(*modified);
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(when));
  }
  return file;
}

std::string LocalVendorServer::package_url(const std::string& name) const {
  return server_->package_base_url() + name;
}

}  // namespace quillon::test
