// quillon_bench_pass: runs one synchronization pass against a given vendor
// server, with the state files in a folder of its own, reporting into its status
// file as the service does.
//
//   quillon_bench_pass --origin URL --ca FILE --user U --pass P --data DIR --state DIR
//                      [--timeout SECONDS] PACKAGE...
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/build_config.h"
#include "core/download_cycle.h"
#include "core/globals.h"
#include "core/state_files.h"

int main(int argc, char** argv) {
  using namespace quillon;
  std::string origin, ca, user, pass, data, state, timeout = "60";
  std::vector<std::string> packages;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--origin") origin = value();
    else if (arg == "--ca") ca = value();
    else if (arg == "--user") user = value();
    else if (arg == "--pass") pass = value();
    else if (arg == "--data") data = value();
    else if (arg == "--state") state = value();
    else if (arg == "--timeout") timeout = value();
    else packages.push_back(arg);
  }
  if (origin.empty() || ca.empty() || data.empty() || state.empty()) {
    std::cerr << "usage: quillon_bench_pass --origin URL --ca FILE --user U --pass P --data DIR --state DIR "
                 "[--timeout SECONDS] PACKAGE...\n";
    return 2;
  }

  set_data_dir(state, true);
  std::filesystem::create_directories(PENDING_DIR);
  APP_DIR = std::filesystem::path(state) / "app";
  std::filesystem::create_directories(APP_DIR);
  std::filesystem::copy_file(ca, APP_DIR / "cacert.pem", std::filesystem::copy_options::overwrite_existing);
  set_vendor_origin_for_tests(origin);

  CONF.add_section("Network");
  CONF.set("Network", "timeout", timeout);
  CONF.add_section("Cleaning");
  CONF.set("Cleaning", "enabled", "True");
  CONF.set("Cleaning", "protect_keywords", "mssmart, ~msfl");
  CONF.add_section("Endpoints");
  CONF.set("Endpoints", "url_zips_sub", origin + "/data/historic/");

  run_download_cycle(user, pass, packages, data);
  StatusFileRead status = read_status_file();
  std::string last = status.content.last_msg.is_string() ? status.content.last_msg.get<std::string>() : "";
  std::cout << last << "\n";
  return last.rfind("Synchronization completed.", 0) == 0 || last.rfind("All selected files", 0) == 0 ? 0 : 1;
}
