// The whole road as a new user walks it, with the real edition program: the
// guide, the login, two ticked packages, the service started, the package
// folders filled, the table and the next-sync line updated, the service stopped.
//
// The window runs as its own process on a display of the test's own; the test
// drives it through Tk's `send`, as a user would (invoking buttons, typing into
// entries) and reads the widgets back. The local vendor server runs in the test
// on the fixed port that the *_local editions are built for.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/remote_tk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_display.h"
#include "texts/text_set.h"
#include "tools/vendor_server/vendor_server.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::RemoteTk;

constexpr const char* kUser = "trader7";
constexpr const char* kPassword = "Pa55word!";
constexpr int kInstancePort = 47293;  // the window's single-instance lock

// Procedures the test adds to the program's interpreter to find widgets by what
// the user sees: their class and their text.
constexpr const char* kFinders = R"TCL(
proc ::e2e_descendants {w} {
  set all {}
  foreach child [winfo children $w] {
    lappend all $child
    lappend all {*}[::e2e_descendants $child]
  }
  return $all
}
proc ::e2e_find {under class text} {
  foreach w [::e2e_descendants $under] {
    if {[winfo class $w] eq $class && ![catch {$w cget -text} shown] && $shown eq $text} { return $w }
  }
  return ""
}
proc ::e2e_all {under class} {
  set found {}
  foreach w [::e2e_descendants $under] { if {[winfo class $w] eq $class} { lappend found $w } }
  return $found
}
proc ::e2e_toplevel {title} {
  foreach w [winfo children .] {
    if {[winfo toplevel $w] eq $w && [wm title $w] eq $title} { return $w }
  }
  return ""
}
proc ::e2e_containing {under class part} {
  foreach w [::e2e_all $under $class] {
    if {![catch {$w cget -text} shown] && [string first $part $shown] >= 0} { return $w }
  }
  return ""
}
proc ::e2e_enabled {w} { expr {$w ne "" && [$w cget -state] eq "normal"} }
proc ::e2e_texts {under class} { join [lmap w [::e2e_all $under $class] {$w cget -text}] "\n" }
proc ::e2e_value {w} { return [set ::[$w cget -variable]] }
proc ::e2e_text_value {w} { return [set ::[$w cget -textvariable]] }
proc ::e2e_row_cell {w column} {
  array set where [grid info $w]
  return [grid slaves $where(-in) -row $where(-row) -column $column]
}
)TCL";

struct Package {
  std::string name;
  std::map<std::string, std::string> files;
};

const std::vector<Package>& packages() {
  static const std::vector<Package> list{
      {"Alpha_Daily.zip", {{"alpha_1.csv", "date,close\n2024-01-02,101.5\n"}, {"alpha_2.csv", "x,y\n1,2\n"}}},
      {"Beta_Weekly.zip", {{"beta.csv", "week,close\n1,55\n"}}},
      {"Gamma_Intraday.zip", {{"gamma.txt", "intraday ticks\n"}, {"gamma.csv", "t,p\n0930,12.25\n"}}},
  };
  return list;
}

void write_zip(const fs::path& file, const std::map<std::string, std::string>& members) {
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr) << "zip_open failed: " << error;
  for (const auto& [name, content] : members) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The process ids running `program` with "--background".
std::vector<int> service_processes(const fs::path& program) {
  std::vector<int> found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = read_bytes(entry.path() / "cmdline");
    std::vector<std::string> words;
    std::istringstream split(cmdline);
    for (std::string word; std::getline(split, word, '\0');) words.push_back(word);
    if (words.size() == 2 && fs::path(words[0]) == program && words[1] == "--background")
      found.push_back(std::stoi(name));
  }
  return found;
}

// Gone, or ended and waiting for its parent to collect it.
bool process_ended(int pid) {
  std::string stat = read_bytes("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// True when nothing holds UDP `port` of 127.0.0.1.
bool udp_port_free(int port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

template <class Predicate>
bool eventually(Predicate done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

struct Edition {
  const char* lang;
  const TextSet* texts;
};
void PrintTo(const Edition& edition, std::ostream* out) { *out << edition.lang; }

class NewUserTest : public ::testing::TestWithParam<Edition> {
 protected:
  void SetUp() override {
    program_ = fs::path(QUILLON_E2E_DIR) / ("QuillonDownloader_v3_" + std::string(GetParam().lang) + "_local");
    ASSERT_TRUE(fs::exists(program_)) << program_;
    ASSERT_TRUE(service_processes(program_).empty()) << "a service of an earlier run is still running";
    for (const Package& package : packages()) {
      write_zip(packages_dir() / package.name, package.files);
      // Published two days ago.
      fs::last_write_time(packages_dir() / package.name, fs::file_time_type::clock::now() - 48h);
    }
    // Both ports are the machine's: a run from another build folder may hold
    // them for a while, so wait for it rather than fail. The server's bind
    // fails while another server listens on its port.
    ASSERT_TRUE(eventually([] { return udp_port_free(kInstancePort); }, 120s))
        << "another window holds the single-instance port";
    vendor_server::ServerOptions options;
    options.port = QUILLON_LOCAL_VENDOR_PORT;
    options.packages_dir = packages_dir();
    options.accounts = {{kUser, kPassword}};
    options.cert_dir = QUILLON_LOCAL_CERT_DIR;
    const auto started = [&] {
      try {
        server_.emplace(options);
        return true;
      } catch (const std::runtime_error&) {
        return false;
      }
    };
    ASSERT_TRUE(eventually(started, 60s)) << "the local vendor server's port " << QUILLON_LOCAL_VENDOR_PORT
                                          << " stays taken";
  }

  void TearDown() override {
    // Never leave a service behind, whatever failed.
    for (int pid : service_processes(program_)) kill(pid, SIGKILL);
  }

  fs::path packages_dir() {
    fs::path dir = work_.path() / "packages";
    fs::create_directories(dir);
    return dir;
  }
  fs::path home() const { return work_.path() / "home"; }
  fs::path data_dir() const { return home() / ".config" / "Quillon"; }
  fs::path download_dir() const { return home() / "Data_Velmora"; }

  void start_window(const std::string& display) {
    fs::create_directories(home());
    test::ProcessOptions options;
    options.env["HOME"] = home().string();
    options.env["DISPLAY"] = display;
    options.env["no_proxy"] = "127.0.0.1,localhost";
    int log = open((work_.path() / "window-stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    window_ = std::make_unique<test::ChildProcess>(program_, options, log);
    close(log);
  }

  std::string diagnostics() {
    std::string text;
    if (window_) {
      if (auto status = window_->wait_for(0ms))
        text += "\nthe window process ended with status " + std::to_string(*status) +
                " (a window of another run holding the single-instance port ends a new one at once)";
    }
    text += "\nwindow stderr:\n" + read_bytes(work_.path() / "window-stderr.txt");
    text += "\nerror_log.txt:\n" + read_bytes(data_dir() / "error_log.txt");
    text += "\nbg_error_log.txt:\n" + read_bytes(data_dir() / "bg_error_log.txt");
    return text;
  }

  test::TempDir work_;
  fs::path program_;
  std::unique_ptr<test::ChildProcess> window_;
  std::optional<vendor_server::VendorServer> server_;
};

TEST_P(NewUserTest, LogsInTicksTwoPackagesStartsAndStopsTheService) {
  const TextSet& t = *GetParam().texts;
  const std::string& display = test::private_x_display();
  start_window(display);
  std::optional<RemoteTk> app;
  try {
    app.emplace(display, 30s);
  } catch (const std::exception& error) {
    FAIL() << error.what() << diagnostics();
  }
  auto q = [](std::string_view text) { return RemoteTk::quote(text); };

  try {
    app->eval(kFinders);

    // The guide greets the new user, its tick box set; the button closes it for good.
    const std::string guide =
        app->wait_for("e2e_toplevel " + q(t.guide_title), [](const std::string& w) { return !w.empty(); }, 15s,
                      "the quick-start guide");
    const std::string guide_text = app->eval("e2e_texts " + guide + " Label");
    EXPECT_NE(guide_text.find(std::string(t.guide_step1)), std::string::npos) << guide_text;
    EXPECT_NE(guide_text.find(std::string(t.guide_step4)), std::string::npos) << guide_text;
    EXPECT_EQ(app->eval("e2e_value [e2e_find " + guide + " Checkbutton " + q(t.guide_dont_show) + "]"), "1");
    app->eval("[e2e_find " + guide + " Button " + q(t.guide_got_it) + "] invoke");
    app->wait_until("expr {[e2e_toplevel " + q(t.guide_title) + "] eq {}}", 5s, "the guide to close");
    EXPECT_EQ(read_bytes(data_dir() / "guide_seen.flag"), "seen");

    // The login: both entries typed, the login button pressed.
    const std::string login_frame = app->eval("e2e_find . TLabelframe " + q(t.frame_login));
    ASSERT_FALSE(login_frame.empty());
    app->eval("lassign [e2e_all " + login_frame + " TEntry] user pass\n" + "$user insert end " + q(kUser) +
              "\n$pass insert end " + q(kPassword));
    app->eval("[e2e_find " + login_frame + " Button " + q(t.login_button) + "] invoke");

    // The package list arrives: one tick box per package.
    const std::string data_frame = app->eval("e2e_find . TLabelframe " + q(t.frame_data));
    app->wait_until("expr {[llength [e2e_all " + data_frame + " Checkbutton]] == 3}", 20s, "the package table");
    const std::string log_pane = app->eval("lindex [e2e_all . Text] 0");
    const std::string log_text = app->eval(log_pane + " get 1.0 end");
    EXPECT_NE(log_text.find(std::string(t.checking_credentials)), std::string::npos) << log_text;
    EXPECT_NE(log_text.find(std::string(t.client_identified)), std::string::npos) << log_text;
    EXPECT_TRUE(fs::exists(data_dir() / "creds.dat"));

    // Two packages ticked.
    std::vector<std::string> ticked;
    for (const char* clean_name : {"Alpha_Daily", "Gamma_Intraday"}) {
      std::string box = app->eval("e2e_containing " + data_frame + " Checkbutton " + q(clean_name));
      ASSERT_FALSE(box.empty()) << clean_name;
      app->eval(box + " invoke");
      EXPECT_EQ(app->eval("e2e_value " + box), "1");
      ticked.push_back(box);
    }

    // The service started from the service button.
    const std::string start_button = app->eval("e2e_find . Button " + q(t.start_service));
    app->wait_until("e2e_enabled " + start_button, 5s, "an enabled start button");
    app->eval(start_button + " invoke");
    app->wait_until("expr {[e2e_find . Button " + q(t.stop_service) + "] ne {}}", 5s, "the stop button");
    EXPECT_TRUE(fs::exists(data_dir() / "run.flag"));
    std::vector<int> services;
    ASSERT_TRUE(eventually([&] { return !(services = service_processes(program_)).empty(); }, 5s))
        << "no service process" << diagnostics();
    EXPECT_EQ(services.size(), 1u);

    // The ticked packages' folders fill with their files; the other stays away.
    auto installed = [&] {
      for (const Package& package : packages()) {
        if (package.name.rfind("Beta", 0) == 0) continue;
        const fs::path folder = download_dir() / package.name.substr(0, package.name.size() - 4);
        for (const auto& [file, content] : package.files)
          if (read_bytes(folder / file) != content) return false;
      }
      return true;
    };
    ASSERT_TRUE(eventually(installed, 60s)) << "the package folders were not filled" << diagnostics();
    EXPECT_FALSE(fs::exists(download_dir() / "Beta_Weekly"));

    // The third column shows the installed copies' times; the next-sync line a time.
    for (const std::string& box : ticked) {
      app->wait_for(
          "[e2e_row_cell " + box + " 2] cget -text",
          [](const std::string& text) {
            return std::regex_match(text, std::regex(R"(\d\d/\d\d/\d{4}  \d\d:\d\d)"));
          },
          15s, "the installed time of " + box);
    }
    const std::string service_frame = app->eval("e2e_find . TLabelframe " + q(t.frame_service));
    const std::string next_line = app->eval("lindex [e2e_all " + service_frame + " Label] 0");
    const std::string prefix(t.next_sync_prefix);
    app->wait_for(
        "e2e_text_value " + next_line,
        [&](const std::string& text) {
          return text.rfind(prefix, 0) == 0 && std::regex_match(text.substr(prefix.size()), std::regex(R"(\d\d:\d\d:\d\d)"));
        },
        20s, "the next-sync line");

    // Stopped from the service button, the question answered Yes.
    app->eval_async("[e2e_find . Button " + q(t.stop_service) + "] invoke");
    app->wait_until("winfo exists .__tk__messagebox", 5s, "the stop question");
    EXPECT_EQ(app->eval(".__tk__messagebox.msg cget -text").rfind(std::string(t.confirm_stop_question), 0), 0u);
    app->eval(".__tk__messagebox.yes invoke");
    app->wait_until("expr {[e2e_find . Button " + q(t.start_service) + "] ne {}}", 5s, "the start button again");
    EXPECT_EQ(app->eval("e2e_text_value " + next_line), std::string(t.service_stopped));
    EXPECT_FALSE(fs::exists(data_dir() / "run.flag"));
    // The service sees the missing flag before its next 10-second sleep.
    for (int pid : services) EXPECT_TRUE(eventually([&] { return process_ended(pid); }, 30s)) << "service " << pid;

    // Closing the window ends its process normally.
    app->eval_async("destroy .");
  } catch (const std::exception& error) {
    FAIL() << error.what() << diagnostics();
  }
  EXPECT_EQ(window_->wait_for(15s), std::optional<int>(0)) << diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Editions, NewUserTest,
                         ::testing::Values(Edition{"en", &TEXTS_EN}, Edition{"fr", &TEXTS_FR}),
                         [](const auto& info) { return std::string(info.param.lang); });

}  // namespace
}  // namespace quillon
