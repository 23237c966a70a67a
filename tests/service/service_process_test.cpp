// The service as a real process: the program started with --background in a
// temporary home, alone, beside a second one, and against the local vendor server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/credentials.h"
#include "core/file_lock.h"
#include "core/globals.h"
#include "core/platform.h"
#include "core/state_files.h"
#include "service/service_control.h"
#include "service/service_files.h"
#include "service/service_lock.h"
#include "tests/support/zip_maker.h"
#include "tests/service/service_processes.h"
#include "tests/service/wait_until.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/vendor_server/vendor_server.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::peak_resident_bytes;
using test::services_in;
using test::wait_until;

constexpr const char* kNoLogin = "No login credentials saved. Please log in from the application window.";

std::optional<std::string> last_message() {
  StatusFileRead status = read_status_file();
  if (status.state != StatusFileState::read || !status.content.last_msg.is_string()) return std::nullopt;
  return status.content.last_msg.get<std::string>();
}

// A file's content, or "<gone>" when it went between the listing and the read
// (the temporary of an atomic write, renamed over its file meanwhile).
std::string content_or_gone(const fs::path& file) {
  try {
    return test::read_text(file);
  } catch (const std::exception&) {
    if (!fs::exists(file)) return "<gone>";
    throw;
  }
}

std::optional<double> next_run() {
  StatusFileRead status = read_status_file();
  if (status.state != StatusFileState::read || !status.content.next_run.is_number()) return std::nullopt;
  return status.content.next_run.get<double>();
}

double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Every file under the data folder with its content, to show that nothing changed.
std::map<std::string, std::string> data_folder_snapshot() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(DATA_DIR))
    files[entry.path().string()] = entry.is_regular_file() ? content_or_gone(entry.path()) : "<folder>";
  return files;
}

// The data folder once the services in it have stopped writing: the same
// snapshot twice, a second and a half apart (a service between rounds waits
// for minutes without writing).
std::map<std::string, std::string> quiet_data_folder_snapshot() {
  auto previous = data_folder_snapshot();
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::this_thread::sleep_for(1500ms);
    auto current = data_folder_snapshot();
    if (current == previous) return current;
    previous = std::move(current);
  }
  return previous;
}

// Waits until a service started now has had the time to give up waiting for the
// lock (its start delay and the lock wait), then until `done` holds: ending
// takes longer on a busy machine.
bool after_a_new_service_could_give_up(const std::function<bool()>& done) {
  std::this_thread::sleep_for(std::chrono::seconds(3) + kServiceLockWait);
  return wait_until(done, 30s);
}

// A temporary home whose data folder has a settings file without weekday times,
// so that rounds come only from the interval.
class ServiceProcessTest : public ::testing::Test {
 protected:
  explicit ServiceProcessTest(fs::path program = test::edition_path("en")) : program_(std::move(program)) {
    write_config("https://quillon.example/data/historic/");
    options_.args = {"--background"};
    options_.env = test::home_variables(home_.home());
    options_.env["no_proxy"] = "127.0.0.1";
    options_.timeout = 60s;
  }
  ~ServiceProcessTest() override { APP_PATH.clear(); }

  void write_config(const std::string& package_base_url) {
    fs::create_directories(DATA_DIR);
    test::write_text(CONFIG_FILE,
                     "[Network]\ninterval_seconds = 900\ntimeout = 15\nspecific_times = \n\n"
                     "[Storage]\ndefault_data_dir = " +
                         (home_.home() / "Data_Velmora").string() +
                         "\n\n[Cleaning]\nenabled = True\nprotect_keywords = mssmart, ~msfl\n\n"
                         "[Endpoints]\nurl_zips_sub = " +
                         package_base_url + "\n\n");
  }

  std::unique_ptr<test::ChildProcess> start_child() { return std::make_unique<test::ChildProcess>(program_, options_); }
  static void raise_flag() { test::write_text(run_flag_file(), "active"); }

  test::TempHome home_{true};
  fs::path program_;
  test::ProcessOptions options_;
};

TEST_F(ServiceProcessTest, WithoutTheRunFlagItEndsAfterTheStartDelayWritingNothing) {
  // Start-up's own files exist first, as after any earlier start.
  ASSERT_EQ(test::run_program(program_, options_).exit_status, 0);
  const auto before = data_folder_snapshot();
  const test::ProcessResult result = test::run_program(program_, options_);
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_EQ(data_folder_snapshot(), before);
  EXPECT_FALSE(fs::exists(service_lock_file()));
}

TEST_F(ServiceProcessTest, ARoundWithoutALoginWritesTheNoticeAndARemovedFlagEndsItWithinTenSeconds) {
  raise_flag();
  auto service = start_child();
  ASSERT_TRUE(wait_until([] { return last_message() == kNoLogin; }, 20s));
  ASSERT_FALSE(service->wait_for(0ms)) << "the service waits for its next round";
  fs::remove(run_flag_file());
  EXPECT_EQ(service->wait_for(12s), 0) << "the removed flag is seen within a wait step";
}

TEST_F(ServiceProcessTest, ASecondServiceEndsWithoutTouchingAnyFile) {
  raise_flag();
  auto first = start_child();
  ASSERT_TRUE(wait_until([] { return last_message() == kNoLogin; }, 20s));
  const auto before = quiet_data_folder_snapshot();
  auto second = start_child();
  EXPECT_EQ(second->wait_for(kServiceLockWait + 15s), 0);
  EXPECT_EQ(data_folder_snapshot(), before);
  EXPECT_FALSE(first->wait_for(0ms)) << "the first service goes on";
  fs::remove(run_flag_file());
  EXPECT_EQ(first->wait_for(12s), 0);
}

TEST_F(ServiceProcessTest, AServiceThatIsJustEndingIsWaitedFor) {
  raise_flag();
  // This test holds the lock as an old service would until it has ended.
  std::optional<FileLock> old_service = take_service_lock();
  ASSERT_TRUE(old_service);
  auto service = start_child();
  // Past its start delay the new service opens the lock file and waits there.
  ASSERT_TRUE(wait_until([&] { return test::has_open(service->pid(), service_lock_file()); }, 30s));
  EXPECT_FALSE(last_message()) << "no round without the lock";
  EXPECT_FALSE(service->wait_for(0ms));
  old_service.reset();
  EXPECT_TRUE(wait_until([] { return last_message() == kNoLogin; }, 10s));
  fs::remove(run_flag_file());
  EXPECT_EQ(service->wait_for(12s), 0);
}

// A lock file that the service cannot open: it says why in its error log and
// the status file, and takes its flag away, so that the window shows it stopped.
TEST_F(ServiceProcessTest, AServiceThatCannotOpenItsLockFileSaysWhyAndRemovesTheFlag) {
  raise_flag();
  fs::create_directories(service_lock_file() / "inside");
  const test::ProcessResult result = test::run_program(program_, options_);
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_FALSE(fs::exists(run_flag_file()));
  const std::optional<std::string> message = last_message();
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->starts_with("The service could not start: cannot open the lock file ")) << *message;
  const std::string log = test::read_text(DATA_DIR / "bg_error_log.txt");
  EXPECT_NE(log.find(" | ERROR | background_loop | " + *message), std::string::npos) << log;
}

// Stop and start through the window's functions, with the real program as the service.
TEST_F(ServiceProcessTest, AStopFollowedAtOnceByAStartLeavesOneServiceThatRunsARoundAtOnce) {
  APP_PATH = program_;
  const auto ignore = [](const std::string&) {};
  raise_flag();
  auto old_service = start_child();
  ASSERT_TRUE(wait_until([] { return last_message() == kNoLogin; }, 20s));

  const double restarted_at = unix_now();
  stop_service(ignore);
  start_service([] {}, ignore);
  // The old service normally finds the flag again at its next step, runs a round
  // at once as a new service would and goes on, and the new one gives up waiting
  // for the lock; should the old one have looked just between the two calls, it
  // has ended and the new one runs. Either way a round plans the next one soon.
  EXPECT_TRUE(wait_until([&] { return next_run().value_or(0) > restarted_at; }, 20s));
  EXPECT_TRUE(after_a_new_service_could_give_up([&] { return services_in(program_, home_.home()).size() == 1; }))
      << services_in(program_, home_.home()).size() << " services";
  EXPECT_TRUE(fs::exists(run_flag_file()));

  // A stop that the running service sees, then a start: a new service takes over.
  stop_service(ignore);
  EXPECT_TRUE(wait_until([&] { return services_in(program_, home_.home()).empty(); }, 15s));
  start_service([] {}, ignore);
  EXPECT_TRUE(wait_until([] { return last_message() == kNoLogin; }, 20s));
  EXPECT_EQ(services_in(program_, home_.home()).size(), 1u);

  stop_service(ignore);
  EXPECT_TRUE(wait_until([&] { return services_in(program_, home_.home()).empty(); }, 15s));
  EXPECT_EQ(old_service->wait_for(1s), 0);
}

// The variant of the program that talks to a local vendor server on a fixed
// port; the tests that use the port take turns through a lock file.
class ServiceWithServerTest : public ServiceProcessTest {
 protected:
  ServiceWithServerTest()
      : ServiceProcessTest(QUILLON_SERVICE_TEST_EDITION),
        port_lock_(std::filesystem::temp_directory_path() / "quillon-service-test-vendor-port.lock") {
    fs::create_directories(packages_.path());
    vendor_server::ServerOptions options;
    options.port = QUILLON_SERVICE_TEST_VENDOR_PORT;
    options.packages_dir = packages_.path();
    options.cert_dir = QUILLON_SERVICE_TEST_CERT_DIR;
    options.accounts = {{"bob", "secret"}};
    server_ = std::make_unique<vendor_server::VendorServer>(options);
    write_config(server_->package_base_url());
  }

  // The login checks that the server has seen since its requests were last cleared.
  std::size_t login_checks() const {
    std::size_t count = 0;
    for (const auto& request : server_->requests())
      if (request.path == "/api/api.php" && request.body.find("action=check_login") != std::string::npos) ++count;
    return count;
  }

  void add_package(const std::string& name, const std::vector<test::ZipMember>& members) {
    test::write_text(packages_.path() / name, test::zip_bytes(members));
  }
  void store_login(const std::string& user, const std::string& pwd) {
    write_credentials({user, pwd, data_folder().string(), {"Alpha.zip"}, true});
  }
  fs::path data_folder() const { return home_.home() / "market data"; }

  FileLock port_lock_;
  test::TempDir packages_;
  std::unique_ptr<vendor_server::VendorServer> server_;
};

TEST_F(ServiceWithServerTest, ARoundWithAStoredLoginBringsThePackageInAndWaits) {
  add_package("Alpha.zip", {{"prices.csv", "d,p\n1,2\n"}, {"sub/notes.txt", "hello"}});
  store_login("bob", "secret");
  raise_flag();
  auto service = start_child();
  ASSERT_TRUE(wait_until(
      [] {
        StatusFileRead status = read_status_file();
        return status.state == StatusFileState::read && status.content.next_run.is_number() &&
               status.content.last_msg == "Synchronization completed.";
      },
      30s))
      << test::read_text(status_file_path()) << "\n"
      << test::read_text(DATA_DIR / "bg_error_log.txt");
  EXPECT_EQ(test::read_text(data_folder() / "Alpha" / "prices.csv"), "d,p\n1,2\n");
  EXPECT_EQ(test::read_text(data_folder() / "Alpha" / "notes.txt"), "hello");
  EXPECT_FALSE(fs::exists(data_folder() / "Alpha.zip"));
  std::optional<Json> records = read_state_file(records_file_path());
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->contains("Alpha.zip"));
  EXPECT_GT(login_checks(), 0u);
  EXPECT_FALSE(service->wait_for(0ms));
  fs::remove(run_flag_file());
  EXPECT_EQ(service->wait_for(12s), 0);
}

TEST_F(ServiceWithServerTest, ARejectedLoginEndsTheServiceAndBlanksTheStoredLogin) {
  add_package("Alpha.zip", {{"prices.csv", "d,p\n1,2\n"}});
  store_login("bob", "wrong");
  raise_flag();
  auto service = start_child();
  EXPECT_EQ(service->wait_for(20s), 0);
  StatusFileRead status = read_status_file();
  ASSERT_EQ(status.state, StatusFileState::read);
  EXPECT_EQ(status.content.last_msg, "Login credentials changed! Download stopped.");
  EXPECT_TRUE(status.content.next_run.is_number());
  EXPECT_FALSE(fs::exists(run_flag_file()));
  std::optional<Json> stored = read_credentials_object(get_hardware_fernet());
  ASSERT_TRUE(stored);
  EXPECT_EQ(to_json_text(*stored),
            R"({"u": "", "p": "", "path": )" + to_json_text(Json(path_to_utf8(data_folder()))) +
                R"(, "sel": ["Alpha.zip"], "clean": true})");
  for (const auto& request : server_->requests()) EXPECT_EQ(request.path, "/api/api.php") << "no pass";
  EXPECT_FALSE(fs::exists(data_folder()));
}

// The status file after a round: the next run set, the last message beginning with `prefix`.
bool round_ended_with(std::string_view prefix) {
  StatusFileRead status = read_status_file();
  return status.state == StatusFileState::read && status.content.next_run.is_number() &&
         status.content.last_msg.is_string() && status.content.last_msg.get<std::string>().starts_with(prefix);
}

TEST_F(ServiceWithServerTest, AnEndlessPackageListFailsTheRoundWithinBoundedMemoryAndTheServiceStops) {
  add_package("Alpha.zip", {{"prices.csv", "d,p\n1,2\n"}});
  server_->set_endless_package_list(true);
  store_login("bob", "secret");
  raise_flag();
  auto service = start_child();
  ASSERT_TRUE(wait_until([] { return round_ended_with("Download/API Error: "); }, 60s))
      << test::read_text(status_file_path());
  EXPECT_EQ(last_message(), "Download/API Error: The reply is larger than 64 MiB: the request was ended");
  EXPECT_NE(test::read_text(DATA_DIR / "bg_error_log.txt").find("64 MiB"), std::string::npos);
  EXPECT_LT(peak_resident_bytes(service->pid()), std::size_t{200} << 20);
  EXPECT_FALSE(fs::exists(data_folder() / "Alpha"));
  fs::remove(run_flag_file());
  EXPECT_EQ(service->wait_for(12s), 0);
}

TEST_F(ServiceWithServerTest, AStartDuringALongPassLeavesTheBusyServiceAsTheOnlyOne) {
  add_package("Alpha.zip", {{"prices.csv", std::string(30000, 'x')}});
  server_->set_package_fault("Alpha.zip", vendor_server::PackageFault::slow(1000, 1000ms));  // about 30 s
  store_login("bob", "secret");
  raise_flag();
  APP_PATH = program_;
  const auto ignore = [](const std::string&) {};
  auto busy = start_child();
  ASSERT_TRUE(wait_until([] { return last_message() == "Downloading Alpha"; }, 20s));

  stop_service(ignore);
  start_service([] {}, ignore);
  EXPECT_TRUE(after_a_new_service_could_give_up(
      [&] { return services_in(program_, home_.home()) == std::vector<int>{busy->pid()}; }))
      << "the new one has ended";
  EXPECT_FALSE(fs::exists(status_file_path())) << "removed by the stop; the pass has not ended yet";
  server_->clear_requests();  // the pass's own requests are all made by now

  // The pass ends; the flag is there, so the busy service carries on. It was
  // started again meanwhile, so a round comes at once, as in a new service, and
  // finds the package up to date.
  ASSERT_TRUE(wait_until([] { return round_ended_with("All selected files are already up to date."); }, 60s))
      << test::read_text(status_file_path());
  EXPECT_EQ(test::read_text(data_folder() / "Alpha" / "prices.csv"), std::string(30000, 'x'));
  EXPECT_EQ(login_checks(), 1u) << "one round after the pass";
  EXPECT_FALSE(busy->wait_for(11s)) << "past its first wait step";
  EXPECT_EQ(services_in(program_, home_.home()), std::vector<int>{busy->pid()});
  stop_service(ignore);
  EXPECT_EQ(busy->wait_for(12s), 0);
}

}  // namespace
}  // namespace quillon
