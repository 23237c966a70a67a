// quillon_bench_window: the main window with a long package list, against the
// local vendor server in the same process, on the X display of $DISPLAY (a
// private Xvfb when unset). Prints how long the fetch takes until both drawings
// are on the screen, how long each header click takes until the table is drawn
// again, and the CPU time the window uses while idle, with a running service's
// status file, for IDLE_SECONDS.
//
//   quillon_bench_window PACKAGES [IDLE_SECONDS] [XVFB_PID]
//
// With XVFB_PID the X server's CPU time over the idle period is printed too
// (its drawing work is part of the window's cost).
#include <sys/resource.h>
#include <unistd.h>
#include <tcl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/config_file.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "core/state_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vendor_server_fixture.h"
#include "tests/support/x_display.h"
#include "window/main_thread.h"
#include "window/qlnvell_app.h"
#include "window/tk.h"

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the event loop until `done` holds.
void run_until(const std::function<bool()>& done) {
  while (!done()) {
    if (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs the event loop as the program does (blocking between events) for a while.
void run_idle(double seconds) {
  bool over = false;
  tk::after(static_cast<int>(seconds * 1000), [&over] { over = true; });
  while (!over) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// utime + stime of another process, from /proc/PID/stat; -1 when unreadable.
double other_cpu_seconds(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {  // field 3 is the state
    if (i == 14) utime = std::stod(field);
    if (i == 15) {
      stime = std::stod(field);
      break;
    }
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// "dd/mm/2024 hh:mm" times spread over a year, in an order unlike the names'.
Json package_list(int count) {
  Json files = Json::object();
  for (int i = 0; i < count; ++i) {
    char name[32], when[32];
    std::snprintf(name, sizeof name, "Package_%05d.zip", i);
    const int spread = (i * 7919) % 8760;  // hours of a year
    std::snprintf(when, sizeof when, "%02d/%02d/2024 %02d:%02d", 1 + spread / 24 % 28, 1 + spread / 24 / 28 % 12,
                  spread % 24, (i * 13) % 60);
    files[name] = when;
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: quillon_bench_window PACKAGES [IDLE_SECONDS] [XVFB_PID]\n";
    return 2;
  }
  const int count = std::atoi(argv[1]);
  const double idle_seconds = argc > 2 ? std::atof(argv[2]) : 30;
  const std::string xvfb_pid = argc > 3 ? argv[3] : "";

  test::ensure_x_display();
  test::TempHome home;
  attach_error_log(LOG_FILE);
  CONF = get_config();
  test::write_text(DATA_DIR / "guide_seen.flag", "seen");
  vendor_server::ServerOptions options;
  options.accounts = {{"bench", "secret"}};
  test::LocalVendorServer server(options);
  const Json files = package_list(count);
  server->set_api_reply(vendor_server::Api::package_list,
                        vendor_server::CannedReply{200, Json{{"status", "success"}, {"files", files}}.dump(),
                                                   "application/json"});
  // Every third package installed, and a service that is running between rounds.
  Json records = Json::object();
  int i = 0;
  for (const auto& item : files.items())
    if (i++ % 3 == 0) records[item.key()] = 1717398000 + i;
  write_download_records(records);
  test::write_text(DATA_DIR / "run.flag", "active");
  write_status_file({Json(static_cast<double>(std::time(nullptr) + 3600)), Json("Synchronization complete.")});

  tk::start(argv[0]);
  start_main_thread_queue();
  auto app = std::make_unique<QLNVellApp>(tk::root());
  run_until([] { return tk::call({"winfo", "ismapped", "."}) == "1"; });
  tk::call({"update"});
  app->u_ent.invoke_subcommand("insert", {"0", "bench"});
  app->p_ent.invoke_subcommand("insert", {"0", "secret"});

  std::printf("packages %d\n", count);
  Clock::time_point start = Clock::now();
  app->refresh_file_list();
  run_until([&] { return !app->loading_files && daemon_threads_running() == 0; });
  tk::call({"update"});
  std::printf("fetch and both drawings: %.2f s\n", seconds_since(start));

  for (const char* column : {"server", "server", "local", "name"}) {
    start = Clock::now();
    app->sort_files(column);
    tk::call({"update"});
    std::printf("sort by %-6s (%s): %.2f s\n", column, app->sort_asc ? "ascending" : "descending",
                seconds_since(start));
  }

  run_idle(3.5);  // the first timed poll after the sorts
  const double cpu_before = process_cpu_seconds();
  const double x_before = xvfb_pid.empty() ? 0 : other_cpu_seconds(xvfb_pid);
  start = Clock::now();
  run_idle(idle_seconds);
  const double wall = seconds_since(start);
  std::printf("idle window over %.0f s: %.2f %% of a core\n", wall, 100 * (process_cpu_seconds() - cpu_before) / wall);
  if (!xvfb_pid.empty())
    std::printf("X server over the same time: %.2f %% of a core\n",
                100 * (other_cpu_seconds(xvfb_pid) - x_before) / wall);

  stop_main_thread_queue();
  app.reset();
  tk::stop();
  close_error_log();
  return 0;
}
